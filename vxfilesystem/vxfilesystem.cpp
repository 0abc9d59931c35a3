// Cache-file access: reads, crash-safe writes, seeking and access-time refresh of one cached asset.
#include "vxfilesystem.h"

#include "vxdiskcache.h"
#include "vxerror.h"
#include "vxfasttimer.h"
#include "vxfile.h"
#include "vxstring.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

static VXTrace::BlockTimerStatHandle FTM_VFILE_WAIT("VFile Wait", "");

namespace
{
// 100-nanosecond units, the file-time step.
typedef std::chrono::duration<int64_t, std::ratio<1, 10000000>> file_time_units;
constexpr int64_t FILE_TIME_FROM_1601 = 116444736000000000LL;
constexpr int64_t ONE_HOUR_UNITS = 36000000000LL;

int64_t nowFileTime()
{
    return std::chrono::duration_cast<file_time_units>(std::chrono::system_clock::now().time_since_epoch()).count() +
           FILE_TIME_FROM_1601;
}

int64_t toFileTimeUnits(fs::file_time_type time)
{
    const auto sys = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<file_time_units>(sys.time_since_epoch()).count() + FILE_TIME_FROM_1601;
}

std::string tempPathFor(const std::string& path)
{
    static std::atomic<unsigned> sCounter{0};
    return vx_format("%s.%d.%u.tmp", path.c_str(), static_cast<int>(::getpid()), sCounter.fetch_add(1));
}

// Opens path; when its folder is gone (the cache folder was deleted under us) the folders are made again
// and the open is tried once more.
bool openMakingFolders(VXFile& file, const std::string& path, int flags, std::error_code& ec)
{
    if (file.open(path, flags, ec) == 0)
    {
        return true;
    }
    if (ec.value() != ENOENT)
    {
        return false;
    }
    std::error_code mkdirError;
    fs::create_directories(fs::path(path).parent_path(), mkdirError);
    return file.open(path, flags, ec) == 0;
}
} // namespace

VXFileSystem::VXFileSystem(const VXUUID& file_id, const VXAssetType::EType file_type, int32_t mode)
    : mFileType(file_type), mFileID(file_id), mMode(mode)
{
    mFilePath = VXDiskCache::getCacheFilePath(file_id, file_type);
    if (mode == READ)
    {
        std::error_code ec;
        const fs::file_status status = fs::status(fs::path(mFilePath), ec);
        if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::none)
        {
            updateFileAccessTime();
        }
    }
}

VXFileSystem::~VXFileSystem() = default;

bool VXFileSystem::exists(const VXUUID& file_id, const VXAssetType::EType file_type)
{
    return VXFile::size(VXDiskCache::getCacheFilePath(file_id, file_type), ENOENT) > 0;
}

bool VXFileSystem::removeFile(const VXUUID& file_id, const VXAssetType::EType file_type, int suppress_error)
{
    VXFile::remove(VXDiskCache::getCacheFilePath(file_id, file_type), suppress_error);
    return true;
}

bool VXFileSystem::renameFile(const VXUUID& old_file_id, const VXAssetType::EType old_file_type,
                              const VXUUID& new_file_id, const VXAssetType::EType new_file_type)
{
    const std::string oldPath = VXDiskCache::getCacheFilePath(old_file_id, old_file_type);
    const std::string newPath = VXDiskCache::getCacheFilePath(new_file_id, new_file_type);
    std::error_code ec;
    fs::rename(fs::path(oldPath), fs::path(newPath), ec);
    if (ec.value() == EXDEV)
    {
        // Across file systems VXFile copies and removes.
        ec.clear();
        if (VXFile::rename(oldPath, newPath) != 0)
        {
            ec = std::error_code(EXDEV, std::generic_category());
        }
    }
    else if (ec)
    {
        VXFile::warnif("rename", oldPath, ec);
    }
    if (ec)
    {
        VX_WARNS() << "Failed to rename " << old_file_id << " to " << new_file_id
                   << " reason: " << vx_system_error_text(ec.value()) << VX_ENDL;
    }
    return true;
}

bool VXFileSystem::read(uint8_t* buffer, int32_t bytes)
{
    if (!buffer || bytes <= 0)
    {
        return false;
    }
    VXFile file;
    std::error_code ec;
    if (file.open(mFilePath, VXFile::in | VXFile::binary, ec) != 0)
    {
        return false;
    }
    if (file.seek(mPosition, SEEK_SET, ec) < 0)
    {
        return false;
    }
    const int64_t got = file.read(buffer, bytes, ec);
    file.close();
    mBytesRead = got > 0 ? static_cast<int32_t>(got) : 0;
    mPosition += mBytesRead;
    return mBytesRead != 0;
}

bool VXFileSystem::isAtEnd()
{
    return mPosition >= getSize();
}

bool VXFileSystem::write(const uint8_t* buffer, int32_t bytes)
{
    if (bytes < 0 || (!buffer && bytes > 0))
    {
        return false;
    }
    if (mMode == APPEND)
    {
        return writeAppending(buffer, bytes);
    }
    return writeReplacing(buffer, bytes, mMode == READ_WRITE);
}

bool VXFileSystem::writeAppending(const uint8_t* buffer, int32_t bytes)
{
    VXFile file;
    std::error_code ec;
    if (!openMakingFolders(file, mFilePath, VXFile::out | VXFile::app | VXFile::binary, ec))
    {
        return false;
    }
    const int64_t before = file.size(ec);
    const int64_t written = file.write(buffer, bytes, ec);
    bool ok = written == bytes;
    if (!ok && before >= 0)
    {
        // No torn tail: the entry keeps the bytes it had.
        std::error_code cutError;
        fs::resize_file(fs::path(mFilePath), static_cast<uintmax_t>(before), cutError);
    }
    if (file.close(ec) != 0)
    {
        ok = false;
    }
    if (ok)
    {
        mPosition = static_cast<int32_t>(before + written);
    }
    return ok;
}

bool VXFileSystem::writeReplacing(const uint8_t* buffer, int32_t bytes, bool keepContents)
{
    const std::string temp = tempPathFor(mFilePath);
    std::error_code ec;
    int64_t offset = 0;
    bool copied = false;
    if (keepContents)
    {
        // Changes go to a copy, so a reader never sees a half-changed entry. A missing entry is
        // written from its start.
        copied = fs::copy_file(fs::path(mFilePath), fs::path(temp), ec);
        if (copied)
        {
            offset = mPosition;
        }
        else if (ec.value() != ENOENT)
        {
            std::error_code ignored;
            fs::remove(fs::path(temp), ignored);
            return false;
        }
    }

    VXFile file;
    const int flags = copied ? VXFile::out | VXFile::binary : VXFile::out | VXFile::noreplace | VXFile::binary;
    bool ok = openMakingFolders(file, temp, flags, ec);
    if (ok && copied)
    {
        ok = file.seek(offset, SEEK_SET, ec) == offset;
    }
    int64_t written = 0;
    if (ok)
    {
        written = file.write(buffer, bytes, ec);
        ok = written == bytes;
    }
    if (file.isOpen() && file.close(ec) != 0)
    {
        ok = false;
    }
    if (ok)
    {
        fs::rename(fs::path(temp), fs::path(mFilePath), ec);
        ok = !ec;
    }
    if (!ok)
    {
        std::error_code ignored;
        fs::remove(fs::path(temp), ignored);
        return false;
    }
    mPosition = static_cast<int32_t>(offset + written);
    return true;
}

bool VXFileSystem::seek(int32_t offset, int32_t origin)
{
    if (origin == -1)
    {
        origin = mPosition;
    }
    const int64_t target = static_cast<int64_t>(origin) + offset;
    const int32_t size = getSize();
    if (target > size)
    {
        VX_WARNS() << "Attempt to seek past end of file" << VX_ENDL;
        mPosition = size;
        return false;
    }
    if (target < 0)
    {
        VX_WARNS() << "Attempt to seek past beginning of file" << VX_ENDL;
        mPosition = 0;
        return false;
    }
    mPosition = static_cast<int32_t>(target);
    return true;
}

int32_t VXFileSystem::getSize() const
{
    return static_cast<int32_t>(VXFile::size(mFilePath, ENOENT));
}

bool VXFileSystem::rename(const VXUUID& new_id, const VXAssetType::EType new_type)
{
    renameFile(mFileID, mFileType, new_id, new_type);
    mFileID = new_id;
    mFileType = new_type;
    mFilePath = VXDiskCache::getCacheFilePath(new_id, new_type);
    return true;
}

bool VXFileSystem::remove() const
{
    VXFile::remove(mFilePath);
    return true;
}

void VXFileSystem::updateFileAccessTime()
{
    const int64_t now = nowFileTime();
    std::error_code ec;
    const fs::file_time_type lastWrite = fs::last_write_time(fs::path(mFilePath), ec);
    if (ec)
    {
        VX_WARNS() << "Failed to read last write time for cache file " << mFilePath << ": " << ec.message() << VX_ENDL;
        return;
    }
    if (now - toFileTimeUnits(lastWrite) <= ONE_HOUR_UNITS)
    {
        return;
    }
    fs::last_write_time(fs::path(mFilePath), std::chrono::file_clock::from_sys(std::chrono::system_clock::now()), ec);
    if (ec)
    {
        VX_WARNS() << "Failed to update last write time for cache file " << mFilePath << ": " << ec.message()
                   << VX_ENDL;
    }
}
