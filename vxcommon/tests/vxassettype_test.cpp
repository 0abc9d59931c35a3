// Tests of the asset type table: names, flags and lookups of known and unknown numbers.
#include "vxassettype.h"

#include "vxsd.h"

#include <gtest/gtest.h>

#include <set>

using T = VXAssetType;

TEST(VXAssetTypeTest, EveryRowHasItsNamesAndFlags)
{
    struct Row
    {
        int32_t number;
        const char* dictionaryName;
        const char* typeName;
        const char* humanName; // null where the table has none
        bool canLink;
        bool fetchById;
        bool idKnowable;
    };
    const Row rows[] = {
        {-1, "NONE", "-1", nullptr, false, false, false},
        {0, "TEXTURE", "texture", "texture", true, false, true},
        {1, "SOUND", "sound", "sound", true, true, true},
        {2, "CALLINGCARD", "callcard", "calling card", true, false, false},
        {3, "LANDMARK", "landmark", "landmark", true, true, true},
        {4, "SCRIPT", "script", "legacy script", true, false, false},
        {5, "CLOTHING", "clothing", "clothing", true, true, true},
        {6, "OBJECT", "object", "object", true, false, false},
        {7, "NOTECARD", "notecard", "note card", true, false, true},
        {8, "CATEGORY", "category", "folder", true, false, false},
        {10, "KEL_TEXT", "keltext", "kel2 script", true, false, false},
        {11, "KEL_BYTECODE", "kelbyte", "kel bytecode", true, false, false},
        {12, "TEXTURE_TGA", "txtr_tga", "tga texture", true, false, false},
        {13, "BODYPART", "bodypart", "body part", true, true, true},
        {17, "SOUND_WAV", "snd_wav", "sound", true, false, false},
        {18, "IMAGE_TGA", "img_tga", "targa image", true, false, false},
        {19, "IMAGE_JPEG", "jpeg", "jpeg image", true, false, false},
        {20, "ANIMATION", "animatn", "animation", true, true, true},
        {21, "GESTURE", "gesture", "gesture", true, true, true},
        {22, "SIMSTATE", "simstate", "simstate", false, false, false},
        {24, "LINK", "link", "sym link", false, false, true},
        {25, "FOLDER_LINK", "link_f", "sym folder link", false, false, true},
        {40, "WIDGET", "widget", "widget", false, false, false},
        {45, "PERSON", "person", "person", false, false, false},
        {49, "MESH", "mesh", "mesh", false, false, false},
        {56, "SETTINGS", "settings", "settings blob", true, true, true},
        {57, "MATERIAL", "material", "render material", true, true, true},
        {58, "GLTF", "gltf", "GLTF", true, true, true},
        {59, "GLTF_BIN", "glbin", "GLTF binary", true, true, true},
        {255, "UNKNOWN", "invalid", nullptr, false, false, false},
    };
    EXPECT_EQ(std::size(rows), 30u);
    for (const Row& row : rows)
    {
        const auto type = static_cast<T::EType>(row.number);
        EXPECT_STREQ(T::lookupName(type), row.typeName) << row.number;
        EXPECT_EQ(T::lookupDictionaryName(type), row.dictionaryName) << row.number;
        if (row.humanName)
        {
            EXPECT_STREQ(T::lookupHumanReadable(type), row.humanName) << row.number;
        }
        else
        {
            EXPECT_EQ(T::lookupHumanReadable(type), nullptr) << row.number;
        }
        EXPECT_EQ(T::lookupCanLink(type), row.canLink) << row.number;
        EXPECT_EQ(T::lookupFetchByIdAllowed(type), row.fetchById) << row.number;
        EXPECT_EQ(T::lookupIdKnowable(type), row.idKnowable) << row.number;
        // Every type name reads back as its own number.
        EXPECT_EQ(T::lookupType(row.typeName), type) << row.typeName;
        EXPECT_EQ(T::lookupType(std::string(row.typeName)), type) << row.typeName;
    }
}

TEST(VXAssetTypeTest, NumbersWithoutRowGiveBadLookupAndNoPermissions)
{
    for (const int32_t number : {9, 14, 23, 30, 39, 41, 50, 55, 60, 254, 256, -2, 1000})
    {
        const auto type = static_cast<T::EType>(number);
        EXPECT_STREQ(T::lookupName(type), "vxassettype_bad_lookup") << number;
        EXPECT_STREQ(T::lookupHumanReadable(type), "vxassettype_bad_lookup") << number;
        EXPECT_EQ(T::lookupDictionaryName(type), "vxassettype_bad_lookup") << number;
        EXPECT_FALSE(T::lookupCanLink(type)) << number;
        EXPECT_FALSE(T::lookupFetchByIdAllowed(type)) << number;
        EXPECT_FALSE(T::lookupIdKnowable(type)) << number;
    }
    // The same text every time: callers may keep the pointer.
    EXPECT_EQ(T::lookupName(static_cast<T::EType>(9)), T::lookupName(static_cast<T::EType>(30)));
}

TEST(VXAssetTypeTest, TypeLookupMatchesOnlyExactTypeNames)
{
    struct Case
    {
        const char* text;
        T::EType expected;
    };
    const Case cases[] = {
        {"texture", T::AT_TEXTURE},      {"Texture", T::AT_UNKNOWN},
        {"TEXTURE", T::AT_UNKNOWN},      {"-1", T::AT_NONE},
        {"invalid", T::AT_UNKNOWN},      {"", T::AT_UNKNOWN},
        {"calling card", T::AT_UNKNOWN}, {"texture ", T::AT_UNKNOWN},
        {"link_f", T::AT_FOLDER_LINK},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(T::lookupType(c.text), c.expected) << "'" << c.text << "'";
    }
    EXPECT_EQ(T::lookupType(static_cast<const char*>(nullptr)), T::AT_UNKNOWN);
    EXPECT_EQ(T::lookupType(std::string("tex\0ture", 8)), T::AT_UNKNOWN);
}

TEST(VXAssetTypeTest, LinkTypesAreTheTwoLinkNumbers)
{
    std::set<int32_t> linkTypes;
    for (int32_t number = -1; number <= 256; ++number)
    {
        if (T::lookupIsLinkType(static_cast<T::EType>(number)))
        {
            linkTypes.insert(number);
        }
    }
    EXPECT_EQ(linkTypes, (std::set<int32_t>{24, 25}));
    EXPECT_FALSE(T::lookupCanLink(T::AT_LINK));
    EXPECT_TRUE(T::lookupIdKnowable(T::AT_LINK));
}

TEST(VXAssetTypeTest, ListsTypeNamesInNumberOrder)
{
    const VXSD names = T::listTypeNames();
    ASSERT_EQ(names.type(), VXSD::TypeArray);
    ASSERT_EQ(names.size(), 28u);
    EXPECT_EQ(names[size_t(0)].asString(), "texture");
    EXPECT_EQ(names[size_t(1)].asString(), "sound");
    EXPECT_EQ(names[size_t(27)].asString(), "glbin");
    std::set<std::string> unique;
    for (size_t i = 0; i < names.size(); ++i)
    {
        unique.insert(names[i].asString());
        EXPECT_NE(names[i].asString(), "invalid");
        EXPECT_NE(names[i].asString(), "-1");
    }
    EXPECT_EQ(unique.size(), 28u);
}
