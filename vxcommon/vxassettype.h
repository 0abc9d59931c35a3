// Asset type numbers and their names and permission flags, from one table built on first use.
#pragma once

#include <cstdint>
#include <string>

class VXSD;

class VXAssetType
{
public:
    // Numbers are part of stored inventories and messages; numbers without a name here are legal values
    // but unknown to every lookup.
    enum EType : int32_t
    {
        AT_NONE = -1,
        AT_TEXTURE = 0,
        AT_SOUND = 1,
        AT_CALLINGCARD = 2,
        AT_LANDMARK = 3,
        AT_SCRIPT = 4,
        AT_CLOTHING = 5,
        AT_OBJECT = 6,
        AT_NOTECARD = 7,
        AT_CATEGORY = 8,
        AT_KEL_TEXT = 10,
        AT_KEL_BYTECODE = 11,
        AT_TEXTURE_TGA = 12,
        AT_BODYPART = 13,
        AT_SOUND_WAV = 17,
        AT_IMAGE_TGA = 18,
        AT_IMAGE_JPEG = 19,
        AT_ANIMATION = 20,
        AT_GESTURE = 21,
        AT_SIMSTATE = 22,
        AT_LINK = 24,
        AT_FOLDER_LINK = 25,
        AT_WIDGET = 40,
        AT_PERSON = 45,
        AT_MESH = 49,
        AT_SETTINGS = 56,
        AT_MATERIAL = 57,
        AT_GLTF = 58,
        AT_GLTF_BIN = 59,
        AT_UNKNOWN = 255,
    };

    // The short name written into inventory texts and structured data; "vxassettype_bad_lookup" for a
    // number without a row.
    static const char* lookupName(EType type);
    // Null for AT_UNKNOWN and AT_NONE; "vxassettype_bad_lookup" for a number without a row.
    static const char* lookupHumanReadable(EType type);
    static const std::string& lookupDictionaryName(EType type);
    // Exact, case-sensitive match on the short name; AT_UNKNOWN when nothing matches (null counts as empty).
    static EType lookupType(const std::string& name);
    static EType lookupType(const char* name);

    // An inventory link may point at an item of this type.
    static bool lookupCanLink(EType type);
    // An asset of this type may be requested by its id alone.
    static bool lookupFetchByIdAllowed(EType type);
    // The asset id may be shown to the user or copied.
    static bool lookupIdKnowable(EType type);
    static bool lookupIsLinkType(EType type);

    // Short names of the types numbered 0 to 59, in number order.
    static VXSD listTypeNames();
};
