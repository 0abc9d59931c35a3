// Cache-file access: write modes, reads, seeking, existence, renaming, the access-time refresh, and the
// cache surviving a crash in mid-write and the loss of its folder.
#include "vxfilesystem.h"

#include "vxdiskcachetestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
const VXUUID ID_A("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
const VXUUID ID_B("a0000000-0000-0000-0000-00000000000b");

class VXFileSystemTest : public ::testing::Test, public CacheFixtureBase
{
protected:
    void SetUp() override { mCache = makeCache(1 << 30); }

    static bool put(const VXUUID& id, int32_t mode, const std::string& bytes)
    {
        VXFileSystem file(id, VXAssetType::AT_TEXTURE, mode);
        return file.write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    }
    static std::string contents(const VXUUID& id)
    {
        return vxtest::readFile(VXDiskCache::getCacheFilePath(id, VXAssetType::AT_TEXTURE));
    }
    // Names in the entry's folder other than finished entries.
    std::vector<std::string> tempFiles(const VXUUID& id) const
    {
        std::vector<std::string> names;
        const fs::path folder = fs::path(VXDiskCache::getCacheFilePath(id, VXAssetType::AT_NONE)).parent_path();
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (VXDiskCache::isTempFileName(entry.path().filename().string()))
            {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }

    std::unique_ptr<TestDiskCache> mCache;
};
} // namespace

TEST_F(VXFileSystemTest, WriteModeReplacesTheEntryAppendModeAddsToIt)
{
    VXFileSystem writer(ID_A, VXAssetType::AT_TEXTURE, VXFileSystem::WRITE);
    EXPECT_TRUE(writer.write(reinterpret_cast<const uint8_t*>("first"), 5));
    EXPECT_TRUE(writer.write(reinterpret_cast<const uint8_t*>("2nd"), 3));
    EXPECT_EQ(contents(ID_A), "2nd");
    EXPECT_EQ(writer.tell(), 3);

    VXFileSystem appender(ID_B, VXAssetType::AT_TEXTURE, VXFileSystem::APPEND);
    EXPECT_TRUE(appender.write(reinterpret_cast<const uint8_t*>("one"), 3));
    EXPECT_TRUE(appender.write(reinterpret_cast<const uint8_t*>("two"), 3));
    EXPECT_EQ(contents(ID_B), "onetwo");
    EXPECT_EQ(appender.tell(), appender.getSize());
    EXPECT_TRUE(tempFiles(ID_A).empty());
}

TEST_F(VXFileSystemTest, ReadWriteChangesInPlaceOrCreatesFromTheStart)
{
    EXPECT_TRUE(put(ID_A, VXFileSystem::READ_WRITE, "fresh"));
    EXPECT_EQ(contents(ID_A), "fresh");

    VXFileSystem file(ID_A, VXAssetType::AT_TEXTURE, VXFileSystem::READ_WRITE);
    ASSERT_TRUE(file.seek(1, 0));
    EXPECT_TRUE(file.write(reinterpret_cast<const uint8_t*>("XY"), 2));
    EXPECT_EQ(contents(ID_A), "fXYsh");
    EXPECT_EQ(file.tell(), 3);
    EXPECT_TRUE(tempFiles(ID_A).empty());
}

TEST_F(VXFileSystemTest, ReadsFollowThePosition)
{
    ASSERT_TRUE(put(ID_A, VXFileSystem::WRITE, "hello"));
    VXFileSystem file(ID_A, VXAssetType::AT_TEXTURE);
    uint8_t buffer[8] = {};
    EXPECT_TRUE(file.read(buffer, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "hel");
    EXPECT_EQ(file.getBytesRead(), 3);
    // A short read still succeeds.
    EXPECT_TRUE(file.read(buffer, 8));
    EXPECT_EQ(file.getBytesRead(), 2);
    EXPECT_TRUE(file.isAtEnd());
    EXPECT_FALSE(file.read(buffer, 8));
    EXPECT_EQ(file.getBytesRead(), 0);

    VXFileSystem missing(ID_B, VXAssetType::AT_TEXTURE);
    EXPECT_FALSE(missing.read(buffer, 8));
    EXPECT_EQ(missing.getSize(), 0);
}

TEST_F(VXFileSystemTest, SeekingOutsideTheFileIsClamped)
{
    ASSERT_TRUE(put(ID_A, VXFileSystem::WRITE, "12345"));
    struct Case
    {
        int32_t start;
        int32_t offset;
        int32_t origin;
        bool ok;
        int32_t position;
        const char* warning;
    };
    const Case cases[] = {
        {0, 10, 0, false, 5, "Attempt to seek past end of file"},
        {1, -3, -1, false, 0, "Attempt to seek past beginning of file"},
        {2, 0, -1, true, 2, nullptr},
        {0, 5, 0, true, 5, nullptr},
        {4, -1, -1, true, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        VXFileSystem file(ID_A, VXAssetType::AT_TEXTURE);
        ASSERT_TRUE(file.seek(c.start, 0));
        vxtest::LogCapture log;
        EXPECT_EQ(file.seek(c.offset, c.origin), c.ok) << c.start << " " << c.offset;
        EXPECT_EQ(file.tell(), c.position) << c.start << " " << c.offset;
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning));
        }
    }
}

TEST_F(VXFileSystemTest, ExistsNeedsAtLeastOneByte)
{
    EXPECT_FALSE(VXFileSystem::exists(ID_A, VXAssetType::AT_TEXTURE));
    ASSERT_TRUE(vxtest::writeFile(VXDiskCache::getCacheFilePath(ID_A, VXAssetType::AT_TEXTURE), ""));
    EXPECT_FALSE(VXFileSystem::exists(ID_A, VXAssetType::AT_TEXTURE));
    ASSERT_TRUE(put(ID_A, VXFileSystem::WRITE, "x"));
    EXPECT_TRUE(VXFileSystem::exists(ID_A, VXAssetType::AT_TEXTURE));
    // Types share the id's file.
    EXPECT_TRUE(VXFileSystem::exists(ID_A, VXAssetType::AT_SOUND));
}

TEST_F(VXFileSystemTest, RenameAndRemoveWorkOnTheCacheFile)
{
    ASSERT_TRUE(put(ID_A, VXFileSystem::WRITE, "moved"));
    VXFileSystem file(ID_A, VXAssetType::AT_TEXTURE, VXFileSystem::READ_WRITE);
    EXPECT_TRUE(file.rename(ID_B, VXAssetType::AT_SOUND));
    EXPECT_EQ(file.getID(), ID_B);
    EXPECT_EQ(contents(ID_B), "moved");
    EXPECT_FALSE(VXFileSystem::exists(ID_A, VXAssetType::AT_TEXTURE));
    // Only the type changes: same path, nothing happens.
    EXPECT_TRUE(VXFileSystem::renameFile(ID_B, VXAssetType::AT_SOUND, ID_B, VXAssetType::AT_TEXTURE));
    EXPECT_EQ(contents(ID_B), "moved");

    vxtest::LogCapture log;
    EXPECT_TRUE(VXFileSystem::renameFile(ID_A, VXAssetType::AT_TEXTURE, VXUUID(), VXAssetType::AT_TEXTURE));
    EXPECT_TRUE(
        log.contains("Failed to rename " + ID_A.asString() + " to 00000000-0000-0000-0000-000000000000 reason: "))
        << log.text();

    EXPECT_TRUE(file.remove());
    EXPECT_FALSE(VXFileSystem::exists(ID_B, VXAssetType::AT_TEXTURE));
    EXPECT_TRUE(VXFileSystem::removeFile(ID_B, VXAssetType::AT_TEXTURE, ENOENT));
}

TEST_F(VXFileSystemTest, OpeningForReadRefreshesFilesOlderThanAnHour)
{
    ASSERT_TRUE(put(ID_A, VXFileSystem::WRITE, "x"));
    const std::string path = VXDiskCache::getCacheFilePath(ID_A, VXAssetType::AT_TEXTURE);
    struct Case
    {
        std::chrono::minutes age;
        int32_t mode;
        bool refreshed;
    };
    const Case cases[] = {
        {59min, VXFileSystem::READ, false},
        {61min, VXFileSystem::READ, true},
        {61min, VXFileSystem::WRITE, false},
        {61min, VXFileSystem::READ_WRITE, false},
    };
    for (const Case& c : cases)
    {
        age(path, c.age);
        VXFileSystem file(ID_A, VXAssetType::AT_TEXTURE, c.mode);
        const auto fileAge = std::chrono::file_clock::now() - fs::last_write_time(path);
        EXPECT_EQ(fileAge < 1min, c.refreshed) << c.age.count() << " mode " << c.mode;
    }
}

TEST_F(VXFileSystemTest, CrashInMidWriteLeavesTheOldEntry)
{
    ASSERT_TRUE(put(ID_A, VXFileSystem::WRITE, "complete old entry"));
    constexpr size_t BIG = 256u << 20;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::vector<uint8_t> bytes(BIG, 0x5a);
        VXFileSystem file(ID_A, VXAssetType::AT_TEXTURE, VXFileSystem::WRITE);
        file.write(bytes.data(), static_cast<int32_t>(bytes.size()));
        ::_exit(0);
    }
    // Kill the writer once its data is on its way.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool started = false;
    while (!started && std::chrono::steady_clock::now() < deadline)
    {
        for (const std::string& temp : tempFiles(ID_A))
        {
            std::error_code ec;
            started = started || fs::file_size(temp, ec) > 0;
        }
        if (!started)
        {
            std::this_thread::sleep_for(100us);
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished before it could be killed";

    EXPECT_EQ(contents(ID_A), "complete old entry");
    VXFileSystem reader(ID_A, VXAssetType::AT_TEXTURE);
    EXPECT_EQ(reader.getSize(), 18);
    // The torn temporary file goes with the next purge once it is an hour old.
    const std::vector<std::string> temps = tempFiles(ID_A);
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_LT(fs::file_size(temps[0]), BIG);
    age(temps[0], 2h);
    mCache->purge();
    EXPECT_TRUE(tempFiles(ID_A).empty());
    EXPECT_EQ(contents(ID_A), "complete old entry");
}

TEST_F(VXFileSystemTest, CacheKeepsWorkingWhenItsFolderIsDeleted)
{
    ASSERT_TRUE(put(ID_A, VXFileSystem::WRITE, "before"));
    fs::remove_all(cacheDir());

    uint8_t buffer[16] = {};
    VXFileSystem lost(ID_A, VXAssetType::AT_TEXTURE);
    EXPECT_FALSE(lost.read(buffer, sizeof(buffer)));
    EXPECT_FALSE(VXFileSystem::exists(ID_A, VXAssetType::AT_TEXTURE));
    EXPECT_EQ(mCache->dirFileSize(cacheDir(), true), 0u);
    mCache->purge();

    const struct
    {
        const VXUUID& id;
        int32_t mode;
    } writes[] = {{ID_A, VXFileSystem::WRITE}, {ID_B, VXFileSystem::APPEND}};
    for (const auto& w : writes)
    {
        EXPECT_TRUE(put(w.id, w.mode, "after")) << w.mode;
        EXPECT_EQ(contents(w.id), "after");
        fs::remove_all(cacheDir());
    }
    EXPECT_TRUE(put(ID_A, VXFileSystem::READ_WRITE, "again"));
    VXFileSystem reader(ID_A, VXAssetType::AT_TEXTURE);
    ASSERT_TRUE(reader.read(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), reader.getBytesRead()), "again");
    EXPECT_EQ(mCache->dirFileSize(cacheDir(), true), 5u);
}

TEST_F(VXFileSystemTest, BadBuffersAreRefused)
{
    VXFileSystem file(ID_A, VXAssetType::AT_TEXTURE, VXFileSystem::WRITE);
    EXPECT_FALSE(file.write(nullptr, 4));
    EXPECT_FALSE(file.write(reinterpret_cast<const uint8_t*>("x"), -1));
    EXPECT_FALSE(file.read(nullptr, 4));
    EXPECT_FALSE(VXFileSystem::exists(ID_A, VXAssetType::AT_TEXTURE));
}
