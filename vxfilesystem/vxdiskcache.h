// The asset disk cache: one file per asset id in 16 sub-folders, seeded with static assets, measured,
// purged of its least recently used files above a high-water mark, and its purge thread.
#pragma once

#include "vxassettype.h"
#include "vxsingleton.h"
#include "vxthread.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

class VXUUID;

// Files of the cache are regular files whose names hold the prefix "kw_cache". An entry is only ever
// published by renaming a complete temporary file onto its name (see VXFileSystem), so a crash leaves at
// worst a stale temporary file, which clearCache removes and purge removes once it is an hour old.
class VXDiskCache : public VXParamSingleton<VXDiskCache>
{
    VX_SINGLETON(VXDiskCache);

protected:
    // Percents are clamped: high water to 0..100, low water to 0..high water. Makes the folder and its
    // sub-folders "0" to "f", then seeds the static assets.
    VXDiskCache(const std::string& cache_dir, uint64_t max_size_bytes, bool enable_cache_debug_info,
                float highwater_percent = 95.0f, float lowwater_percent = 70.0f);

public:
    ~VXDiskCache() override;

    // <cache folder>/<first hex digit of the id>/kw_cache_<id>_0.asset, whatever the type.
    static std::string getCacheFilePath(const VXUUID& id, VXAssetType::EType at);
    // The cache folder (empty before the cache was built).
    static const std::string& getCacheDirName();
    static const char* getCacheFilePrefix() { return CACHE_FILE_PREFIX; }
    // Whether a file name belongs to the cache, and whether it is an unfinished write.
    static bool isCacheFileName(const std::string& filename);
    static bool isTempFileName(const std::string& filename);

    void prepopulateCacheWithStatic();
    // Bytes of cache files below dir; a measurement younger than 120 s is reused unless forced.
    uint64_t dirFileSize(const std::string& dir, bool force = false);
    // Deletes the oldest files down to the low-water mark once the total reaches the high-water mark.
    // Purges on different threads run one after the other.
    void purge();
    void clearCache();
    void removeOldVFSFiles();
    // "Max size 2048.0 MB (25.0% used)".
    std::string getCacheInfo();

    uint64_t getMaxSizeBytes() const { return mMaxSizeBytes; }
    float getHighWaterPercent() const { return mHighWaterPercent; }
    float getLowWaterPercent() const { return mLowWaterPercent; }
    const std::vector<std::string>& getSkipList() const { return mSkipList; }

    // Unfinished writes older than this are left-overs of a crash.
    static constexpr std::chrono::hours STALE_TEMP_AGE{1};

private:
    static constexpr const char* CACHE_FILE_PREFIX = "kw_cache";

    // 100-nanosecond units since 1970.
    static int64_t systemTimeNow();

    uint64_t mCachedSize = 0;
    int64_t mLastSizeTime = 0;
    uint64_t mMaxSizeBytes;
    float mHighWaterPercent;
    float mLowWaterPercent;
    bool mDebugInfo;
    std::vector<std::string> mSkipList;
    std::unordered_set<std::string> mSkipSet;

    std::mutex mSizeMutex;
    std::mutex mPurgeMutex;
};

// Purges the disk cache once a period while the application runs; ends when the application stops running
// or the thread is shut down.
class VXPurgeDiskCacheThread : public VXThread
{
public:
    // No cache given: the disk cache singleton, looked up at each purge.
    explicit VXPurgeDiskCacheThread(VXDiskCache* cache = nullptr,
                                    std::chrono::steady_clock::duration period = std::chrono::seconds(60));

protected:
    void run() override;

private:
    VXDiskCache* mCache;
    std::chrono::steady_clock::duration mPeriod;
};
