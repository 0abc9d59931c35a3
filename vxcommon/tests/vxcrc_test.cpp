// Tests of CRC-32 against Python's zlib.crc32 run at test time.
#include "vxcrc.h"

#include "vxdigest_testinput.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <sstream>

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
    for (size_t length : VX_DIGEST_TEST_LENGTHS)
    {
        const std::string file = dir.file("in" + std::to_string(length));
        ASSERT_TRUE(vxtest::writeFile(file, vx_digest_test_bytes(length, 5)));
        script << "print(zlib.crc32(open('" << file << "','rb').read()))\n";
    }
    ASSERT_TRUE(vxtest::writeFile(dir.file("crc.py"), script.str()));
    int status = -1;
    std::istringstream out(vxtest::runCommand("python3 " + dir.file("crc.py"), &status));
    ASSERT_EQ(status, 0);
    for (size_t length : VX_DIGEST_TEST_LENGTHS)
    {
        const std::string bytes = vx_digest_test_bytes(length, 5);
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
