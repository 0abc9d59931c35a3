// Tests of key combinations, their matching, editing and stored form.
#include "vxkeybind.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const VXKeyCombo kA(-1, 65, 2, false);
const VXKeyCombo kB(0, 255, 0, false);
const VXKeyCombo kC(-1, 66, 1, true);
const VXKeyCombo kEmpty;

std::vector<VXKeyCombo> entries(const VXKeyComboList& list)
{
    std::vector<VXKeyCombo> result;
    for (uint32_t i = 0; i < list.count(); ++i)
    {
        result.push_back(list.get(i));
    }
    return result;
}

VXKeyComboList listOf(const std::vector<VXKeyCombo>& combos)
{
    VXKeyComboList list;
    for (uint32_t i = 0; i < combos.size(); ++i)
    {
        list.replace(combos[i], i);
    }
    return list;
}
} // namespace

TEST(VXKeyComboTest, EmptyMeansNoMouseAndNoKeyWhateverTheModifiers)
{
    EXPECT_TRUE(kEmpty.isEmpty());
    EXPECT_TRUE(VXKeyCombo(-1, 255, 7, true).isEmpty());
    EXPECT_FALSE(VXKeyCombo(-1, 65, 0, false).isEmpty());
    EXPECT_FALSE(VXKeyCombo(0, 255, 0, false).isEmpty());
    EXPECT_NE(VXKeyCombo(-1, 65, 2, true), VXKeyCombo(-1, 65, 2, false));
    EXPECT_EQ(VXKeyCombo(-1, 65, 2, true), VXKeyCombo(-1, 65, 2, true));
}

TEST(VXKeyComboListTest, MatchingHonoursTheIgnoreFlag)
{
    struct Case
    {
        bool ignore;
        int32_t mouse;
        uint8_t key;
        uint32_t mask;
        bool expected;
    };
    const Case cases[] = {
        {true, -1, 65, 6, true},   // extra modifier allowed
        {true, -1, 65, 2, true},   // exact
        {true, -1, 65, 4, false},  // own modifier missing
        {false, -1, 65, 2, true},  // exact only
        {false, -1, 65, 6, false}, // extra modifier refused
        {false, -1, 66, 2, false}, // other key
        {false, 1, 65, 2, false},  // other mouse button
        {true, -1, 255, 0, false}, // the empty combination matches nothing
    };
    for (const Case& c : cases)
    {
        VXKeyComboList list;
        list.add(-1, 65, 2, c.ignore);
        list.add(kEmpty);
        EXPECT_EQ(list.matches(c.mouse, c.key, c.mask), c.expected)
            << "ignore " << c.ignore << " mouse " << c.mouse << " key " << int(c.key) << " mask " << c.mask;
    }
}

TEST(VXKeyComboListTest, StoredFormRoundTripsAndWritesTheFlagOnlyWhenSet)
{
    const VXKeyComboList list = listOf({kC, kEmpty, kA});
    const VXSD stored = list.asVXSD();
    ASSERT_EQ(stored.type(), VXSD::TypeArray);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_TRUE(stored[size_t(0)]["ignore_accelerators"].asBoolean());
    EXPECT_FALSE(stored[size_t(2)].has("ignore_accelerators"));
    EXPECT_EQ(stored[size_t(1)]["mouse"].asInteger(), -1);
    EXPECT_EQ(stored[size_t(1)]["key"].asInteger(), 255);
    EXPECT_EQ(stored[size_t(2)]["mask"].asInteger(), 2);
    EXPECT_EQ(entries(VXKeyComboList(stored)), entries(list));
}

TEST(VXKeyComboListTest, ReadingDamagedDataGivesEmptyValuesNotACrash)
{
    VXSD partial = VXSD::emptyArray();
    VXSD keyOnly = VXSD::emptyMap();
    keyOnly["key"] = 0x141; // only the low 8 bits count
    partial.append(keyOnly);
    partial.append(VXSD("not a map"));
    VXSD wrongTypes = VXSD::emptyMap();
    wrongTypes["mouse"] = "x";
    wrongTypes["mask"] = VXSD::emptyArray();
    partial.append(wrongTypes);
    const VXKeyComboList read(partial);
    EXPECT_EQ(entries(read),
              (std::vector<VXKeyCombo>{VXKeyCombo(-1, 0x41, 0, false), kEmpty, VXKeyCombo(0, 255, 0, false)}));

    for (const VXSD& notAnArray : {VXSD(), VXSD(3), VXSD::emptyMap(), VXSD("[]")})
    {
        EXPECT_EQ(VXKeyComboList(notAnArray).count(), 0u);
    }

    vxtest::LogCapture log;
    VXSD huge = VXSD::emptyArray();
    for (uint32_t i = 0; i < VXKeyComboList::MAX_ENTRIES + 10; ++i)
    {
        huge.append(VXSD::emptyMap());
    }
    EXPECT_EQ(VXKeyComboList(huge).count(), VXKeyComboList::MAX_ENTRIES);
    EXPECT_TRUE(log.contains("only the first 256 are read"));
}

TEST(VXKeyComboListTest, AddRefusesDuplicatesButAlwaysAppendsEmptyEntries)
{
    VXKeyComboList list;
    EXPECT_TRUE(list.add(kA));
    EXPECT_FALSE(list.add(kA));
    EXPECT_TRUE(list.add(-1, 65, 2, true)); // differs by the flag
    EXPECT_TRUE(list.add(kEmpty));
    EXPECT_TRUE(list.add(kEmpty));
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(list.find(kA), 0);
    EXPECT_EQ(list.find(VXKeyCombo(-1, 65, 2, true)), 1);
    EXPECT_EQ(list.find(kEmpty), -1);
    EXPECT_EQ(list.find(kB), -1);
}

TEST(VXKeyComboListTest, ReplaceMovesACombinationAndGrowsWithEmptyEntries)
{
    VXKeyComboList list = listOf({kA, kB});
    EXPECT_TRUE(list.replace(kA, 3));
    EXPECT_EQ(entries(list), (std::vector<VXKeyCombo>{kEmpty, kB, kEmpty, kA}));
    // An empty combination clears nothing else.
    EXPECT_TRUE(list.replace(kEmpty, 1));
    EXPECT_EQ(entries(list), (std::vector<VXKeyCombo>{kEmpty, kEmpty, kEmpty, kA}));

    vxtest::LogCapture log;
    EXPECT_FALSE(list.replace(kC, 4000000000u));
    EXPECT_EQ(list.count(), 4u);
    EXPECT_TRUE(log.contains("Key binding position 4000000000"));
}

TEST(VXKeyComboListTest, ResetTrimAndEmptiness)
{
    VXKeyComboList list = listOf({kA, kEmpty, kB, kEmpty, kEmpty});
    list.trimTrailingEmpty();
    EXPECT_EQ(entries(list), (std::vector<VXKeyCombo>{kA, kEmpty, kB}));
    EXPECT_FALSE(list.isEmpty());
    list.reset(7); // past the end: nothing
    EXPECT_EQ(list.count(), 3u);
    list.reset(0);
    list.reset(2);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.get(99), kEmpty);
    list.trimTrailingEmpty();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(VXKeyComboList().isEmpty());
}
