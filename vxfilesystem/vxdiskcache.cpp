// The asset disk cache: file naming, seeding, measuring, purging and clearing, and the purge thread.
#include "vxdiskcache.h"

#include "vxapp.h"
#include "vxdir.h"
#include "vxerror.h"
#include "vxfile.h"
#include "vxstring.h"
#include "vxuuid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string sCacheDir;

// 100-nanosecond units between 1601-01-01 and 1970-01-01: file times count from 1601.
constexpr int64_t FILE_TIME_EPOCH_OFFSET = 116444736000000000LL;
typedef std::chrono::duration<int64_t, std::ratio<1, 10000000>> hundred_ns;

int64_t toFileTime(fs::file_time_type time)
{
    const auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<hundred_ns>(sys.time_since_epoch()).count() + FILE_TIME_EPOCH_OFFSET;
}

std::string quoted(const std::string& path)
{
    std::string result = "\"";
    for (char c : path)
    {
        if (c == '"' || c == '\\')
        {
            result += '\\';
        }
        result += c;
    }
    return result + "\"";
}

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

enum PurgeAction
{
    ACTION_DELETE = 0,
    ACTION_STATIC = 2,
    ACTION_FAILED = 3,
    ACTION_MISSING = 4
};

const char* actionName(const std::map<std::string, PurgeAction>& actions, const std::string& path)
{
    const auto found = actions.find(path);
    if (found == actions.end())
    {
        return "KEEP";
    }
    switch (found->second)
    {
    case ACTION_DELETE:
        return "DELETE";
    case ACTION_STATIC:
        return "STATIC";
    case ACTION_FAILED:
        return "FAILED";
    case ACTION_MISSING:
        return "MISSING";
    }
    return "KEEP";
}

struct Candidate
{
    int64_t time;
    uint64_t size;
    std::string path;
};

// Calls fn(entry) for each cache file (a regular file, links are not followed) below dir; an error of the
// walk ends it. fn returns false to stop.
template <typename Function>
void forEachCacheFile(const std::string& dir, const Function& fn)
{
    if (!isFolder(dir))
    {
        return;
    }
    std::error_code ec;
    fs::recursive_directory_iterator iter(fs::path(dir), ec);
    for (; !ec && iter != fs::recursive_directory_iterator(); iter.increment(ec))
    {
        std::error_code statusError;
        if (!iter->is_regular_file(statusError) || iter->is_symlink(statusError) ||
            !VXDiskCache::isCacheFileName(iter->path().filename().string()))
        {
            continue;
        }
        if (!fn(*iter))
        {
            return;
        }
    }
}
} // namespace

VXDiskCache::VXDiskCache(const std::string& cache_dir, uint64_t max_size_bytes, bool enable_cache_debug_info,
                         float highwater_percent, float lowwater_percent)
    : mMaxSizeBytes(max_size_bytes), mDebugInfo(enable_cache_debug_info)
{
    mHighWaterPercent = highwater_percent < 0.0f ? 0.0f : std::min(100.0f, highwater_percent);
    mLowWaterPercent = lowwater_percent < 0.0f ? 0.0f : std::min(mHighWaterPercent, lowwater_percent);

    sCacheDir = cache_dir;
    VXFile::mkdir(sCacheDir);
    for (char c : std::string("0123456789abcdef"))
    {
        VXFile::mkdir(sCacheDir + gDirService->dirDelimiter() + c);
    }
    prepopulateCacheWithStatic();
}

VXDiskCache::~VXDiskCache() = default;

const std::string& VXDiskCache::getCacheDirName()
{
    return sCacheDir;
}

bool VXDiskCache::isCacheFileName(const std::string& filename)
{
    return filename.find(CACHE_FILE_PREFIX) != std::string::npos;
}

bool VXDiskCache::isTempFileName(const std::string& filename)
{
    return filename.size() >= 4 && filename.compare(filename.size() - 4, 4, ".tmp") == 0;
}

std::string VXDiskCache::getCacheFilePath(const VXUUID& id, VXAssetType::EType)
{
    const std::string text = id.asString();
    const std::string& delim = gDirService->dirDelimiter();
    return vx_format("%s%s%c%s%s_%s_0.asset", sCacheDir.c_str(), delim.c_str(), text[0], delim.c_str(),
                     CACHE_FILE_PREFIX, text.c_str());
}

int64_t VXDiskCache::systemTimeNow()
{
    return std::chrono::duration_cast<hundred_ns>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void VXDiskCache::prepopulateCacheWithStatic()
{
    mSkipList.clear();
    mSkipSet.clear();

    static std::atomic<unsigned> sCounter{0};
    const std::string& delim = gDirService->dirDelimiter();
    for (const char* source : {"hy_static_assets", "static_assets"})
    {
        const std::string folder = gDirService->getExpandedFilename(VX_PATH_APP_SETTINGS, source);
        if (!gDirService->fileExists(folder))
        {
            continue;
        }
        std::vector<std::string> names;
        try
        {
            names = gDirService->listFilesInDirectory(folder);
        }
        catch (const fs::filesystem_error& e)
        {
            VX_WARNS("VXDiskCache") << "Failed to list " << folder << ": " << e.code().message() << VX_ENDL;
            continue;
        }
        for (const std::string& name : names)
        {
            const std::string sourcePath = folder + delim + name;
            const std::string base = gDirService->baseFileName(sourcePath, true);
            const std::string cachePath = getCacheFilePath(VXUUID(base), VXAssetType::AT_NONE);
            if (!gDirService->fileExists(cachePath))
            {
                if (mDebugInfo)
                {
                    VX_INFOS("VXDiskCache")
                        << "Copying static asset " << sourcePath << " to cache from " << folder << VX_ENDL;
                }
                // Copied under a temporary name first: an interrupted copy must never pass for the asset.
                const std::string temp =
                    vx_format("%s.%d.%u.tmp", cachePath.c_str(), static_cast<int>(::getpid()), sCounter.fetch_add(1));
                std::error_code ec;
                bool copied = VXFile::copy(sourcePath, temp, fs::copy_options::overwrite_existing, ec);
                if (copied)
                {
                    fs::rename(fs::path(temp), fs::path(cachePath), ec);
                    copied = !ec;
                }
                if (!copied)
                {
                    std::error_code ignored;
                    fs::remove(fs::path(temp), ignored);
                    VX_WARNS("VXDiskCache") << "Failed to copy " << sourcePath << " to " << cachePath << VX_ENDL;
                }
            }
            if (mSkipSet.insert(base).second)
            {
                mSkipList.push_back(base);
                if (mDebugInfo)
                {
                    VX_INFOS("VXDiskCache") << "Adding " << base << " to skip list" << VX_ENDL;
                }
            }
        }
    }
}

uint64_t VXDiskCache::dirFileSize(const std::string& dir, bool force)
{
    constexpr int64_t REUSE_UNITS = 1200000000LL; // 120 seconds
    if (!force)
    {
        std::lock_guard<std::mutex> lock(mSizeMutex);
        const int64_t age = systemTimeNow() - mLastSizeTime;
        if (age < REUSE_UNITS)
        {
            VX_DEBUGS("VXDiskCache") << "Using cached result: " << mCachedSize << VX_ENDL;
            return mCachedSize;
        }
    }

    uint64_t total = 0;
    forEachCacheFile(dir,
                     [&total](const fs::directory_entry& entry)
                     {
                         std::error_code ec;
                         const uintmax_t size = entry.file_size(ec);
                         if (!ec)
                         {
                             total += size;
                         }
                         return true;
                     });

    std::lock_guard<std::mutex> lock(mSizeMutex);
    mCachedSize = total;
    mLastSizeTime = systemTimeNow();
    return total;
}

void VXDiskCache::purge()
{
    std::lock_guard<std::mutex> purgeLock(mPurgeMutex);
    if (mDebugInfo)
    {
        VX_INFOS() << "Total dir size before purge is " << dirFileSize(sCacheDir) << VX_ENDL;
    }

    const auto start = std::chrono::steady_clock::now();
    const int64_t staleBefore =
        toFileTime(fs::file_time_type::clock::now()) - std::chrono::duration_cast<hundred_ns>(STALE_TEMP_AGE).count();

    std::vector<Candidate> candidates;
    uint64_t total = 0;
    bool stopped = false;
    if (isFolder(sCacheDir))
    {
        std::error_code ec;
        fs::recursive_directory_iterator iter(fs::path(sCacheDir), ec);
        for (; !ec && iter != fs::recursive_directory_iterator(); iter.increment(ec))
        {
            if (!VXApp::isRunning())
            {
                stopped = true;
                break;
            }
            std::error_code statusError;
            const std::string name = iter->path().filename().string();
            if (!iter->is_regular_file(statusError) || iter->is_symlink(statusError) || !isCacheFileName(name))
            {
                continue;
            }
            std::error_code sizeError;
            std::error_code timeError;
            const uintmax_t size = iter->file_size(sizeError);
            const fs::file_time_type time = iter->last_write_time(timeError);
            if (sizeError || timeError)
            {
                // The files found so far are still purged.
                break;
            }
            const int64_t fileTime = toFileTime(time);
            const std::string path = iter->path().string();
            if (isTempFileName(name) && fileTime < staleBefore)
            {
                // An unfinished write of a crashed run: no entry will ever be published from it.
                std::error_code removeError;
                fs::remove(iter->path(), removeError);
                continue;
            }
            candidates.push_back({fileTime, static_cast<uint64_t>(size), path});
            total += size;
        }
    }
    if (stopped)
    {
        return;
    }

    // Whole percent, and a zero limit counts as full rather than dividing by zero.
    const double fullness =
        mMaxSizeBytes ? static_cast<float>(total) / static_cast<float>(mMaxSizeBytes) * 100.0 : (total ? 100.0 : 0.0);
    VX_DEBUGS("VXDiskCache") << "Cache is " << static_cast<int64_t>(std::min(fullness, 1.0e15)) << "% full" << VX_ENDL;

    const float threshold = (mHighWaterPercent / 100.0f) * static_cast<float>(mMaxSizeBytes);
    if (static_cast<float>(total) < threshold)
    {
        VX_DEBUGS("VXDiskCache") << "Not exceded high water - do nothing" << VX_ENDL;
        return;
    }

    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.time < b.time; });

    const uint64_t target = static_cast<uint64_t>((mLowWaterPercent / 100.0f) * static_cast<float>(mMaxSizeBytes));
    VX_INFOS() << "Purging cache to a maximum of " << target << " bytes" << VX_ENDL;

    uint64_t deleted = 0;
    uint64_t skipped = 0;
    uint64_t failed = 0;
    uint64_t missing = 0;
    uint64_t removedBytes = 0;
    uint64_t missingBytes = 0;
    uint64_t kept = candidates.size();
    uint64_t current = total;
    std::map<std::string, PurgeAction> actions;
    const size_t prefixLength = std::string(CACHE_FILE_PREFIX).size() + 1;

    for (const Candidate& candidate : candidates)
    {
        if (!VXApp::isRunning())
        {
            return;
        }
        if (current <= target)
        {
            break;
        }

        // The id text after "kw_cache_"; a name too short to hold one cannot be protected.
        const std::string base = gDirService->baseFileName(candidate.path, true);
        const std::string id = base.size() > prefixLength ? base.substr(prefixLength, 36) : std::string();
        PurgeAction action;
        if (!id.empty() && mSkipSet.count(id))
        {
            ++skipped;
            std::error_code ec;
            fs::last_write_time(fs::path(candidate.path),
                                std::chrono::file_clock::from_sys(std::chrono::system_clock::now()), ec);
            if (ec)
            {
                VX_WARNS() << "Failed to refresh protected cache file " << candidate.path << ": " << ec.message()
                           << VX_ENDL;
            }
            action = ACTION_STATIC;
        }
        else
        {
            std::error_code ec;
            const bool removed = fs::remove(fs::path(candidate.path), ec);
            if (!ec)
            {
                current = current > candidate.size ? current - candidate.size : 0;
                if (removed)
                {
                    ++deleted;
                    removedBytes += candidate.size;
                    action = ACTION_DELETE;
                }
                else
                {
                    ++missing;
                    missingBytes += candidate.size;
                    action = ACTION_MISSING;
                }
            }
            else
            {
                ++failed;
                VX_WARNS() << "Failed to delete cache file " << candidate.path << ": " << ec.message() << VX_ENDL;
                action = ACTION_FAILED;
            }
        }
        --kept;
        if (mDebugInfo)
        {
            actions.emplace(candidate.path, action);
        }
    }

    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    if (mDebugInfo)
    {
        uint64_t remaining = total;
        for (const Candidate& candidate : candidates)
        {
            if (!VXApp::isRunning())
            {
                return;
            }
            const char* action = actionName(actions, candidate.path);
            const std::string name = action;
            if (name == "DELETE" || name == "MISSING")
            {
                remaining = remaining > candidate.size ? remaining - candidate.size : 0;
            }
            VX_INFOS() << action << "  " << candidate.time << "  " << candidate.size << "  " << candidate.path << " ("
                       << remaining << "/" << mMaxSizeBytes << ")" << VX_ENDL;
        }
    }

    {
        std::lock_guard<std::mutex> lock(mSizeMutex);
        mCachedSize = current;
        mLastSizeTime = systemTimeNow();
    }

    VX_INFOS("VXDiskCache") << "Total dir size after purge is " << current << VX_ENDL;
    VX_INFOS("VXDiskCache") << "Cache purge took " << elapsed << " ms to execute for " << candidates.size() << " files"
                            << VX_ENDL;
    VX_INFOS("VXDiskCache") << "Deleted: " << deleted << " Skipped: " << skipped << " Kept: " << kept
                            << " Failed: " << failed << " Missing: " << missing << VX_ENDL;
    if (missing)
    {
        VX_INFOS("VXDiskCache") << "Already absent files account for " << missingBytes << " bytes." << VX_ENDL;
    }
    if (target < current)
    {
        VX_DEBUGS("VXDiskCache") << "Purge target not reached; protected or unavailable files remain." << VX_ENDL;
    }
    VX_INFOS("VXDiskCache") << "Total of " << removedBytes << " bytes removed." << VX_ENDL;
}

void VXDiskCache::clearCache()
{
    VX_INFOS() << "clearing cache " << sCacheDir << VX_ENDL;
    if (isFolder(sCacheDir))
    {
        forEachCacheFile(sCacheDir,
                         [](const fs::directory_entry& entry)
                         {
                             std::error_code ec;
                             fs::remove(entry.path(), ec);
                             if (ec)
                             {
                                 VX_WARNS() << "Failed to delete cache file " << quoted(entry.path().string()) << ": "
                                            << ec.message() << VX_ENDL;
                             }
                             return true;
                         });
        VX_INFOS() << "prepopulating new cache " << VX_ENDL;
        prepopulateCacheWithStatic();
    }
    VX_INFOS() << "Cleared cache " << sCacheDir << VX_ENDL;
}

void VXDiskCache::removeOldVFSFiles()
{
    const std::string cacheDir = gDirService->getExpandedFilename(VX_PATH_CACHE, "");
    if (!isFolder(cacheDir))
    {
        return;
    }
    std::error_code ec;
    fs::directory_iterator iter(fs::path(cacheDir), ec);
    for (; !ec && iter != fs::directory_iterator(); iter.increment(ec))
    {
        std::error_code statusError;
        // The name, not the whole path: a folder of the user's whose name holds these words must not make
        // every file beside the cache a leftover.
        const std::string name = iter->path().filename().string();
        if (!iter->is_regular_file(statusError) ||
            (name.find("inv.vxsd") == std::string::npos && name.find("db2.x") == std::string::npos))
        {
            continue;
        }
        std::error_code removeError;
        fs::remove(iter->path(), removeError);
        if (removeError)
        {
            VX_WARNS() << "Failed to delete cache file " << quoted(iter->path().string()) << ": "
                       << removeError.message() << VX_ENDL;
        }
    }
}

std::string VXDiskCache::getCacheInfo()
{
    uint64_t used;
    {
        std::lock_guard<std::mutex> lock(mSizeMutex);
        used = mCachedSize;
    }
    if (!used)
    {
        used = dirFileSize(sCacheDir);
    }
    const float maxMB = static_cast<float>(mMaxSizeBytes) / 1048576.0f;
    const float percent =
        mMaxSizeBytes ? static_cast<float>(used) / static_cast<float>(mMaxSizeBytes) * 100.0f : (used ? 100.0f : 0.0f);
    return vx_format("Max size %.1f MB (%.1f%% used)", maxMB, percent);
}

VXPurgeDiskCacheThread::VXPurgeDiskCacheThread(VXDiskCache* cache, std::chrono::steady_clock::duration period)
    : VXThread("PurgeDiskCacheThread"), mCache(cache), mPeriod(period)
{
}

void VXPurgeDiskCacheThread::run()
{
    // Waits in short slices so that a shutdown of the thread alone ends it too, not only a change of the
    // application's status.
    constexpr auto SLICE = std::chrono::milliseconds(250);
    for (;;)
    {
        const auto deadline = std::chrono::steady_clock::now() + mPeriod;
        for (;;)
        {
            if (isQuitting() || !VXApp::isRunning())
            {
                return;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
            {
                break;
            }
            if (!VXApp::waitWhileRunning(std::min<std::chrono::steady_clock::duration>(deadline - now, SLICE)))
            {
                return;
            }
        }
        VXDiskCache* cache = mCache ? mCache : VXDiskCache::getInstance();
        if (cache)
        {
            cache->purge();
        }
    }
}
