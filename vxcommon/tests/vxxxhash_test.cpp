// Tests of the XXH3 digests against the xxhsum tool run at test time.
#include "vxxxhash.h"

#include "vxdigest_testinput.h"
#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
std::string hex64(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The first run of exactly `digits` hexadecimal characters in a tool's output line.
std::string hexRun(const std::string& line, size_t digits)
{
    size_t start = 0;
    while (start < line.size())
    {
        size_t end = start;
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end])))
        {
            ++end;
        }
        if (end - start == digits)
        {
            return line.substr(start, digits);
        }
        start = end + 1;
    }
    return std::string();
}
} // namespace

TEST(VXXXHashTest, EmptyInputValues)
{
    WRXXH64 h64;
    h64.finalize();
    EXPECT_EQ(h64.digest(), 0x2d06800538d394c2ull);
    EXPECT_EQ(WRXXH64::digest(nullptr, 0), 0x2d06800538d394c2ull);

    WRXXH128 h128;
    const uint8_t expected[16] = {0x7f, 0x49, 0x8d, 0x46, 0x24, 0xc3, 0x01, 0x60,
                                  0xd8, 0x98, 0x47, 0x01, 0xd3, 0x06, 0xaa, 0x99};
    EXPECT_EQ(std::memcmp(h128.digest().mData, expected, 16), 0);
    EXPECT_EQ(std::memcmp(WRXXH128::digest(nullptr, 0).mData, expected, 16), 0);
}

// One-shot and streamed values against the xxhsum tool over the same files.

TEST(VXXXHashTest, MatchesXxhsum)
{
    if (!vxtest::haveProgram("xxhsum"))
    {
        GTEST_SKIP() << "xxhsum not available";
    }
    vxtest::TempDir dir;
    for (size_t length : VX_DIGEST_TEST_LENGTHS)
    {
        const std::string bytes = vx_digest_test_bytes(length, 11);
        const std::string file = dir.file("in" + std::to_string(length));
        ASSERT_TRUE(vxtest::writeFile(file, bytes));
        int status = -1;
        const std::string expected64 = hexRun(vxtest::runCommand("xxhsum -H3 " + file + " 2>/dev/null", &status), 16);
        ASSERT_EQ(status, 0);
        const std::string expected128 = hexRun(vxtest::runCommand("xxhsum -H2 " + file + " 2>/dev/null", &status), 32);
        ASSERT_EQ(status, 0);

        EXPECT_EQ(hex64(WRXXH64::digest(bytes)), expected64) << length;

        WRXXH64 streamed;
        WRXXH128 streamed128;
        for (size_t pos = 0; pos < bytes.size(); pos += 37)
        {
            streamed.update(bytes.data() + pos, std::min<size_t>(37, bytes.size() - pos));
            streamed128.update(bytes.substr(pos, 37));
        }
        streamed.finalize();
        EXPECT_EQ(hex64(streamed.digest()), expected64) << length;

        // The tool prints high then low half, most significant first; the identifier holds them low first.
        const VXUUID id = WRXXH128::digest(bytes.data(), bytes.size());
        uint64_t low = 0;
        uint64_t high = 0;
        for (int i = 7; i >= 0; --i)
        {
            low = (low << 8) | id.mData[i];
            high = (high << 8) | id.mData[8 + i];
        }
        EXPECT_EQ(hex64(high) + hex64(low), expected128) << length;
        EXPECT_EQ(streamed128.digest(), id) << length;
        VXUUID filled;
        WRXXH128::digest(filled, bytes);
        EXPECT_EQ(filled, id);
    }
}

TEST(VXXXHashTest, DigestBeforeFinalizeDoesNotEndIt)
{
    WRXXH64 h;
    h.update(std::string("ab"));
    EXPECT_EQ(h.digest(), WRXXH64::digest(std::string("ab")));
    h.update(std::string("c"));
    h.finalize();
    EXPECT_EQ(h.digest(), WRXXH64::digest(std::string("abc")));

    WRXXH128 h128;
    h128.update(std::string("ab"));
    EXPECT_EQ(h128.digest(), WRXXH128::digest("ab", 2));
    h128.update("c", 1);
    EXPECT_EQ(h128.digest(), WRXXH128::digest("abc", 3));
}

TEST(VXXXHashTest, FinalizedDigestWarnsAndKeepsValue)
{
    WRXXH64 h;
    h.update(std::string("abc"));
    h.finalize();
    vxtest::LogCapture log;
    h.finalize();
    h.update(std::string("more"));
    EXPECT_EQ(h.digest(), WRXXH64::digest(std::string("abc")));
    EXPECT_TRUE(log.contains("Already finalized !")) << log.text();
    EXPECT_TRUE(log.contains("Cannot update a finalized digest !")) << log.text();
}
