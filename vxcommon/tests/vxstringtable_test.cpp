// Tests of the shared string tables: counting, sharing, the 255-character cut, bucket rounding and hashing.
#include "vxstringtable.h"

#include <gtest/gtest.h>

TEST(VXStringTableTest, SharesOneCountedCopyPerString)
{
    VXStringTable table(256);
    const char* first = table.addString("name");
    const char* second = table.addString(std::string("name"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(table.findEntry("name")->mCount, 2);
    EXPECT_EQ(table.getUniqueCount(), 1);

    table.removeString("name");
    EXPECT_EQ(table.findString("name"), first);
    EXPECT_EQ(table.findEntry("name")->mCount, 1);
    table.removeString("name");
    EXPECT_EQ(table.findString("name"), nullptr);
    EXPECT_EQ(table.getUniqueCount(), 0);

    // Releasing what is not there (again, or never added, or null) changes nothing.
    table.removeString("name");
    table.removeString("other");
    table.removeString(nullptr);
    EXPECT_EQ(table.getUniqueCount(), 0);
    EXPECT_EQ(table.addEntry(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(table.findString(static_cast<const char*>(nullptr)), nullptr);
}

TEST(VXStringTableTest, StoresEmptyStringInBucketZero)
{
    VXStringTable table(16);
    EXPECT_EQ(VXStringTable::hashString(""), 0u);
    const char* empty = table.addString("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(table.findString(""), empty);
}

TEST(VXStringTableTest, CutsLongStringsTo255Characters)
{
    VXStringTable table(64);
    const std::string longText(300, 'x');
    VXStringTableEntry* first = table.addEntry(longText);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->mString), std::string(255, 'x'));
    // The stored copy no longer equals the 300-character text within 256 characters.
    VXStringTableEntry* second = table.addEntry(longText);
    EXPECT_NE(first, second);
    EXPECT_EQ(table.getUniqueCount(), 2);
    EXPECT_EQ(table.findEntry(longText.c_str()), nullptr);
    table.removeString(longText.c_str());
    EXPECT_EQ(table.getUniqueCount(), 2);
    // Exactly 255 characters round-trips.
    const std::string limit(255, 'y');
    VXStringTableEntry* exact = table.addEntry(limit);
    EXPECT_EQ(table.findEntry(limit.c_str()), exact);
}

TEST(VXStringTableTest, FindsCollidingStringsNewestFirst)
{
    VXStringTable table(1); // one bucket: everything collides
    const char* a = table.addString("alpha");
    const char* b = table.addString("beta");
    EXPECT_EQ(table.findString("alpha"), a);
    EXPECT_EQ(table.findString("beta"), b);
    table.removeString("beta");
    EXPECT_EQ(table.findString("alpha"), a);
    EXPECT_EQ(table.findString("beta"), nullptr);
}

TEST(VXStringTableTest, RoundsBucketCountToNearestPowerOfTwo)
{
    struct Case
    {
        int32_t requested;
        int32_t buckets;
    };
    const Case cases[] = {
        {0, 4096},    {1, 1},       {2, 2},         {3, 4},         {1000, 1024}, {1024, 1024},         {1600, 2048},
        {5000, 4096}, {6144, 8192}, {16384, 16384}, {32768, 32768}, {-5, 4096},   {0x7FFFFFFF, 1 << 24}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXStringTable::roundBucketCount(c.requested), c.buckets) << c.requested;
    }
    EXPECT_EQ(VXStringTable(1600).getBucketCount(), 2048);
    EXPECT_EQ(gStringTable.getBucketCount(), 32768);
}

TEST(VXStringTableTest, HashesHighBytesAsNegativeValues)
{
    // "a": 0x61; "\xE9": -23 wraps to 0xFFFFFFE9, whose top nibble folds back in and is then cleared.
    EXPECT_EQ(VXStringTable::hashString("a"), 0x61u);
    EXPECT_EQ(VXStringTable::hashString("ab"), (0x61u << 4) + 0x62u);
    uint32_t h = 0xFFFFFFE9u;
    h = (h ^ (0xF0000000u >> 24)) & 0x0FFFFFFFu;
    EXPECT_EQ(VXStringTable::hashString("\xE9"), h);
    EXPECT_LT(VXStringTable::hashString("\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9"), 0x10000000u);

    VXStringTable table(1024);
    const char* text = table.addString("caf\xC3\xA9");
    EXPECT_EQ(table.findString("caf\xC3\xA9"), text);
}
