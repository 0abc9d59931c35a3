// Tests of VXPrimTextureList.
#include "vxprimtexturelist.h"

#include "vxlogcapture.h"
#include "vxmediaentry.h"
#include "vxtextureentry.h"

#include <gtest/gtest.h>

namespace
{
// Marks the entries it makes through the glow, so tests can tell fresh entries from copies.
class CountingEntryFunction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sCreated = 0;
        mSaved = VXPrimTextureList::sNewEntryFunction;
        VXPrimTextureList::sNewEntryFunction = []() -> VXTextureEntry*
        {
            ++sCreated;
            return VXTextureEntry::createDefaultEntry();
        };
    }
    void TearDown() override { VXPrimTextureList::sNewEntryFunction = mSaved; }

    static inline int sCreated = 0;
    VXPrimTextureList::NewTextureEntryFunction mSaved = nullptr;
};

using VXPrimTextureListTest = CountingEntryFunction;

TEST_F(VXPrimTextureListTest, GrowsWithCopiesOfTheLastAndShrinksFromTheEnd)
{
    VXPrimTextureList list;
    list.setSize(3);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(sCreated, 3);

    VXPrimTextureList grown;
    grown.setSize(2);
    grown.getTextureRef(1).setGlow(0.5f);
    grown.setSize(5);
    EXPECT_EQ(sCreated, 5);
    for (uint8_t i = 2; i < 5; ++i)
    {
        EXPECT_EQ(grown.getTexture(i)->getGlow(), 0.5f);
        EXPECT_NE(grown.getTexture(i), grown.getTexture(1));
    }
    grown.setSize(2);
    EXPECT_EQ(grown.size(), 2u);
    EXPECT_EQ(grown.getTexture(2), nullptr);
    EXPECT_EQ(grown.getTexture(1)->getGlow(), 0.5f);
    grown.setSize(2);
    EXPECT_EQ(grown.size(), 2u);
    grown.setSize(0);
    EXPECT_EQ(grown.size(), 0u);
}

TEST_F(VXPrimTextureListTest, CopyTexture)
{
    VXPrimTextureList list;
    list.setSize(6);
    {
        vxtest::LogCapture log;
        EXPECT_EQ(list.copyTexture(6, VXTextureEntry()), TE_CHANGE_NONE);
        EXPECT_TRUE(log.contains("ignore copy of index = 6 into texture entry list of size = 6")) << log.text();
    }

    VXTextureEntry styled;
    styled.setGlow(0.25f);
    EXPECT_EQ(list.copyTexture(2, styled), TE_CHANGE_TEXTURE);
    EXPECT_EQ(list.getTexture(2)->getGlow(), 0.25f);
    EXPECT_NE(list.getTexture(2), &styled);

    // An entry of the list copied onto its own place.
    EXPECT_EQ(list.copyTexture(2, list.getTextureRef(2)), TE_CHANGE_TEXTURE);
    EXPECT_EQ(list.getTexture(2)->getGlow(), 0.25f);

    // Equal to the default in every compared field: what the comparison ignores does not come along.
    VXTextureEntry defaultLooking;
    defaultLooking.setMaterialParams(new VXMaterial());
    const int before = sCreated;
    EXPECT_EQ(list.copyTexture(3, defaultLooking), TE_CHANGE_TEXTURE);
    EXPECT_EQ(sCreated, before + 1);
    EXPECT_EQ(list.getTexture(3)->getMaterialParams().get(), nullptr);
}

TEST_F(VXPrimTextureListTest, BumpSettersAndBadIndices)
{
    VXPrimTextureList list;
    list.setSize(2);
    EXPECT_EQ(list.setBumpShiny(0, 0xFF), TE_CHANGE_TEXTURE);
    EXPECT_EQ(list.getTexture(0)->getBumpShinyFullbright(), 0xDF);
    EXPECT_EQ(list.setBumpMap(0, 0x1F), TE_CHANGE_NONE);
    EXPECT_EQ(list.setBumpMap(1, 0x03), TE_CHANGE_TEXTURE);
    EXPECT_EQ(list.setBumpMap(1, 0x03), TE_CHANGE_NONE);
    EXPECT_EQ(list.setBumpShinyFullbright(1, 0x20), TE_CHANGE_TEXTURE);
    EXPECT_EQ(list.setMaterialParams(1, new VXMaterial()), TE_CHANGE_TEXTURE);

    EXPECT_EQ(list.getTexture(2), nullptr);
    EXPECT_EQ(list.setBumpShiny(2, 0xFF), TE_CHANGE_NONE);
    EXPECT_EQ(list.setBumpMap(200, 1), TE_CHANGE_NONE);
    EXPECT_EQ(list.setBumpShinyFullbright(2, 1), TE_CHANGE_NONE);
    EXPECT_EQ(list.setMaterialParams(2, new VXMaterial()), TE_CHANGE_NONE);

    const VXUUID id("01234567-89ab-cdef-0123-456789abcdef");
    list.setAllIDs(id);
    EXPECT_EQ(list.getTexture(0)->getID(), id);
    EXPECT_EQ(list.getTexture(1)->getID(), id);
}

TEST(VXPrimTextureListDeathTest, RefPastTheEndIsFatal)
{
    VXPrimTextureList list;
    list.setSize(1);
    EXPECT_DEATH(list.getTextureRef(1), "Texture index out of bounds, index: 1 mEntryList.size\\(\\): 1");
}
} // namespace
