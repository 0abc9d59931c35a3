// Inventory types: names, human names, accepted asset types and the default of each asset type.
#pragma once

#include "vxassettype.h"
#include "vxdictionary.h"
#include "vxsingleton.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class VXInventoryType
{
public:
    enum EType : int32_t
    {
        IT_TEXTURE = 0,
        IT_SOUND = 1,
        IT_CALLINGCARD = 2,
        IT_LANDMARK = 3,
        IT_OBJECT = 6,
        IT_NOTECARD = 7,
        IT_CATEGORY = 8,
        IT_ROOT_CATEGORY = 9,
        IT_KEL = 10,
        IT_SNAPSHOT = 15,
        IT_ATTACHMENT = 17,
        IT_WEARABLE = 18,
        IT_ANIMATION = 19,
        IT_GESTURE = 20,
        IT_MESH = 22,
        IT_WIDGET = 23,
        IT_PERSON = 24,
        IT_SETTINGS = 25,
        IT_MATERIAL = 26,
        IT_GLTF = 27,
        IT_GLTF_BIN = 28,
        IT_UNKNOWN = 255,
        IT_NONE = -1
    };

    static const std::string& lookupName(EType type);
    static const std::string& lookupHumanName(EType type);
    static EType lookup(const std::string& name);
    static EType defaultForAssetType(VXAssetType::EType assetType);
    // Links are accepted by every inventory type.
    static bool allowsAssetType(EType inventoryType, VXAssetType::EType assetType);
    // Calling cards and landmarks carry fixed, nearly full permissions.
    static bool hasFixedFullPermissions(EType type) { return type == IT_CALLINGCARD || type == IT_LANDMARK; }
};

struct InventoryEntry : public VXDictionaryEntry
{
    InventoryEntry(const std::string& name, const std::string& humanName,
                   std::initializer_list<VXAssetType::EType> assetTypes)
        : VXDictionaryEntry(name), mHumanName(humanName), mAssetTypes(assetTypes)
    {
    }

    std::string mHumanName;
    std::vector<VXAssetType::EType> mAssetTypes;
};

class VXInventoryDictionary : public VXSingleton<VXInventoryDictionary>,
                              public VXDictionary<VXInventoryType::EType, InventoryEntry>
{
    VX_SINGLETON(VXInventoryDictionary);

private:
    VXInventoryDictionary();
};
