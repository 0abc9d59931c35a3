// File helpers on UTF-8 paths: status, directories, rename/copy/remove, whole and ranged I/O, file streams.
#include "vxfile.h"

#include "vxerror.h"
#include "vxstring.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Linux's single read/write call moves at most this much; larger requests go in chunks.
constexpr int64_t kMaxChunk = 0x7FFFF000;
// Files whose size the system reports as 0 (/proc and similar) are read to their end, up to this much.
constexpr size_t kMaxUnsizedRead = 64u * 1024u * 1024u;

std::error_code errnoCode(int value)
{
    return std::error_code(value, std::system_category());
}

int lockForSharing(int fd, int sharing)
{
    int operation;
    if (sharing == VXFile::exclusive)
    {
        operation = LOCK_EX | LOCK_NB;
    }
    else if (sharing == VXFile::deny_write)
    {
        operation = LOCK_SH | LOCK_NB;
    }
    else
    {
        return 0;
    }
    while (::flock(fd, operation) != 0)
    {
        if (errno != EINTR)
        {
            // What another opener's sharing refusal is reported as by the rest of the program.
            return errno == EWOULDBLOCK ? EACCES : errno;
        }
    }
    return 0;
}
} // namespace

VXFile::~VXFile()
{
    close();
}

// --- Logging helpers -------------------------------------------------------------------------------------

int VXFile::warnif(const std::string& description, const std::string& path, const std::error_code& ec, int accept)
{
    if (!ec)
    {
        return 0;
    }
    // Error codes here hold the system's own errno values.
    int errnum = ec.value();
    // A path through a regular file ("file/child") is as missing to a prober as an absent one.
    if (errnum != accept && !(accept == ENOENT && errnum == ENOTDIR))
    {
        VX_WARNS("VXFile") << "Couldn't " << description << " '" << path << "' (errno " << errnum
                           << "): " << ec.message() << VX_ENDL;
    }
    return -1;
}

int VXFile::warnif(const std::string& description, const std::string& path, int result, int accept)
{
    if (result >= 0)
    {
        return result;
    }
    int errnum = errno;
    if (errnum != accept)
    {
        VX_WARNS("VXFile") << "Couldn't " << description << " '" << path << "' (errno " << errnum
                           << "): " << vx_system_error_text(errnum) << VX_ENDL;
    }
    return result;
}

// --- Named files -----------------------------------------------------------------------------------------

fs::file_status VXFile::getStatus(const std::string& path, bool dontFollowSymLinks, int accept)
{
    std::error_code ec;
    fs::file_status status = dontFollowSymLinks ? fs::symlink_status(path, ec) : fs::status(path, ec);
    warnif("getStatus()", path, ec, accept);
    return status;
}

bool VXFile::isDirectory(const std::string& path)
{
    return getStatus(path, false, ENOENT).type() == fs::file_type::directory;
}

bool VXFile::isRegularFile(const std::string& path)
{
    return getStatus(path, false, ENOENT).type() == fs::file_type::regular;
}

bool VXFile::pathExists(const std::string& path)
{
    fs::file_type type = getStatus(path, false, ENOENT).type();
    return type != fs::file_type::none && type != fs::file_type::not_found;
}

int VXFile::mkdir(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0)
    {
        return 0;
    }
    int errnum = errno;
    if (errnum == EEXIST)
    {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        {
            return 0;
        }
    }
    return warnif("mkdir", path, errnoCode(errnum), 0);
}

int VXFile::remove(const std::string& path, int accept)
{
    std::error_code ec;
    fs::remove(path, ec);
    return warnif("remove", path, ec, accept);
}

int VXFile::rename(const std::string& from, const std::string& to, int accept)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
    {
        return 0;
    }
    if (ec.value() != EXDEV)
    {
        return warnif("rename", from, ec, accept);
    }
    VX_INFOS("VXFile") << "Rename failure (" << ec.value() << ") - " << ec.message() << " - " << from << " - " << to
                       << VX_ENDL;
    VX_INFOS("VXFile") << "Rename across mounts not supported; copying + unlinking the file instead." << VX_ENDL;
    std::error_code copyError;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, copyError);
    if (copyError)
    {
        return warnif("copy", from, copyError, accept);
    }
    std::error_code removeError;
    fs::remove_all(from, removeError);
    if (removeError)
    {
        return warnif("remove", from, removeError, accept);
    }
    return 0;
}

bool VXFile::copy(const std::string& from, const std::string& to, fs::copy_options options, std::error_code& ec)
{
    ec.clear();
    if (fs::copy_file(from, to, options, ec))
    {
        return true;
    }
    if (ec)
    {
        warnif("copy failed, to '" + to + "' from", from, ec, 0);
    }
    return false;
}

int64_t VXFile::size(const std::string& path, int accept)
{
    std::error_code ec;
    std::uintmax_t bytes = fs::file_size(path, ec);
    if (ec)
    {
        warnif("size", path, ec, accept);
        return 0;
    }
    return static_cast<int64_t>(bytes);
}

int VXFile::stat(const std::string& path, llstat* info, const char* description, int accept)
{
    if (!info)
    {
        errno = EINVAL;
        return warnif(description ? description : "stat", path, -1, accept);
    }
    int result = ::stat(path.c_str(), info);
    return warnif(description ? description : "stat", path, result, accept);
}

int64_t VXFile::read(const std::string& path, void* buffer, int64_t offset, int64_t count, std::error_code& ec)
{
    ec.clear();
    if (count <= 0)
    {
        return 0;
    }
    if (!buffer || offset < 0)
    {
        ec = errnoCode(EINVAL);
        return warnif("read from file failed", path, ec, 0);
    }
    VXFile file;
    int64_t bytes = -1;
    if (file.open(path, in | binary, ec) == 0 && (offset == 0 || file.seek(offset, SEEK_SET, ec) >= 0))
    {
        bytes = file.read(buffer, count, ec);
    }
    std::error_code closeError;
    file.close(closeError);
    if (bytes < 0)
    {
        return warnif("read from file failed", path, ec, 0);
    }
    return bytes;
}

int64_t VXFile::write(const std::string& path, const void* data, int64_t offset, int64_t count, std::error_code& ec)
{
    ec.clear();
    if (count <= 0)
    {
        return 0;
    }
    if (!data)
    {
        ec = errnoCode(EINVAL);
        return warnif("write to file failed", path, ec, 0);
    }
    VXFile file;
    int64_t bytes = -1;
    int flags = out | binary | (offset < 0 ? app : 0);
    if (file.open(path, flags, ec, 0666) == 0 && (offset <= 0 || file.seek(offset, SEEK_SET, ec) >= 0))
    {
        bytes = file.write(data, count, ec);
    }
    // A failed close can be the first report of lost data (full disk, network file systems).
    std::error_code closeError;
    if (file.close(closeError) != 0 && bytes >= 0)
    {
        ec = closeError;
        bytes = -1;
    }
    if (bytes < 0)
    {
        return warnif("write to file failed", path, ec, 0);
    }
    return bytes;
}

std::string VXFile::readPrefix(const std::string& path, size_t maxBytes)
{
    std::error_code ec;
    VXFile file;
    std::string contents;
    if (file.open(path, in | binary, ec) != 0)
    {
        return contents;
    }
    contents.resize(maxBytes);
    size_t filled = 0;
    while (filled < maxBytes)
    {
        const int64_t got = file.read(contents.data() + filled, static_cast<int64_t>(maxBytes - filled), ec);
        if (got <= 0)
        {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    contents.resize(filled);
    return contents;
}

std::string VXFile::readAll(const std::string& path, std::error_code& ec)
{
    ec.clear();
    std::string contents;
    VXFile file;
    if (file.open(path, in | binary, ec) != 0)
    {
        return contents;
    }
    int64_t bytes = file.size(ec);
    if (ec)
    {
        return std::string();
    }
    if (bytes > 0)
    {
        contents.resize(static_cast<size_t>(bytes));
        int64_t got = file.read(contents.data(), bytes, ec);
        if (got < 0)
        {
            return std::string();
        }
        // The file may have shrunk since its size was taken.
        contents.resize(static_cast<size_t>(got));
    }
    else
    {
        // Generated files report a size of 0 but have contents; read them to their end, within bounds.
        char chunk[65536];
        while (true)
        {
            int64_t got = file.read(chunk, sizeof(chunk), ec);
            if (got < 0)
            {
                return std::string();
            }
            if (got == 0)
            {
                break;
            }
            if (contents.size() + static_cast<size_t>(got) > kMaxUnsizedRead)
            {
                ec = errnoCode(EFBIG);
                return std::string();
            }
            contents.append(chunk, static_cast<size_t>(got));
        }
    }
    return contents;
}

bool VXFile::writeAll(const std::string& path, const std::string& data, std::error_code& ec)
{
    ec.clear();
    static std::atomic<unsigned> sCounter{0};
    std::string temp = vx_format("%s.tmp%d.%u", path.c_str(), static_cast<int>(::getpid()), sCounter.fetch_add(1));
    VXFile file;
    bool ok = file.open(temp, out | noreplace | binary, ec, 0666) == 0;
    if (ok && !data.empty())
    {
        ok = file.write(data.data(), static_cast<int64_t>(data.size()), ec) == static_cast<int64_t>(data.size());
    }
    if (ok && ::fsync(file.handle()) != 0)
    {
        ec = errnoCode(errno);
        ok = false;
    }
    std::error_code closeError;
    if (file.close(closeError) != 0 && ok)
    {
        ec = closeError;
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ec = errnoCode(errno);
        ok = false;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        warnif("write", path, ec, 0);
    }
    return ok;
}

std::string VXFile::getContents(const std::string& path)
{
    std::error_code ec;
    return readAll(path, ec);
}

int64_t VXFile::readAt(const std::string& path, void* buffer, int64_t offset, int64_t count)
{
    std::error_code ec;
    return read(path, buffer, offset, count, ec);
}

int64_t VXFile::writeAt(const std::string& path, const void* data, int64_t offset, int64_t count)
{
    std::error_code ec;
    return write(path, data, offset, count, ec);
}

const std::string& VXFile::tempDirectory()
{
    static const std::string sTemp = []
    {
        std::error_code ec;
        fs::path path = fs::temp_directory_path(ec);
        std::string dir = ec ? std::string() : path.string();
        if (dir.empty())
        {
            // A broken TMPDIR must not take the program down; /tmp exists on every system we run on.
            VX_WARNS("VXFile") << "No usable temporary folder (" << ec.message() << "), using /tmp" << VX_ENDL;
            dir = "/tmp";
        }
        while (dir.size() > 1 && dir.back() == '/')
        {
            dir.pop_back();
        }
        if (dir.back() != '/')
        {
            dir += '/';
        }
        return dir;
    }();
    return sTemp;
}

FILE* VXFile::fopen(const std::string& path, const char* mode, int sharing)
{
    if (!mode)
    {
        errno = EINVAL;
        return nullptr;
    }
    const bool locking = sharing == exclusive || sharing == deny_write;
    if (locking && mode[0] == 'w')
    {
        // Truncating before the sharing check would destroy the contents that the other opener is
        // protecting, so open without truncation, lock, and only then cut the file.
        const bool update = std::strchr(mode, '+') != nullptr;
        int oflags = O_CREAT | O_CLOEXEC | (update ? O_RDWR : O_WRONLY) | (std::strchr(mode, 'x') ? O_EXCL : 0);
        int fd;
        do
        {
            fd = ::open(path.c_str(), oflags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
        {
            return nullptr;
        }
        int error = lockForSharing(fd, sharing);
        if (error == 0 && ::ftruncate(fd, 0) != 0)
        {
            error = errno;
        }
        FILE* stream = error == 0 ? ::fdopen(fd, mode) : nullptr;
        if (!stream)
        {
            error = error ? error : errno;
            ::close(fd);
            errno = error;
        }
        return stream;
    }
    // "e": the descriptor is not inherited by child processes.
    std::string fullMode = mode;
    fullMode += 'e';
    FILE* stream = ::fopen(path.c_str(), fullMode.c_str());
    if (stream)
    {
        int error = lockForSharing(::fileno(stream), sharing);
        if (error != 0)
        {
            ::fclose(stream);
            errno = error;
            return nullptr;
        }
    }
    return stream;
}

int VXFile::fclose(FILE* stream)
{
    return stream ? ::fclose(stream) : 0;
}

// --- The file object -------------------------------------------------------------------------------------

int VXFile::open(const std::string& path, int flags, std::error_code& ec, int perm)
{
    ec.clear();
    if (mHandle != kNoHandle)
    {
        handle_type old = mHandle;
        mHandle = kNoHandle;
        ::close(old);
    }
    const bool wantRead = flags & in;
    const bool wantWrite = flags & out;
    if ((!wantRead && !wantWrite) || (!wantWrite && (flags & (app | trunc | noreplace))) ||
        ((flags & app) && (flags & (trunc | noreplace))))
    {
        ec = errnoCode(EINVAL);
        return -1;
    }
    int oflags = O_CLOEXEC | (wantRead && wantWrite ? O_RDWR : (wantWrite ? O_WRONLY : O_RDONLY));
    if (flags & noreplace)
    {
        oflags |= O_CREAT | O_EXCL;
    }
    else if (flags & trunc)
    {
        oflags |= O_CREAT | O_TRUNC;
    }
    else if (wantWrite)
    {
        oflags |= O_CREAT;
    }
    if (flags & app)
    {
        oflags |= O_APPEND;
    }
    const int sharing = flags & exclusive ? exclusive : (flags & deny_write ? deny_write : 0);
    // With a sharing lock to take, truncation waits until the lock is held: cutting first would destroy
    // the contents that another opener's sharing protects.
    const bool deferTruncate = sharing != 0 && (oflags & O_TRUNC);
    if (deferTruncate)
    {
        oflags &= ~O_TRUNC;
    }
    handle_type fd;
    do
    {
        fd = ::open(path.c_str(), oflags, static_cast<mode_t>(perm & 0777));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        ec = errnoCode(errno);
        return -1;
    }
    // A directory opens on Linux but is no file to read or write.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
    {
        ::close(fd);
        ec = errnoCode(EISDIR);
        return -1;
    }
    if (int error = lockForSharing(fd, sharing))
    {
        ::close(fd);
        ec = errnoCode(error);
        return -1;
    }
    if (deferTruncate && ::ftruncate(fd, 0) != 0)
    {
        ec = errnoCode(errno);
        ::close(fd);
        return -1;
    }
    if ((flags & ate) && ::lseek(fd, 0, SEEK_END) < 0)
    {
        ec = errnoCode(errno);
        ::close(fd);
        return -1;
    }
    mHandle = fd;
    mFlags = flags;
    return 0;
}

int VXFile::close()
{
    std::error_code ec;
    return close(ec);
}

int VXFile::close(std::error_code& ec)
{
    ec.clear();
    if (mHandle == kNoHandle)
    {
        return 0;
    }
    handle_type fd = mHandle;
    mHandle = kNoHandle;
    // Linux closes the descriptor even when close reports an error; retrying could close another one.
    if (::close(fd) != 0 && errno != EINTR)
    {
        ec = errnoCode(errno);
        return -1;
    }
    return 0;
}

int64_t VXFile::size(std::error_code& ec) const
{
    ec.clear();
    struct stat info;
    if (mHandle == kNoHandle)
    {
        ec = errnoCode(EBADF);
        return 0;
    }
    if (::fstat(mHandle, &info) != 0)
    {
        ec = errnoCode(errno);
        return 0;
    }
    return static_cast<int64_t>(info.st_size);
}

int64_t VXFile::read(void* buffer, int64_t count, std::error_code& ec)
{
    ec.clear();
    if (count == 0)
    {
        return 0;
    }
    if (!buffer || count < 0)
    {
        ec = errnoCode(EINVAL);
        return -1;
    }
    char* out = static_cast<char*>(buffer);
    int64_t total = 0;
    while (total < count)
    {
        size_t chunk = static_cast<size_t>(std::min(count - total, kMaxChunk));
        ssize_t got = ::read(mHandle, out + total, chunk);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            ec = errnoCode(errno);
            return -1;
        }
        if (got == 0)
        {
            break;
        }
        total += got;
    }
    return total;
}

int64_t VXFile::write(const void* data, int64_t count, std::error_code& ec)
{
    ec.clear();
    if (count == 0)
    {
        return 0;
    }
    if (!data || count < 0)
    {
        ec = errnoCode(EINVAL);
        return -1;
    }
    // Opened with O_APPEND for app, so every write lands at the end without a separate seek.
    const char* bytes = static_cast<const char*>(data);
    int64_t total = 0;
    while (total < count)
    {
        size_t chunk = static_cast<size_t>(std::min(count - total, kMaxChunk));
        ssize_t put = ::write(mHandle, bytes + total, chunk);
        if (put < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            ec = errnoCode(errno);
            return -1;
        }
        total += put;
    }
    return total;
}

int64_t VXFile::seek(int64_t offset, int whence, std::error_code& ec)
{
    ec.clear();
    off_t position = ::lseek(mHandle, static_cast<off_t>(offset), whence);
    if (position < 0)
    {
        ec = errnoCode(errno);
        return -1;
    }
    return static_cast<int64_t>(position);
}

// --- Streams ---------------------------------------------------------------------------------------------

vxifstream::vxifstream(const std::string& path, std::ios_base::openmode mode)
{
    open(path, mode);
}

vxifstream::vxifstream(const char* path, std::ios_base::openmode mode)
{
    open(path, mode);
}

void vxifstream::open(const std::string& path, std::ios_base::openmode mode)
{
    std::ifstream::open(path, mode | std::ios_base::in);
}

void vxifstream::open(const char* path, std::ios_base::openmode mode)
{
    open(std::string(path ? path : ""), mode);
}

vxofstream::vxofstream(const std::string& path, std::ios_base::openmode mode)
{
    open(path, mode);
}

vxofstream::vxofstream(const char* path, std::ios_base::openmode mode)
{
    open(path, mode);
}

void vxofstream::open(const std::string& path, std::ios_base::openmode mode)
{
    std::ofstream::open(path, mode | std::ios_base::out);
}

void vxofstream::open(const char* path, std::ios_base::openmode mode)
{
    open(std::string(path ? path : ""), mode);
}
