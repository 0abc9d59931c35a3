// Asset disk cache: file names, folder layout, static seeding, measuring, purging to the water marks,
// clearing, leftovers of the old format, the summary text and the purge thread.
#include "vxdiskcache.h"

#include "vxapp.h"
#include "vxdiskcachetestutil.h"
#include "vxlogcapture.h"
#include "vxstring.h"
#include "vxuuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
class VXDiskCacheTest : public ::testing::Test, public CacheFixtureBase
{
protected:
    // A cache entry of the given size and age; returns its path.
    std::string addEntry(const std::string& idText, size_t size, std::chrono::seconds entryAge)
    {
        const std::string path = VXDiskCache::getCacheFilePath(VXUUID(idText), VXAssetType::AT_TEXTURE);
        EXPECT_TRUE(vxtest::writeFile(path, std::string(size, 'x')));
        age(path, entryAge);
        return path;
    }

    // Ten 100-byte entries, the first the oldest.
    std::vector<std::string> addTenEntries()
    {
        std::vector<std::string> paths;
        for (int i = 0; i < 10; ++i)
        {
            paths.push_back(
                addEntry(vx_format("%08x-0000-0000-0000-000000000000", i), 100, std::chrono::seconds(1000 - i)));
        }
        return paths;
    }

    void addStatic(const std::string& name, const std::string& contents)
    {
        fs::create_directories(mTmp.path() / "ro" / "app_settings" / "static_assets");
        ASSERT_TRUE(vxtest::writeFile(mTmp.path() / "ro" / "app_settings" / "static_assets" / name, contents));
    }
};

const char* const ID_A = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
} // namespace

TEST_F(VXDiskCacheTest, FileNameComesFromTheIdAloneInItsHexSubfolder)
{
    auto cache = makeCache();
    const std::string expected = cacheDir() + "/0/kw_cache_" + ID_A + "_0.asset";
    EXPECT_EQ(VXDiskCache::getCacheFilePath(VXUUID(ID_A), VXAssetType::AT_TEXTURE), expected);
    EXPECT_EQ(VXDiskCache::getCacheFilePath(VXUUID(ID_A), VXAssetType::AT_SOUND), expected);
    for (char c : std::string("0123456789abcdef"))
    {
        EXPECT_TRUE(fs::is_directory(fs::path(cacheDir()) / std::string(1, c))) << c;
    }
}

TEST_F(VXDiskCacheTest, WaterMarksAreClamped)
{
    struct Case
    {
        float high;
        float low;
        float expectedHigh;
        float expectedLow;
    };
    const Case cases[] = {{150, 50, 100, 50}, {80, 90, 80, 80}, {-5, -1, 0, 0}, {95, 70, 95, 70}};
    for (const Case& c : cases)
    {
        auto cache = makeCache(1000, false, c.high, c.low);
        EXPECT_EQ(cache->getHighWaterPercent(), c.expectedHigh) << c.high;
        EXPECT_EQ(cache->getLowWaterPercent(), c.expectedLow) << c.low;
    }
}

TEST_F(VXDiskCacheTest, StaticAssetsSeedTheCacheAndTheSkipList)
{
    addStatic(std::string(ID_A) + ".j2c", "static");
    addStatic("not-an-id.txt", "first");
    addStatic("also-not.txt", "second");
    // An entry already present is kept as it is.
    const std::string other = "11111111-2222-3333-4444-555555555555";
    const std::string otherPath = VXDiskCache::getCacheFilePath(VXUUID(other), VXAssetType::AT_NONE);
    fs::create_directories(fs::path(otherPath).parent_path());
    ASSERT_TRUE(vxtest::writeFile(otherPath, "cached"));
    addStatic(other + ".j2c", "static");

    vxtest::LogCapture log;
    auto cache = makeCache(1000, true);
    EXPECT_EQ(vxtest::readFile(VXDiskCache::getCacheFilePath(VXUUID(ID_A), VXAssetType::AT_NONE)), "static");
    EXPECT_EQ(vxtest::readFile(otherPath), "cached");
    // Names that are no ids go to the null id's file: only the first one gets there.
    const std::string nullPath = VXDiskCache::getCacheFilePath(VXUUID(), VXAssetType::AT_NONE);
    const std::string nullContents = vxtest::readFile(nullPath);
    EXPECT_TRUE(nullContents == "first" || nullContents == "second") << nullContents;
    const std::vector<std::string>& skip = cache->getSkipList();
    EXPECT_EQ(skip.size(), 4u);
    for (const std::string& base : {std::string(ID_A), other, std::string("not-an-id"), std::string("also-not")})
    {
        EXPECT_NE(std::find(skip.begin(), skip.end(), base), skip.end()) << base;
    }
    EXPECT_TRUE(log.contains("Adding " + std::string(ID_A) + " to skip list"));
    EXPECT_TRUE(log.contains("Copying static asset "));
    // No temporary copies are left behind.
    for (const auto& entry : fs::recursive_directory_iterator(cacheDir()))
    {
        EXPECT_FALSE(VXDiskCache::isTempFileName(entry.path().filename().string())) << entry.path();
    }
}

TEST_F(VXDiskCacheTest, MeasurementIsReusedForTwoMinutesUnlessForced)
{
    auto cache = makeCache();
    addEntry(ID_A, 300, 0s);
    // Files without the prefix are no cache files.
    ASSERT_TRUE(vxtest::writeFile(fs::path(cacheDir()) / "0" / "other.bin", std::string(1000, 'y')));
    EXPECT_EQ(cache->dirFileSize(cacheDir(), true), 300u);
    addEntry("1f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", 200, 0s);
    EXPECT_EQ(cache->dirFileSize(cacheDir()), 300u);
    EXPECT_EQ(cache->dirFileSize(cacheDir(), true), 500u);
    EXPECT_EQ(cache->dirFileSize(cacheDir() + "/missing", true), 0u);
}

TEST_F(VXDiskCacheTest, PurgeBelowHighWaterLeavesEverything)
{
    auto cache = makeCache(1001, false, 100.0f, 50.0f);
    const std::vector<std::string> paths = addTenEntries();
    const uint64_t before = cache->dirFileSize(cacheDir(), true);
    vxtest::LogCapture log;
    cache->purge();
    for (const std::string& path : paths)
    {
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(log.contains("Total dir size after purge"));
    EXPECT_EQ(cache->dirFileSize(cacheDir()), before);
}

TEST_F(VXDiskCacheTest, PurgeDeletesTheOldestDownToLowWater)
{
    // 1000 bytes against a threshold of exactly 1000: a total at the threshold purges.
    auto cache = makeCache(1000, true, 100.0f, 50.0f);
    const std::vector<std::string> paths = addTenEntries();
    vxtest::LogCapture log;
    cache->purge();
    for (size_t i = 0; i < paths.size(); ++i)
    {
        EXPECT_EQ(fs::exists(paths[i]), i >= 5) << i;
    }
    EXPECT_TRUE(log.contains("Purging cache to a maximum of 500 bytes"));
    EXPECT_TRUE(log.contains("Total dir size after purge is 500"));
    EXPECT_TRUE(log.contains("Deleted: 5 Skipped: 0 Kept: 5 Failed: 0 Missing: 0"));
    EXPECT_TRUE(log.contains("Total of 500 bytes removed."));
    EXPECT_TRUE(log.contains("DELETE  "));
    EXPECT_TRUE(log.contains("KEEP  "));
    EXPECT_TRUE(log.contains(" (500/1000)"));
    // The purge's result is the new measurement.
    ASSERT_TRUE(vxtest::writeFile(fs::path(cacheDir()) / "1" / "kw_cache_extra", "zz"));
    EXPECT_EQ(cache->dirFileSize(cacheDir()), 500u);
}

TEST_F(VXDiskCacheTest, ZeroLimitRemovesEveryUnprotectedFile)
{
    addStatic(std::string(ID_A) + ".j2c", "static!");
    auto cache = makeCache(0, false, 90.0f, 50.0f);
    const std::vector<std::string> paths = addTenEntries();
    cache->purge();
    for (const std::string& path : paths)
    {
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_TRUE(fs::exists(VXDiskCache::getCacheFilePath(VXUUID(ID_A), VXAssetType::AT_NONE)));
    EXPECT_EQ(cache->getCacheInfo(), "Max size 0.0 MB (100.0% used)");
}

TEST_F(VXDiskCacheTest, ProtectedFilesAreRefreshedNotDeleted)
{
    addStatic(std::string(ID_A) + ".j2c", std::string(600, 's'));
    auto cache = makeCache(1000, false, 50.0f, 10.0f);
    const std::string staticPath = VXDiskCache::getCacheFilePath(VXUUID(ID_A), VXAssetType::AT_NONE);
    age(staticPath, 5000s);
    vxtest::LogCapture log;
    VXError::setTagLevel("VXDiskCache", VXError::LEVEL_DEBUG);
    cache->purge();
    VXError::setTagLevel("VXDiskCache", VXError::LEVEL_INFO);
    EXPECT_TRUE(fs::exists(staticPath));
    EXPECT_LT(std::chrono::file_clock::now() - fs::last_write_time(staticPath), 60s);
    EXPECT_TRUE(log.contains("Deleted: 0 Skipped: 1 Kept: 0 Failed: 0 Missing: 0")) << log.text();
    EXPECT_TRUE(log.contains("Purge target not reached; protected or unavailable files remain."));
}

TEST_F(VXDiskCacheTest, StaleUnfinishedWritesArePurgedFreshOnesKept)
{
    auto cache = makeCache(1000000, false, 90.0f, 50.0f);
    const std::string entry = addEntry(ID_A, 10, 0s);
    const std::string stale = entry + ".1.1.tmp";
    const std::string fresh = entry + ".1.2.tmp";
    ASSERT_TRUE(vxtest::writeFile(stale, "half"));
    ASSERT_TRUE(vxtest::writeFile(fresh, "busy"));
    age(stale, 2h);
    cache->purge();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(entry));
}

TEST_F(VXDiskCacheTest, QuittingStopsAPurgeWithoutASummary)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto cache = makeCache(0, false, 90.0f, 50.0f);
    const std::vector<std::string> paths = addTenEntries();
    // In a child process, so that the application status of this one stays "running".
    EXPECT_EXIT(
        {
            vxtest::LogCapture log;
            VXApp::setStatus(VXApp::STATUS_QUITTING);
            cache->purge();
            bool allThere = true;
            for (const std::string& path : paths)
            {
                allThere = allThere && fs::exists(path);
            }
            std::exit(allThere && !log.contains("Total dir size after purge") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(VXDiskCacheTest, ClearingRemovesCacheFilesAndSeedsAgain)
{
    addStatic(std::string(ID_A) + ".j2c", "static");
    auto cache = makeCache();
    const std::vector<std::string> paths = addTenEntries();
    const std::string foreign = (fs::path(cacheDir()) / "2" / "notes.txt").string();
    ASSERT_TRUE(vxtest::writeFile(foreign, "mine"));
    vxtest::LogCapture log;
    cache->clearCache();
    for (const std::string& path : paths)
    {
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_EQ(vxtest::readFile(VXDiskCache::getCacheFilePath(VXUUID(ID_A), VXAssetType::AT_NONE)), "static");
    EXPECT_TRUE(log.contains("clearing cache " + cacheDir()));
    EXPECT_TRUE(log.contains("Cleared cache " + cacheDir()));
}

TEST_F(VXDiskCacheTest, OldFormatLeftoversGoOnlyFromTheTopFolder)
{
    auto cache = makeCache();
    const fs::path top = mTmp.path() / "cachetop";
    for (const char* name : {"inv.vxsd.gz", "data.db2.x.1", "keep.txt"})
    {
        ASSERT_TRUE(vxtest::writeFile(top / name, "x"));
    }
    fs::create_directories(top / "sub");
    ASSERT_TRUE(vxtest::writeFile(top / "sub" / "inv.vxsd", "x"));
    cache->removeOldVFSFiles();
    EXPECT_FALSE(fs::exists(top / "inv.vxsd.gz"));
    EXPECT_FALSE(fs::exists(top / "data.db2.x.1"));
    EXPECT_TRUE(fs::exists(top / "keep.txt"));
    EXPECT_TRUE(fs::exists(top / "sub" / "inv.vxsd"));
}

TEST_F(VXDiskCacheTest, SummaryGivesLimitAndUse)
{
    auto cache = makeCache(2147483648ull);
    // A sparse file: its size counts without taking the room.
    const std::string path = VXDiskCache::getCacheFilePath(VXUUID(ID_A), VXAssetType::AT_NONE);
    ASSERT_TRUE(vxtest::writeFile(path, ""));
    fs::resize_file(path, 536870912ull);
    cache->dirFileSize(cacheDir(), true);
    EXPECT_EQ(cache->getCacheInfo(), "Max size 2048.0 MB (25.0% used)");
}

TEST_F(VXDiskCacheTest, PurgeThreadPurgesEachPeriodAndEndsOnShutdown)
{
    auto cache = makeCache(0, false, 90.0f, 50.0f);
    VXPurgeDiskCacheThread thread(cache.get(), 20ms);
    EXPECT_EQ(thread.getName(), "PurgeDiskCacheThread");
    thread.start();
    const std::string path = addEntry(ID_A, 10, 0s);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (fs::exists(path) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(fs::exists(path));
    thread.shutdown();
    EXPECT_TRUE(thread.isStopped());
}
