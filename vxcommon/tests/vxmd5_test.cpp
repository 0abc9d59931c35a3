// Tests of the MD5 digest against RFC 1321 vectors and Python's hashlib run at test time.
#include "vxmd5.h"

#include "vxdigest_testinput.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

namespace
{
std::string md5Hex(const std::string& bytes)
{
    VXMD5 md5;
    md5.update(bytes);
    md5.finalize();
    char hex[33];
    md5.hex_digest(hex);
    return hex;
}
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
    for (size_t length : VX_DIGEST_TEST_LENGTHS)
    {
        const std::string file = dir.file("in" + std::to_string(length));
        ASSERT_TRUE(vxtest::writeFile(file, vx_digest_test_bytes(length)));
        script << "print(hashlib.md5(open('" << file << "','rb').read()).hexdigest())\n";
    }
    ASSERT_TRUE(vxtest::writeFile(dir.file("md5.py"), script.str()));
    int status = -1;
    std::istringstream out(vxtest::runCommand("python3 " + dir.file("md5.py"), &status));
    ASSERT_EQ(status, 0);
    for (size_t length : VX_DIGEST_TEST_LENGTHS)
    {
        std::string expected;
        std::getline(out, expected);
        EXPECT_EQ(md5Hex(vx_digest_test_bytes(length)), expected) << length;
    }
}

TEST(VXMD5Test, PiecewiseFeedingMatchesOneCall)
{
    const std::string bytes = vx_digest_test_bytes(3000, 3);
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
