// Tests of the MD5, XXH3 and CRC-32 digests against independent tools run at test time.
#include "vxcrc.h"
#include "vxmd5.h"
#include "vxxxhash.h"

#include "vxtestutil.h"
#include "vxvalue_logcapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

namespace
{
// Deterministic test bytes of any length, covering every byte value.
std::string patternBytes(size_t length, unsigned seed = 7)
{
    std::string out(length, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i)
    {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

std::string md5Hex(const std::string& bytes)
{
    VXMD5 md5;
    md5.update(bytes);
    md5.finalize();
    char hex[33];
    md5.hex_digest(hex);
    return hex;
}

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

const size_t LENGTHS[] = {0, 1, 3, 55, 56, 57, 63, 64, 65, 127, 128, 129, 240, 241, 1000, 4097};
} // namespace

TEST(VXMD5Test, KnownVectors)
{
    struct Case
    {
        const char* text;
        const char* hex;
    };
    // RFC 1321 appendix A.5.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
    {
        VXMD5 md5(reinterpret_cast<const unsigned char*>(c.text));
        char hex[33];
        md5.hex_digest(hex);
        EXPECT_STREQ(hex, c.hex) << c.text;
    }
}

// Lengths around the padding switch (55/56/63/64/65) against Python's hashlib.
TEST(VXMD5Test, MatchesPythonHashlib)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    vxtest::TempDir dir;
    std::ostringstream script;
    script << "import hashlib\n";
    for (size_t length : LENGTHS)
    {
        const std::string file = dir.file("in" + std::to_string(length));
        ASSERT_TRUE(vxtest::writeFile(file, patternBytes(length)));
        script << "print(hashlib.md5(open('" << file << "','rb').read()).hexdigest())\n";
    }
    ASSERT_TRUE(vxtest::writeFile(dir.file("md5.py"), script.str()));
    int status = -1;
    std::istringstream out(vxtest::runCommand("python3 " + dir.file("md5.py"), &status));
    ASSERT_EQ(status, 0);
    for (size_t length : LENGTHS)
    {
        std::string expected;
        std::getline(out, expected);
        EXPECT_EQ(md5Hex(patternBytes(length)), expected) << length;
    }
}

TEST(VXMD5Test, PiecewiseFeedingMatchesOneCall)
{
    const std::string bytes = patternBytes(3000, 3);
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round)
    {
        VXMD5 md5;
        size_t pos = 0;
        while (pos < bytes.size())
        {
            const size_t piece = std::min<size_t>(random() % 150 + 1, bytes.size() - pos);
            md5.update(reinterpret_cast<const unsigned char*>(bytes.data() + pos), piece);
            pos += piece;
        }
        md5.finalize();
        char hex[33];
        md5.hex_digest(hex);
        EXPECT_EQ(hex, md5Hex(bytes));
    }
    VXMD5 letters;
    for (const char* letter : {"a", "b", "c"})
    {
        letters.update(std::string(letter));
    }
    letters.finalize();
    unsigned char raw[16];
    letters.raw_digest(raw);
    EXPECT_EQ(raw[0], 0x90);
    EXPECT_EQ(raw[15], 0x72);
}

TEST(VXMD5Test, MisuseIsReportedAndIgnored)
{
    char hex[33] = "unchanged";
    unsigned char raw[16];
    std::memset(raw, 0xAA, sizeof(raw));

    testing::internal::CaptureStderr();
    VXMD5 open;
    open.hex_digest(hex);
    open.raw_digest(raw);
    open.update(nullptr, 5);
    open.update(std::string());
    open.update(std::string("abc"));
    open.finalize();
    open.finalize();
    open.update(std::string("more"));
    open.hex_digest(nullptr);
    const std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_NE(messages.find("VXMD5::hex_digest:  Can't get digest if you haven't finalized the digest!"),
              std::string::npos);
    EXPECT_NE(messages.find("VXMD5::raw_digest:  Can't get digest if you haven't finalized the digest!"),
              std::string::npos);
    EXPECT_NE(messages.find("VXMD5::update:  Invalid input!"), std::string::npos);
    EXPECT_NE(messages.find("VXMD5::finalize:  Already finalized this digest!"), std::string::npos);
    EXPECT_NE(messages.find("VXMD5::update:  Can't update a finalized digest!"), std::string::npos);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0xAA);

    // The digest is the one of "abc": the bad calls and the late update changed nothing.
    open.hex_digest(hex);
    EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");
}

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
    for (size_t length : LENGTHS)
    {
        const std::string bytes = patternBytes(length, 11);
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
    ValueLogCapture log;
    h.finalize();
    h.update(std::string("more"));
    EXPECT_EQ(h.digest(), WRXXH64::digest(std::string("abc")));
    EXPECT_TRUE(log.contains("Already finalized !")) << log.text();
    EXPECT_TRUE(log.contains("Cannot update a finalized digest !")) << log.text();
}

TEST(VXCRCTest, MatchesZlibCrc32)
{
    EXPECT_EQ(VXCRC().getCRC(), 0u);
    VXCRC digits;
    digits.update(reinterpret_cast<const unsigned char*>("123456789"), 9);
    EXPECT_EQ(digits.getCRC(), 0xCBF43926u);

    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    vxtest::TempDir dir;
    std::ostringstream script;
    script << "import zlib\n";
    for (size_t length : LENGTHS)
    {
        const std::string file = dir.file("in" + std::to_string(length));
        ASSERT_TRUE(vxtest::writeFile(file, patternBytes(length, 5)));
        script << "print(zlib.crc32(open('" << file << "','rb').read()))\n";
    }
    ASSERT_TRUE(vxtest::writeFile(dir.file("crc.py"), script.str()));
    int status = -1;
    std::istringstream out(vxtest::runCommand("python3 " + dir.file("crc.py"), &status));
    ASSERT_EQ(status, 0);
    for (size_t length : LENGTHS)
    {
        const std::string bytes = patternBytes(length, 5);
        const std::string file = dir.file("in" + std::to_string(length));
        std::string line;
        std::getline(out, line);
        const uint32_t expected = static_cast<uint32_t>(std::stoul(line));

        VXCRC whole;
        whole.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(whole.getCRC(), expected) << length;

        VXCRC split;
        for (size_t pos = 0; pos < bytes.size(); pos += 100)
        {
            split.update(reinterpret_cast<const unsigned char*>(bytes.data() + pos),
                         std::min<size_t>(100, bytes.size() - pos));
            (void)split.getCRC(); // reading in between does not disturb the accumulation
        }
        EXPECT_EQ(split.getCRC(), expected) << length;

        VXCRC fromFile;
        fromFile.update(file);
        EXPECT_EQ(fromFile.getCRC(), expected) << length;
    }
}

TEST(VXCRCTest, MissingOrEmptyFileChangesNothing)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.file("empty"), ""));
    VXCRC crc;
    crc.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    const uint32_t before = crc.getCRC();
    crc.update(dir.file("missing"));
    crc.update(dir.file("empty"));
    crc.update(dir.path().string()); // a folder
    crc.update(nullptr, 10);
    EXPECT_EQ(crc.getCRC(), before);
}
