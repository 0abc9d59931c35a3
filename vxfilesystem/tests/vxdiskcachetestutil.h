// Test helpers for the disk cache: a cache instance built outside the singleton, in a folder of its own.
#pragma once

#include "vxapp.h"
#include "vxdirtestutil.h"
#include "vxdiskcache.h"
#include "vxtestutil.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

// The singleton can be made once per process; tests build their own instances instead.
class TestDiskCache : public VXDiskCache
{
public:
    TestDiskCache(const std::string& dir, uint64_t maxBytes, bool debug, float high, float low)
        : VXDiskCache(dir, maxBytes, debug, high, low)
    {
        popInitializing(this);
    }
};

// A directory service and a cache folder inside a temporary folder; gDirService points at it meanwhile.
class CacheFixtureBase
{
public:
    CacheFixtureBase() : mService(&mDir)
    {
        // Purges stop as soon as the application is not running; a test program has no application.
        if (!VXApp::isRunning())
        {
            VXApp::setStatus(VXApp::STATUS_RUNNING);
        }
        mDir.mAppRODataDir = (mTmp.path() / "ro").string();
        mDir.mDefaultCacheDir = (mTmp.path() / "cachetop").string();
        std::filesystem::create_directories(mTmp.path() / "cachetop");
    }

    std::string cacheDir() const { return (mTmp.path() / "cachetop" / "assets").string(); }
    std::unique_ptr<TestDiskCache> makeCache(uint64_t maxBytes = 1000, bool debug = false, float high = 90.0f,
                                             float low = 50.0f)
    {
        return std::make_unique<TestDiskCache>(cacheDir(), maxBytes, debug, high, low);
    }

    // Sets a file's last-write time to the given age.
    static void age(const std::string& path, std::chrono::seconds age)
    {
        std::filesystem::last_write_time(path,
                                         std::chrono::file_clock::from_sys(std::chrono::system_clock::now() - age));
    }

protected:
    vxtest::TempDir mTmp;
    TestDir mDir;
    ScopedDirService mService;
};
