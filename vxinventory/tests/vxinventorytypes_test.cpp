// The folder-type and inventory-type tables: names, properties, accepted and default asset types.
#include "vxfoldertype.h"
#include "vxinventorytype.h"

#include "vxlogcapture.h"
#include "vxsd.h"

#include <gtest/gtest.h>

TEST(VXFolderTypeTest, NamesAndLookups)
{
    EXPECT_EQ(VXFolderType::lookupName(VXFolderType::EType(26)), "ensemble");
    EXPECT_EQ(VXFolderType::lookupName(VXFolderType::EType(45)), "ensemble");
    EXPECT_EQ(VXFolderType::lookup("ensemble"), 26);
    EXPECT_EQ(VXFolderType::lookupName(VXFolderType::EType(4)), "vxfoldertype_bad_lookup");
    EXPECT_EQ(VXFolderType::lookup("Trash"), -1);
    EXPECT_EQ(VXFolderType::lookup("trash"), 14);
    EXPECT_EQ(VXFolderType::lookup("-1"), -1);
    EXPECT_EQ(VXFolderType::lookup("suitcase"), 100);
}

TEST(VXFolderTypeTest, PropertiesOfRowsAndOfMissingRows)
{
    struct Case
    {
        int32_t type;
        bool isProtected, isAutoCreated, isSingleCopy, isEnsemble;
    } cases[] = {
        {0, true, true, true, false},   {2, true, true, false, false},    {3, true, false, false, false},
        {14, true, false, true, false}, {26, false, false, false, true},  {45, false, false, false, true},
        {46, true, false, true, false}, {47, false, false, false, false}, {49, true, false, false, false},
        {4, true, true, true, false},   {-1, false, false, false, false}, {100, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        const auto type = VXFolderType::EType(c.type);
        EXPECT_EQ(VXFolderType::isProtected(type), c.isProtected) << c.type;
        EXPECT_EQ(VXFolderType::isAutoCreated(type), c.isAutoCreated) << c.type;
        EXPECT_EQ(VXFolderType::isSingleCopy(type), c.isSingleCopy) << c.type;
        EXPECT_EQ(VXFolderType::isEnsemble(type), c.isEnsemble) << c.type;
    }
}

TEST(VXFolderTypeTest, AssetTypeConversionWarnsOnlyForTypesWithoutRow)
{
    vxtest::LogCapture log;
    EXPECT_EQ(VXFolderType::assetTypeToFolderType(VXAssetType::AT_TEXTURE), 0);
    EXPECT_FALSE(log.contains("Converting to unknown folder type"));
    EXPECT_EQ(VXFolderType::assetTypeToFolderType(VXAssetType::AT_LINK), 24);
    EXPECT_TRUE(log.contains("Converting to unknown folder type 24"));
}

TEST(VXFolderTypeTest, TypeNamesLeaveOutEnsemblesAndNone)
{
    const char* expected[] = {"texture",  "sound",    "callcard", "landmark", "clothing", "object",
                              "notecard", "root_inv", "keltext",  "bodypart", "trash",    "snapshot",
                              "lstndfnd", "animatn",  "gesture",  "favorite", "current",  "outfit",
                              "my_otfts", "mesh",     "inbox",    "outbox",   "basic_rt", "merchant",
                              "stock",    "version",  "settings", "material", "suitcase"};
    const VXSD names = VXFolderType::getTypeNames();
    ASSERT_EQ(names.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(names[i].asString(), expected[i]) << i;
    }
}

TEST(VXInventoryTypeTest, NamesAndHumanNames)
{
    EXPECT_EQ(VXInventoryType::lookup("attach"), 17);
    EXPECT_EQ(VXInventoryType::lookup("attachment"), -1);
    EXPECT_EQ(VXInventoryType::lookupHumanName(VXInventoryType::IT_NOTECARD), "note card");
    EXPECT_EQ(VXInventoryType::lookupName(VXInventoryType::EType(21)), "");
    EXPECT_EQ(VXInventoryType::lookupHumanName(VXInventoryType::EType(21)), "");
    EXPECT_EQ(VXInventoryType::lookupName(VXInventoryType::IT_MATERIAL), "material");
}

TEST(VXInventoryTypeTest, AcceptedAndDefaultAssetTypes)
{
    using IT = VXInventoryType;
    struct Allow
    {
        int32_t inv, asset;
        bool allowed;
    } allows[] = {{17, 6, true},  {17, 0, false}, {17, 24, true}, {8, 8, false},  {18, 5, true},
                  {18, 13, true}, {10, 11, true}, {-1, 25, true}, {21, 0, false}, {15, 0, true}};
    for (const Allow& a : allows)
    {
        EXPECT_EQ(IT::allowsAssetType(IT::EType(a.inv), VXAssetType::EType(a.asset)), a.allowed)
            << a.inv << " " << a.asset;
    }
    struct Default
    {
        int32_t asset, inv;
    } defaults[] = {{9, -1}, {60, 255}, {-1, 255}, {15, 8}, {12, 0}, {4, 10}, {13, 18}, {59, 28}, {45, 24}};
    for (const Default& d : defaults)
    {
        EXPECT_EQ(IT::defaultForAssetType(VXAssetType::EType(d.asset)), d.inv) << d.asset;
    }
    EXPECT_TRUE(IT::hasFixedFullPermissions(IT::IT_CALLINGCARD));
    EXPECT_TRUE(IT::hasFixedFullPermissions(IT::IT_LANDMARK));
    EXPECT_FALSE(IT::hasFixedFullPermissions(IT::IT_OBJECT));
}
