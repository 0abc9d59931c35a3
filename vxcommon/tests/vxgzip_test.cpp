// Tests of gzip and gunzip of files, against the system's gzip program where it is installed.
#include "vxgzip.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace
{
std::string random_bytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
    {
        c = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}
} // namespace

TEST(VXGzipTest, RoundTripRestoresEveryByte)
{
    struct Case
    {
        const char* label;
        std::string contents;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "inventory line 1\ninventory line 2\n"},
        {"one block", random_bytes(0x8000, 1)},
        {"several blocks", random_bytes(3 * 0x8000 + 17, 2)},
        {"compressible", std::string(200000, 'a')},
    };
    vxtest::TempDir dir;
    for (const Case& c : cases)
    {
        const std::string plain = dir.file("plain");
        const std::string packed = dir.file("packed.gz");
        const std::string back = dir.file("back");
        ASSERT_TRUE(vxtest::writeFile(plain, c.contents));
        ASSERT_TRUE(gzip_file(plain, packed)) << c.label;
        EXPECT_TRUE(gunzip_file(packed, back)) << c.label;
        EXPECT_EQ(vxtest::readFile(back), c.contents) << c.label;
        EXPECT_FALSE(std::filesystem::exists(packed + ".t")) << c.label;
        EXPECT_FALSE(std::filesystem::exists(back + ".t")) << c.label;
    }
}

TEST(VXGzipTest, InteroperatesWithGzipProgram)
{
    if (!vxtest::haveProgram("gzip"))
    {
        GTEST_SKIP() << "gzip program not installed";
    }
    vxtest::TempDir dir;
    const std::string contents = random_bytes(100000, 3) + std::string(50000, 'z');
    const std::string plain = dir.file("plain");
    ASSERT_TRUE(vxtest::writeFile(plain, contents));

    const std::string ours = dir.file("ours.gz");
    ASSERT_TRUE(gzip_file(plain, ours));
    int status = -1;
    EXPECT_EQ(vxtest::runCommand("gzip -dc " + quoted(ours), &status), contents);
    EXPECT_EQ(status, 0);

    const std::string theirs = dir.file("theirs.gz");
    vxtest::runCommand("gzip -c " + quoted(plain) + " > " + quoted(theirs), &status);
    ASSERT_EQ(status, 0);
    const std::string back = dir.file("back");
    EXPECT_TRUE(gunzip_file(theirs, back));
    EXPECT_EQ(vxtest::readFile(back), contents);
}

TEST(VXGzipTest, ReadsConcatenatedMembersAndPlainData)
{
    vxtest::TempDir dir;
    const std::string first = dir.file("first");
    const std::string second = dir.file("second");
    ASSERT_TRUE(vxtest::writeFile(first, "alpha "));
    ASSERT_TRUE(vxtest::writeFile(second, "beta"));
    ASSERT_TRUE(gzip_file(first, first + ".gz"));
    ASSERT_TRUE(gzip_file(second, second + ".gz"));
    const std::string joined = dir.file("joined.gz");
    ASSERT_TRUE(vxtest::writeFile(joined, vxtest::readFile(first + ".gz") + vxtest::readFile(second + ".gz")));
    const std::string out = dir.file("out");
    EXPECT_TRUE(gunzip_file(joined, out));
    EXPECT_EQ(vxtest::readFile(out), "alpha beta");

    // Data that is not gzip passes through unchanged.
    const std::string plain = dir.file("plain");
    ASSERT_TRUE(vxtest::writeFile(plain, "not compressed at all"));
    EXPECT_TRUE(gunzip_file(plain, out));
    EXPECT_EQ(vxtest::readFile(out), "not compressed at all");
}

TEST(VXGzipTest, CompressesInPlaceAndOverwritesStaleTemporary)
{
    vxtest::TempDir dir;
    const std::string file = dir.file("cache.inv");
    const std::string contents = random_bytes(70000, 4);
    ASSERT_TRUE(vxtest::writeFile(file, contents));
    ASSERT_TRUE(vxtest::writeFile(file + ".t", "left over from a crash, longer than nothing"));

    ASSERT_TRUE(gzip_file(file, file));
    EXPECT_NE(vxtest::readFile(file), contents);
    EXPECT_FALSE(std::filesystem::exists(file + ".t"));

    ASSERT_TRUE(vxtest::writeFile(file + ".t", "stale again"));
    ASSERT_TRUE(gunzip_file(file, file));
    EXPECT_EQ(vxtest::readFile(file), contents);
    EXPECT_FALSE(std::filesystem::exists(file + ".t"));
}

TEST(VXGzipTest, WorksOnNonAsciiPaths)
{
    vxtest::TempDir dir;
    const std::string plain = dir.file("r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    const std::string packed = dir.file("\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2.gz");
    ASSERT_TRUE(vxtest::writeFile(plain, "unicode names"));
    ASSERT_TRUE(gzip_file(plain, packed));
    ASSERT_TRUE(gunzip_file(packed, plain + ".out"));
    EXPECT_EQ(vxtest::readFile(plain + ".out"), "unicode names");
}

TEST(VXGzipTest, FailureKeepsDestinationAndLeavesNoTemporary)
{
    vxtest::TempDir dir;
    const std::string good = dir.file("good.gz");
    {
        const std::string plain = dir.file("good");
        ASSERT_TRUE(vxtest::writeFile(plain, random_bytes(100000, 5)));
        ASSERT_TRUE(gzip_file(plain, good));
    }
    const std::string packed = vxtest::readFile(good);
    const std::string truncated = dir.file("truncated.gz");
    ASSERT_TRUE(vxtest::writeFile(truncated, packed.substr(0, packed.size() / 2)));
    std::string damagedBytes = packed;
    for (size_t i = 20; i < 60; ++i)
    {
        damagedBytes[i] = static_cast<char>(damagedBytes[i] ^ 0x5A);
    }
    const std::string damaged = dir.file("damaged.gz");
    ASSERT_TRUE(vxtest::writeFile(damaged, damagedBytes));
    const std::string badTrailer = dir.file("badtrailer.gz");
    std::string badTrailerBytes = packed;
    badTrailerBytes[badTrailerBytes.size() - 6] ^= 0x01; // stored CRC no longer matches
    ASSERT_TRUE(vxtest::writeFile(badTrailer, badTrailerBytes));
    const std::string subdir = dir.file("subdir");
    std::filesystem::create_directory(subdir);
    const std::string busyTarget = dir.file("busy");
    std::filesystem::create_directories(std::filesystem::path(busyTarget) / "inside");

    struct Case
    {
        const char* label;
        bool (*operation)(const std::string&, const std::string&);
        std::string source;
        std::string destination;
    };
    const std::string dst = dir.file("dst");
    const Case cases[] = {
        {"gzip missing source", gzip_file, dir.file("missing"), dst},
        {"gzip source is a folder", gzip_file, subdir, dst},
        {"gzip destination folder missing", gzip_file, good, dir.file("nowhere/dst")},
        {"gzip destination is a folder", gzip_file, good, busyTarget},
        {"gunzip missing source", gunzip_file, dir.file("missing"), dst},
        {"gunzip truncated", gunzip_file, truncated, dst},
        {"gunzip damaged", gunzip_file, damaged, dst},
        {"gunzip bad check value", gunzip_file, badTrailer, dst},
        {"gunzip source is a folder", gunzip_file, subdir, dst},
        {"gunzip destination folder missing", gunzip_file, good, dir.file("nowhere/dst")},
        {"gunzip destination is a folder", gunzip_file, good, busyTarget},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(vxtest::writeFile(dst, "previous contents"));
        EXPECT_FALSE(c.operation(c.source, c.destination)) << c.label;
        EXPECT_TRUE(vxtest::readFile(dst) == "previous contents") << c.label;
        EXPECT_FALSE(std::filesystem::exists(c.destination + ".t")) << c.label;
    }
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(busyTarget) / "inside"));
}
