// Tests of VXUUID text form, parsing, comparison and combination.
#include "vxuuid.h"

#include "vxmd5.h"
#include "vxuuidconstants.h"

#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
VXUUID fromBytes(std::initializer_list<int> bytes)
{
    VXUUID id;
    size_t i = 0;
    for (int b : bytes)
    {
        id.mData[i++] = static_cast<uint8_t>(b);
    }
    return id;
}

VXUUID sequential(uint8_t start)
{
    VXUUID id;
    for (size_t i = 0; i < VXUUID::UUID_BYTES; ++i)
    {
        id.mData[i] = static_cast<uint8_t>(start + i * 17);
    }
    return id;
}
} // namespace

TEST(VXUUIDTest, DefaultIsNull)
{
    VXUUID id;
    EXPECT_TRUE(id.isNull());
    EXPECT_FALSE(id.notNull());
    EXPECT_EQ(id, VXUUID::null);
    EXPECT_EQ(id.asString(), "00000000-0000-0000-0000-000000000000");
}

// The text form is checked against Python's uuid module, run at test time over the same bytes.
TEST(VXUUIDTest, TextFormMatchesPythonUuid)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    for (uint8_t start : {0x00, 0x3c, 0x80, 0xf1})
    {
        const VXUUID id = sequential(start);
        std::string hex;
        for (uint8_t b : id.mData)
        {
            char two[3];
            std::snprintf(two, sizeof(two), "%02x", b);
            hex += two;
        }
        int status = -1;
        std::string expected =
            vxtest::runCommand("python3 -c \"import uuid; print(uuid.UUID(hex='" + hex + "'))\"", &status);
        ASSERT_EQ(status, 0);
        while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
        {
            expected.pop_back();
        }
        EXPECT_EQ(id.asString(), expected);

        std::string viaString;
        id.toString(viaString);
        EXPECT_EQ(viaString, expected);
        char buffer[VXUUID::UUID_STR_SIZE];
        std::memset(buffer, 'x', sizeof(buffer));
        id.toString(buffer);
        EXPECT_EQ(std::string(buffer), expected);
        std::ostringstream stream;
        stream << id;
        EXPECT_EQ(stream.str(), expected);

        VXUUID back;
        EXPECT_TRUE(back.set(expected));
        EXPECT_EQ(back, id);
    }
}

TEST(VXUUIDTest, UpperAndLowerCaseReadAlike)
{
    const VXUUID lower("89556747-24cb-43ed-920b-47caed15465f");
    const VXUUID upper("89556747-24CB-43ED-920B-47CAED15465F");
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(upper.asString(), "89556747-24cb-43ed-920b-47caed15465f");
    EXPECT_EQ(upper.mData[0], 0x89);
    EXPECT_EQ(upper.mData[15], 0x5f);
}

TEST(VXUUIDTest, DamagedFormReadsWithWarning)
{
    VXUUID id;
    vxtest::LogCapture log;
    EXPECT_TRUE(id.set("89556747-24cb-43ed-920b47caed15465f"));
    EXPECT_TRUE(log.contains("Warning! Using broken UUID string format")) << log.text();
    EXPECT_EQ(id.asString(), "89556747-24cb-43ed-920b-47caed15465f");
}

TEST(VXUUIDTest, SeparatorsAreNotExamined)
{
    VXUUID id;
    EXPECT_TRUE(id.set("89556747x24cbZ43ed 920b_47caed15465f"));
    EXPECT_EQ(id.asString(), "89556747-24cb-43ed-920b-47caed15465f");
}

TEST(VXUUIDTest, MalformedTextGivesNullAndWarning)
{
    struct Case
    {
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        {"g9556747-24cb-43ed-920b-47caed15465f", "Invalid UUID string character"},
        {"89556747-24cb-43ed-920b-47caed15465", "Invalid UUID string character"}, // 35 chars, dash read as digit
        {"89556747-24cb-43ed-920b-47caed15465f0", "Bad UUID string: 89556747-24cb-43ed-920b-47caed15465f0"},
        {"89556747", "Bad UUID string: 89556747"},
        {std::string("89556747-24cb-43ed-920b-47caed15\0"
                     "65f",
                     36),
         "Invalid UUID string character"},
    };
    for (const Case& c : cases)
    {
        VXUUID id("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
        {
            vxtest::LogCapture log;
            EXPECT_FALSE(id.set(c.text)) << c.text;
            EXPECT_TRUE(id.isNull()) << c.text;
            EXPECT_TRUE(log.contains(c.warning)) << c.text << " logged: " << log.text();
        }
        // Validation and quiet parsing log nothing.
        vxtest::LogCapture quiet;
        EXPECT_FALSE(VXUUID::validate(c.text)) << c.text;
        EXPECT_FALSE(id.set(c.text, false));
        EXPECT_EQ(quiet.text(), "");
    }
}

TEST(VXUUIDTest, EmptyTextIsNullButNotValid)
{
    VXUUID id("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    EXPECT_TRUE(id.set(std::string()));
    EXPECT_TRUE(id.isNull());
    EXPECT_FALSE(VXUUID::validate(""));
    EXPECT_TRUE(VXUUID(static_cast<const char*>(nullptr)).isNull());
    VXUUID fromNull("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    EXPECT_TRUE(fromNull.set(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(fromNull.isNull());
    EXPECT_TRUE(VXUUID::validate("d2114404-dd59-4a4d-8e6c-49359e91bbf0"));
    EXPECT_TRUE(VXUUID::validate("d2114404-dd59-4a4d-8e6c49359e91bbf0"));
}

TEST(VXUUIDTest, ParseTrimmedAcceptsSurroundingWhiteSpaceOnly)
{
    VXUUID out("5748decc-f629-461c-9a36-a35a221fe21f");
    const VXUUID before = out;
    EXPECT_FALSE(VXUUID::parseTrimmed("", &out));
    EXPECT_FALSE(VXUUID::parseTrimmed(" \t\n ", &out));
    EXPECT_FALSE(VXUUID::parseTrimmed("  not-a-uuid  ", &out));
    EXPECT_FALSE(VXUUID::parseTrimmed("d2114404-dd59-4a4d-8e6c-49359e91bbf0", nullptr));
    EXPECT_EQ(out, before);
    EXPECT_TRUE(VXUUID::parseTrimmed("  d2114404-dd59-4a4d-8e6c-49359e91bbf0\n", &out));
    EXPECT_EQ(out.asString(), "d2114404-dd59-4a4d-8e6c-49359e91bbf0");
}

TEST(VXUUIDTest, StreamExtractionSkipsWhiteSpaceAndNullsOnFailure)
{
    std::istringstream in("  d2114404-dd59-4a4d-8e6c-49359e91bbf0 rest");
    VXUUID id;
    in >> id;
    EXPECT_EQ(id.asString(), "d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest");

    std::istringstream shortIn("d2114404-dd59");
    VXUUID truncated("5748decc-f629-461c-9a36-a35a221fe21f");
    shortIn >> truncated;
    EXPECT_TRUE(shortIn.fail());
    EXPECT_TRUE(truncated.isNull());
}

TEST(VXUUIDTest, OrderIsUnsignedBytewise)
{
    VXUUID low;
    VXUUID high;
    low.mData[0] = 0x7f;
    high.mData[0] = 0x80;
    EXPECT_LT(low, high);
    EXPECT_FALSE(high < low);
    EXPECT_LT(low.asString(), high.asString());

    // Later bytes decide only on a tie, and the text order agrees.
    std::map<VXUUID, int> byId;
    std::map<std::string, int> byText;
    for (uint8_t start : {0x00, 0x3c, 0x80, 0xf1, 0x7f})
    {
        byId[sequential(start)] = start;
        byText[sequential(start).asString()] = start;
    }
    ASSERT_EQ(byId.size(), byText.size());
    auto t = byText.begin();
    for (auto& [id, value] : byId)
    {
        EXPECT_EQ(value, t->second);
        ++t;
    }
}

TEST(VXUUIDTest, XorTwiceGivesBack)
{
    const VXUUID a("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    const VXUUID b("c228d1cf-4b5d-4ba8-84f4-899a0796aa97");
    const VXUUID mixed = a ^ b;
    EXPECT_NE(mixed, a);
    EXPECT_EQ(mixed ^ b, a);
    EXPECT_TRUE((a ^ a).isNull());
}

TEST(VXUUIDTest, WordSumAddsLittleEndianWords)
{
    const VXUUID id = fromBytes({1, 0, 0, 0, 0, 1, 0, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0});
    // 1 + 256 + 0xffffffff + 2 wraps to 257 + 2.
    EXPECT_EQ(id.getWordSum(), 1u + 256u + 2u - 1u);
    EXPECT_EQ(VXUUID().getWordSum(), 0u);
}

TEST(VXUUIDTest, LiteralMatchesRuntimeParse)
{
    constexpr VXUUID literal = VXUUID::fromLiteral("3a367d1c-bef1-6d43-7595-e88c1e3aadb3");
    EXPECT_EQ(literal, VXUUID("3a367d1c-bef1-6d43-7595-e88c1e3aadb3"));
}

TEST(VXUUIDTest, WellKnownIdentifiersReadFromText)
{
    EXPECT_EQ(IMG_DEFAULT.asString(), "d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    EXPECT_EQ(IMG_INVISIBLE, VXUUID("3a367d1c-bef1-6d43-7595-e88c1e3aadb3"));
    EXPECT_EQ(DEFAULT_TERRAIN_DETAIL[3].asString(), "53a2f406-4895-1d13-d541-d2e3b86bc19c");
    EXPECT_EQ(vx_baked_texture_channel(VXUUID("5a9f4a74-30f2-821c-b88d-70499d3e7183")), 0);
    EXPECT_EQ(vx_baked_texture_channel(VXUUID("edd51b77-fc10-ce7a-4b3d-011dfc349e4f")), 10);
    EXPECT_EQ(vx_baked_texture_channel(IMG_DEFAULT), 255);
    EXPECT_EQ(vx_baked_texture_channel(VXUUID()), 255);
}

TEST(VXUUIDTest, CombineIsMd5OfBothIdentifiers)
{
    const VXUUID a("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    const VXUUID b("c228d1cf-4b5d-4ba8-84f4-899a0796aa97");
    EXPECT_TRUE(VXUUID().combine(a).isNull());

    VXMD5 md5;
    md5.update(a.mData, 16);
    md5.update(b.mData, 16);
    md5.finalize();
    VXUUID expected;
    md5.raw_digest(expected.mData);
    EXPECT_EQ(a.combine(b), expected);
    EXPECT_NE(a.combine(b), b.combine(a));
    EXPECT_FALSE(a.combine(VXUUID()).isNull());
}

// Value from xxhsum -H2 over the three bytes "abc" (06b05ab6733a6185 78af5f94892f3950), stored low half first.
TEST(VXUUIDTest, TextDigestIsStableAcrossRuns)
{
    VXUUID id;
    id.generate("abc");
    EXPECT_EQ(id.asString(), "50392f89-945f-af78-8561-3a73b65ab006");
    EXPECT_EQ(VXUUID::makeNew("abc"), id);
    EXPECT_NE(VXUUID::makeNew("abd"), id);
}

TEST(VXUUIDTest, GeneratedIdentifiersAreUnique)
{
    std::set<VXUUID> seen;
    for (int i = 0; i < 5000; ++i)
    {
        VXUUID id;
        id.generate();
        EXPECT_TRUE(id.notNull());
        EXPECT_TRUE(seen.insert(id).second) << "repeat after " << i;
    }
    EXPECT_NE(VXUUID::makeNew(), VXUUID::makeNew());
    EXPECT_NE(VXUUID::makeNew(""), VXUUID::makeNew(""));
}

TEST(VXUUIDTest, GenerationFromManyThreadsNeverRepeats)
{
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 2000;
    std::vector<std::vector<VXUUID>> made(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back(
            [&made, t]
            {
                for (int i = 0; i < PER_THREAD; ++i)
                {
                    made[t].push_back(VXUUID::makeNew());
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    std::set<VXUUID> all;
    for (const auto& list : made)
    {
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(THREADS * PER_THREAD));
}

TEST(VXUUIDTest, RandomSeedChangesWithTime)
{
    std::set<uint32_t> seeds;
    for (int i = 0; i < 5; ++i)
    {
        seeds.insert(VXUUID::makeRandomSeed());
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    EXPECT_GE(seeds.size(), 4u);
}

TEST(VXUUIDTest, NodeIdIsAStableAdapterAddress)
{
    uint8_t first[6];
    uint8_t second[6];
    const bool found = VXUUID::getNodeID(first);
    EXPECT_EQ(VXUUID::getNodeID(second), found);
    EXPECT_EQ(std::memcmp(first, second, 6), 0);
    const bool allZero = std::all_of(first, first + 6, [](uint8_t b) { return b == 0; });
    EXPECT_EQ(allZero, !found);
}
