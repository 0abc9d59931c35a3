// Asset type numbers and their names and permission flags, from one table built on first use.
#include "vxassettype.h"

#include "vxdictionary.h"
#include "vxsd.h"
#include "vxsingleton.h"

namespace
{
const std::string& bad_lookup()
{
    static const std::string text = "vxassettype_bad_lookup";
    return text;
}
} // namespace

struct AssetEntry : public VXDictionaryEntry
{
    AssetEntry(const char* dictionaryName, const char* type, const char* human, bool link, bool fetchById,
               bool knowable)
        : VXDictionaryEntry(dictionaryName), typeName(type), humanName(human), canLink(link),
          fetchByIdAllowed(fetchById), idKnowable(knowable)
    {
    }

    const char* typeName;
    const char* humanName;
    bool canLink;
    bool fetchByIdAllowed;
    bool idKnowable;
};

class VXAssetDictionary : public VXSingleton<VXAssetDictionary>, public VXDictionary<VXAssetType::EType, AssetEntry>
{
    VX_SINGLETON(VXAssetDictionary);

    VXAssetDictionary();

    void add(VXAssetType::EType type, const char* dictionaryName, const char* typeName, const char* humanName,
             bool canLink, bool fetchByIdAllowed, bool idKnowable)
    {
        addEntry(type, std::make_unique<AssetEntry>(dictionaryName, typeName, humanName, canLink, fetchByIdAllowed,
                                                    idKnowable));
    }
};

VXAssetDictionary::VXAssetDictionary()
{
    using T = VXAssetType;
    // The type names are stored in inventories and sent in messages: they never change.
    //   type                dictionary name  type name   human-readable name  link   by id  id known
    add(T::AT_TEXTURE, "TEXTURE", "texture", "texture", true, false, true);
    add(T::AT_SOUND, "SOUND", "sound", "sound", true, true, true);
    add(T::AT_CALLINGCARD, "CALLINGCARD", "callcard", "calling card", true, false, false);
    add(T::AT_LANDMARK, "LANDMARK", "landmark", "landmark", true, true, true);
    add(T::AT_SCRIPT, "SCRIPT", "script", "legacy script", true, false, false);
    add(T::AT_CLOTHING, "CLOTHING", "clothing", "clothing", true, true, true);
    add(T::AT_OBJECT, "OBJECT", "object", "object", true, false, false);
    add(T::AT_NOTECARD, "NOTECARD", "notecard", "note card", true, false, true);
    add(T::AT_CATEGORY, "CATEGORY", "category", "folder", true, false, false);
    add(T::AT_KEL_TEXT, "KEL_TEXT", "keltext", "kel2 script", true, false, false);
    add(T::AT_KEL_BYTECODE, "KEL_BYTECODE", "kelbyte", "kel bytecode", true, false, false);
    add(T::AT_TEXTURE_TGA, "TEXTURE_TGA", "txtr_tga", "tga texture", true, false, false);
    add(T::AT_BODYPART, "BODYPART", "bodypart", "body part", true, true, true);
    add(T::AT_SOUND_WAV, "SOUND_WAV", "snd_wav", "sound", true, false, false);
    add(T::AT_IMAGE_TGA, "IMAGE_TGA", "img_tga", "targa image", true, false, false);
    add(T::AT_IMAGE_JPEG, "IMAGE_JPEG", "jpeg", "jpeg image", true, false, false);
    add(T::AT_ANIMATION, "ANIMATION", "animatn", "animation", true, true, true);
    add(T::AT_GESTURE, "GESTURE", "gesture", "gesture", true, true, true);
    add(T::AT_SIMSTATE, "SIMSTATE", "simstate", "simstate", false, false, false);
    add(T::AT_LINK, "LINK", "link", "sym link", false, false, true);
    add(T::AT_FOLDER_LINK, "FOLDER_LINK", "link_f", "sym folder link", false, false, true);
    add(T::AT_MESH, "MESH", "mesh", "mesh", false, false, false);
    add(T::AT_WIDGET, "WIDGET", "widget", "widget", false, false, false);
    add(T::AT_PERSON, "PERSON", "person", "person", false, false, false);
    add(T::AT_SETTINGS, "SETTINGS", "settings", "settings blob", true, true, true);
    add(T::AT_MATERIAL, "MATERIAL", "material", "render material", true, true, true);
    add(T::AT_GLTF, "GLTF", "gltf", "GLTF", true, true, true);
    add(T::AT_GLTF_BIN, "GLTF_BIN", "glbin", "GLTF binary", true, true, true);
    add(T::AT_UNKNOWN, "UNKNOWN", "invalid", nullptr, false, false, false);
    add(T::AT_NONE, "NONE", "-1", nullptr, false, false, false);
}

namespace
{
const AssetEntry* find_entry(VXAssetType::EType type)
{
    return VXAssetDictionary::getInstance()->lookup(type);
}
} // namespace

const char* VXAssetType::lookupName(EType type)
{
    const AssetEntry* entry = find_entry(type);
    return entry ? entry->typeName : bad_lookup().c_str();
}

const char* VXAssetType::lookupHumanReadable(EType type)
{
    const AssetEntry* entry = find_entry(type);
    return entry ? entry->humanName : bad_lookup().c_str();
}

const std::string& VXAssetType::lookupDictionaryName(EType type)
{
    const AssetEntry* entry = find_entry(type);
    return entry ? entry->name : bad_lookup();
}

VXAssetType::EType VXAssetType::lookupType(const std::string& name)
{
    for (const auto& [type, entry] : *VXAssetDictionary::getInstance())
    {
        if (entry && name == entry->typeName)
        {
            return type;
        }
    }
    return AT_UNKNOWN;
}

VXAssetType::EType VXAssetType::lookupType(const char* name)
{
    return lookupType(std::string(name ? name : ""));
}

bool VXAssetType::lookupCanLink(EType type)
{
    const AssetEntry* entry = find_entry(type);
    return entry && entry->canLink;
}

bool VXAssetType::lookupFetchByIdAllowed(EType type)
{
    const AssetEntry* entry = find_entry(type);
    return entry && entry->fetchByIdAllowed;
}

bool VXAssetType::lookupIdKnowable(EType type)
{
    const AssetEntry* entry = find_entry(type);
    return entry && entry->idKnowable;
}

bool VXAssetType::lookupIsLinkType(EType type)
{
    return type == AT_LINK || type == AT_FOLDER_LINK;
}

VXSD VXAssetType::listTypeNames()
{
    VXSD names = VXSD::emptyArray();
    for (const auto& [type, entry] : *VXAssetDictionary::getInstance())
    {
        if (type >= AT_TEXTURE && type <= AT_GLTF_BIN && entry)
        {
            names.append(VXSD(entry->typeName));
        }
    }
    return names;
}
