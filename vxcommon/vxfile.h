// File helpers on UTF-8 paths: status, directories, rename/copy/remove, whole and ranged I/O, file streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/stat.h>

// Failures come back as -1 (0 for sizes, false for copy) with an errno value in the error code (system
// category), and unless the errno equals the caller's `accept` value, one warning line that names the
// operation, the path and the system's text for the error.
class VXFile
{
public:
    typedef int handle_type;
    typedef struct stat llstat;

    // Open flags. The low byte chooses access and creation, the high bits the sharing.
    enum : int
    {
        app = 0x2,        // every write goes to the end; needs out; not with trunc or noreplace
        ate = 0x4,        // move to the end once after opening
        binary = 0x8,     // accepted; handle I/O is always binary
        in = 0x10,        // read access
        out = 0x20,       // write access; creates a missing file, keeps an existing one
        trunc = 0x40,     // create or cut to length 0; needs out
        noreplace = 0x80, // create, failing when the file exists; needs out
        // Sharing. Linux has no mandatory sharing modes: these take advisory locks (flock), so they keep out
        // other openers that ask for exclusive or deny_write sharing, not plain openers.
        exclusive = 0x10000,  // no other exclusive/deny_write opener
        deny_write = 0x20000, // other deny_write openers may share; exclusive openers are kept out
    };

    VXFile() = default;
    ~VXFile();
    VXFile(const VXFile&) = delete;
    VXFile& operator=(const VXFile&) = delete;

    // --- Named files ---

    // Status following symbolic links unless dontFollowSymLinks; a missing path has the type not_found.
    static std::filesystem::file_status getStatus(const std::string& path, bool dontFollowSymLinks = false,
                                                  int accept = 0);
    static bool isDirectory(const std::string& path);
    static bool isRegularFile(const std::string& path);
    static bool pathExists(const std::string& path);

    // One level; an existing directory is success, an existing non-directory fails with EEXIST.
    static int mkdir(const std::string& path);
    // A file or an empty directory; a missing path is success.
    static int remove(const std::string& path, int accept = 0);
    // Replaces an existing target file; across file systems falls back to copying the tree and removing it.
    static int rename(const std::string& from, const std::string& to, int accept = 0);
    static bool copy(const std::string& from, const std::string& to, std::filesystem::copy_options options,
                     std::error_code& ec);
    static int64_t size(const std::string& path, int accept = 0);
    static int stat(const std::string& path, llstat* info, const char* description = nullptr, int accept = 0);

    // Reads up to count bytes from offset; fewer (or 0) at the end of the file.
    static int64_t read(const std::string& path, void* buffer, int64_t offset, int64_t count, std::error_code& ec);
    // Writes at offset (negative: appends); creates a missing file, never truncates.
    static int64_t write(const std::string& path, const void* data, int64_t offset, int64_t count, std::error_code& ec);
    // Whole contents, or an empty string on failure (never logs).
    static std::string readAll(const std::string& path, std::error_code& ec);
    // At most maxBytes from the start of the file, read to its end even when it reports size 0 (/proc);
    // an empty string when it cannot be opened (never logs).
    static std::string readPrefix(const std::string& path, size_t maxBytes);
    // Replaces the whole file through a temporary file in the same folder and a rename, so a crash leaves
    // either the old or the new contents, never a half-written file.
    static bool writeAll(const std::string& path, const std::string& data, std::error_code& ec);

    // The system's temporary folder, ending in exactly one "/".
    static const std::string& tempDirectory();

    // C stdio open; sharing is 0, exclusive or deny_write (any other value shares like 0).
    static FILE* fopen(const std::string& path, const char* mode, int sharing = 0);
    // A null stream gives 0.
    static int fclose(FILE* stream);

    // Logs the failure in ec unless its errno is accept; 0 when ec holds no error, -1 otherwise.
    static int warnif(const std::string& description, const std::string& path, const std::error_code& ec,
                      int accept = 0);
    // C library form: result returned unchanged; a negative one is logged with errno unless it is accept.
    static int warnif(const std::string& description, const std::string& path, int result, int accept = 0);

    // --- Other names callers use ---

    static bool isfile(const std::string& path) { return isRegularFile(path); }
    static const std::string& tmpdir() { return tempDirectory(); }
    // Whole contents; empty when the file cannot be opened, sized or read.
    static std::string getContents(const std::string& path);
    static std::string readWholeFile(const std::string& path, std::error_code& ec) { return readAll(path, ec); }
    // Ranged read and write of a named file with the failure only logged; 0 for count <= 0.
    static int64_t readAt(const std::string& path, void* buffer, int64_t offset, int64_t count);
    static int64_t writeAt(const std::string& path, const void* data, int64_t offset, int64_t count);

    // --- The file object ---

    int open(const std::string& path, int flags, std::error_code& ec, int perm = 0666);
    // 0, or -1 when the system refuses to close the handle; closing a closed object is 0.
    int close();
    int close(std::error_code& ec);
    bool isOpen() const { return mHandle != kNoHandle; }
    handle_type handle() const { return mHandle; }

    int64_t size(std::error_code& ec) const;
    int64_t read(void* buffer, int64_t count, std::error_code& ec);
    int64_t write(const void* data, int64_t count, std::error_code& ec);
    // Moves the file position (whence as for lseek); the new position or -1.
    int64_t seek(int64_t offset, int whence, std::error_code& ec);

private:
    static constexpr handle_type kNoHandle = -1;
    handle_type mHandle = kNoHandle;
    int mFlags = 0;
};

// Input file stream on a UTF-8 path; the input bit is always added to the mode.
class vxifstream : public std::ifstream
{
public:
    vxifstream() = default;
    explicit vxifstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::in);
    explicit vxifstream(const char* path, std::ios_base::openmode mode = std::ios_base::in);
    void open(const std::string& path, std::ios_base::openmode mode = std::ios_base::in);
    void open(const char* path, std::ios_base::openmode mode = std::ios_base::in);
};

// Output file stream on a UTF-8 path; the output bit is always added to the mode.
class vxofstream : public std::ofstream
{
public:
    vxofstream() = default;
    explicit vxofstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::out);
    explicit vxofstream(const char* path, std::ios_base::openmode mode = std::ios_base::out);
    void open(const std::string& path, std::ios_base::openmode mode = std::ios_base::out);
    void open(const char* path, std::ios_base::openmode mode = std::ios_base::out);
};
