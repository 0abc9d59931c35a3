// Tests of base64 text, checked against the RFC 4648 vectors and Python's base64 module.
#include "vxbase64.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

namespace
{
std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}
} // namespace

TEST(VXBase64Test, EncodesAndDecodesTheStandardVectors)
{
    // RFC 4648 section 10.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases)
    {
        EXPECT_EQ(VXBase64::encode(bytesOf(plain)), encoded);
        EXPECT_EQ(VXBase64::decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(VXBase64Test, KeepsZeroBytesAndSkipsWhiteSpace)
{
    const std::vector<unsigned char> bytes = {0, 1, 0, 255, 0, 0, 7, 8, 9};
    const std::string text = VXBase64::encode(bytes);
    EXPECT_EQ(text.size(), 12u);
    std::string spaced;
    for (char c : text)
    {
        spaced += c;
        spaced += "\r\n ";
    }
    EXPECT_EQ(VXBase64::decode(spaced), bytes);
}

TEST(VXBase64Test, StopsAtTheFirstForeignCharacter)
{
    EXPECT_EQ(VXBase64::decode("Zm9v*YmFy"), bytesOf("foo"));
    EXPECT_TRUE(VXBase64::decode("*").empty());
}

TEST(VXBase64Test, MatchesPythonOnBinaryData)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not installed";
    }
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 300; ++i)
    {
        bytes.push_back(static_cast<unsigned char>((i * 37 + 11) & 0xff));
    }
    int status = 0;
    const std::string expected = vxtest::runCommand(
        "python3 -c \"import base64,sys; sys.stdout.write(base64.b64encode(bytes(((i*37+11)&255) for i in "
        "range(300))).decode())\"",
        &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(VXBase64::encode(bytes), expected);
    EXPECT_EQ(VXBase64::decode(expected), bytes);
}
