// Inventory types: names, human names, accepted asset types and the default of each asset type.
#include "vxinventorytype.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <iterator>

namespace
{
using AT = VXAssetType;
using IT = VXInventoryType;

// Default inventory type of each asset type 0 to 59.
constexpr int32_t DEFAULT_FOR_ASSET[] = {
    IT::IT_TEXTURE, IT::IT_SOUND,    IT::IT_CALLINGCARD, IT::IT_LANDMARK, IT::IT_KEL,      IT::IT_WEARABLE,
    IT::IT_OBJECT,  IT::IT_NOTECARD, IT::IT_CATEGORY,    IT::IT_NONE,     IT::IT_KEL,      IT::IT_KEL,
    IT::IT_TEXTURE, IT::IT_WEARABLE, IT::IT_CATEGORY,    IT::IT_CATEGORY, IT::IT_CATEGORY, IT::IT_SOUND,
    IT::IT_NONE,    IT::IT_NONE,     IT::IT_ANIMATION,   IT::IT_GESTURE,  IT::IT_NONE,     IT::IT_NONE,
    IT::IT_NONE,    IT::IT_NONE,     IT::IT_NONE,        IT::IT_NONE,     IT::IT_NONE,     IT::IT_NONE,
    IT::IT_NONE,    IT::IT_NONE,     IT::IT_NONE,        IT::IT_NONE,     IT::IT_NONE,     IT::IT_NONE,
    IT::IT_NONE,    IT::IT_NONE,     IT::IT_NONE,        IT::IT_NONE,     IT::IT_WIDGET,   IT::IT_NONE,
    IT::IT_NONE,    IT::IT_NONE,     IT::IT_NONE,        IT::IT_PERSON,   IT::IT_NONE,     IT::IT_NONE,
    IT::IT_NONE,    IT::IT_MESH,     IT::IT_NONE,        IT::IT_NONE,     IT::IT_NONE,     IT::IT_NONE,
    IT::IT_NONE,    IT::IT_NONE,     IT::IT_SETTINGS,    IT::IT_MATERIAL, IT::IT_GLTF,     IT::IT_GLTF_BIN,
};
static_assert(std::size(DEFAULT_FOR_ASSET) == 60);

const std::string& emptyString()
{
    static const std::string empty;
    return empty;
}

constexpr int32_t TYPE_SLOTS = 29;

// A copy of the dictionary built once: the item readers ask for an inventory type and its accepted asset types
// once per record, and the dictionary's own lookups walk its rows under the singleton lock.
struct Tables
{
    std::unordered_map<std::string, IT::EType> byName;
    // Copies, so that the table outlives the dictionary at shut-down.
    std::array<std::optional<InventoryEntry>, TYPE_SLOTS> entries;

    Tables()
    {
        for (const auto& [type, entry] : *VXInventoryDictionary::getInstance())
        {
            byName.emplace(entry->name, type);
            if (type >= 0 && type < TYPE_SLOTS)
            {
                entries[size_t(type)].emplace(*entry);
            }
        }
    }

    const InventoryEntry* find(IT::EType type) const
    {
        return type >= 0 && type < TYPE_SLOTS && entries[size_t(type)] ? &*entries[size_t(type)] : nullptr;
    }
};

const Tables& tables()
{
    static const Tables built;
    return built;
}
} // namespace

VXInventoryDictionary::VXInventoryDictionary()
{
    auto add = [this](IT::EType type, const char* name, const char* human, std::initializer_list<AT::EType> assets)
    { addEntry(type, std::make_unique<InventoryEntry>(name, human, assets)); };
    add(IT::IT_TEXTURE, "texture", "texture", {AT::AT_TEXTURE});
    add(IT::IT_SOUND, "sound", "sound", {AT::AT_SOUND});
    add(IT::IT_CALLINGCARD, "callcard", "calling card", {AT::AT_CALLINGCARD});
    add(IT::IT_LANDMARK, "landmark", "landmark", {AT::AT_LANDMARK});
    add(IT::IT_OBJECT, "object", "object", {AT::AT_OBJECT});
    add(IT::IT_NOTECARD, "notecard", "note card", {AT::AT_NOTECARD});
    add(IT::IT_CATEGORY, "category", "folder", {});
    add(IT::IT_ROOT_CATEGORY, "root", "root", {});
    add(IT::IT_KEL, "script", "script", {AT::AT_KEL_TEXT, AT::AT_KEL_BYTECODE});
    add(IT::IT_SNAPSHOT, "snapshot", "snapshot", {AT::AT_TEXTURE});
    add(IT::IT_ATTACHMENT, "attach", "attachment", {AT::AT_OBJECT});
    add(IT::IT_WEARABLE, "wearable", "wearable", {AT::AT_CLOTHING, AT::AT_BODYPART});
    add(IT::IT_ANIMATION, "animation", "animation", {AT::AT_ANIMATION});
    add(IT::IT_GESTURE, "gesture", "gesture", {AT::AT_GESTURE});
    add(IT::IT_MESH, "mesh", "mesh", {AT::AT_MESH});
    add(IT::IT_GLTF, "gltf", "gltf", {AT::AT_GLTF});
    add(IT::IT_GLTF_BIN, "glbin", "glbin", {AT::AT_GLTF_BIN});
    add(IT::IT_WIDGET, "widget", "widget", {AT::AT_WIDGET});
    add(IT::IT_PERSON, "person", "person", {AT::AT_PERSON});
    add(IT::IT_SETTINGS, "settings", "settings", {AT::AT_SETTINGS});
    add(IT::IT_MATERIAL, "material", "render material", {AT::AT_MATERIAL});
}

const std::string& VXInventoryType::lookupName(EType type)
{
    const InventoryEntry* entry = tables().find(type);
    return entry ? entry->name : emptyString();
}

const std::string& VXInventoryType::lookupHumanName(EType type)
{
    const InventoryEntry* entry = tables().find(type);
    return entry ? entry->mHumanName : emptyString();
}

VXInventoryType::EType VXInventoryType::lookup(const std::string& name)
{
    const auto found = tables().byName.find(name);
    return found == tables().byName.end() ? IT_NONE : found->second;
}

VXInventoryType::EType VXInventoryType::defaultForAssetType(VXAssetType::EType assetType)
{
    if (assetType < 0 || assetType >= int32_t(std::size(DEFAULT_FOR_ASSET)))
    {
        return IT_UNKNOWN;
    }
    return EType(DEFAULT_FOR_ASSET[assetType]);
}

bool VXInventoryType::allowsAssetType(EType inventoryType, VXAssetType::EType assetType)
{
    if (VXAssetType::lookupIsLinkType(assetType))
    {
        return true;
    }
    const InventoryEntry* entry = tables().find(inventoryType);
    return entry &&
           std::find(entry->mAssetTypes.begin(), entry->mAssetTypes.end(), assetType) != entry->mAssetTypes.end();
}
