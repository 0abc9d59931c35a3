// Folder types of the inventory: names, the protected, auto-created and single-copy properties.
#pragma once

#include "vxassettype.h"
#include "vxdictionary.h"
#include "vxsingleton.h"

#include <cstdint>
#include <string>

class VXSD;

class VXFolderType
{
public:
    enum EType : int32_t
    {
        FT_TEXTURE = 0,
        FT_SOUND = 1,
        FT_CALLINGCARD = 2,
        FT_LANDMARK = 3,
        FT_CLOTHING = 5,
        FT_OBJECT = 6,
        FT_NOTECARD = 7,
        FT_ROOT_INVENTORY = 8,
        FT_KEL_TEXT = 10,
        FT_BODYPART = 13,
        FT_TRASH = 14,
        FT_SNAPSHOT_CATEGORY = 15,
        FT_LOST_AND_FOUND = 16,
        FT_ANIMATION = 20,
        FT_GESTURE = 21,
        FT_FAVORITE = 23,
        FT_ENSEMBLE_START = 26,
        FT_ENSEMBLE_END = 45,
        FT_CURRENT_OUTFIT = 46,
        FT_OUTFIT = 47,
        FT_MY_OUTFITS = 48,
        FT_MESH = 49,
        FT_INBOX = 50,
        FT_OUTBOX = 51,
        FT_BASIC_ROOT = 52,
        FT_MARKETPLACE_LISTINGS = 53,
        FT_MARKETPLACE_STOCK = 54,
        FT_MARKETPLACE_VERSION = 55,
        FT_SETTINGS = 56,
        FT_MATERIAL = 57,
        FT_MY_SUITCASE = 100,
        FT_NONE = -1
    };

    static const std::string& lookupName(EType type);
    static EType lookup(const std::string& name);
    // A number without a row counts as protected, auto-created and single-copy.
    static bool isProtected(EType type);
    static bool isAutoCreated(EType type);
    static bool isSingleCopy(EType type);
    static bool isEnsemble(EType type) { return type >= FT_ENSEMBLE_START && type <= FT_ENSEMBLE_END; }
    static EType assetTypeToFolderType(VXAssetType::EType assetType);
    // Names of the types 0 to 100, the ensembles left out.
    static VXSD getTypeNames();
};

struct FolderEntry : public VXDictionaryEntry
{
    FolderEntry(const std::string& name, bool isProtected, bool isAutoCreated, bool isSingleCopy)
        : VXDictionaryEntry(name), mIsProtected(isProtected), mIsAutoCreated(isAutoCreated), mIsSingleCopy(isSingleCopy)
    {
    }

    bool mIsProtected;
    bool mIsAutoCreated;
    bool mIsSingleCopy;
};

class VXFolderDictionary : public VXSingleton<VXFolderDictionary>, public VXDictionary<VXFolderType::EType, FolderEntry>
{
    VX_SINGLETON(VXFolderDictionary);

private:
    VXFolderDictionary();
};
