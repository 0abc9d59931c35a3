// Thin layer over the portable runtime: start-up and shut-down, pools, the self-clearing volatile pool and files.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The runtime's own types stay opaque here; only vxapr.cpp includes its headers.
struct apr_pool_t;
struct apr_file_t;

// Runtime status codes (0 is success) and the open flags and seek origins the runtime defines,
// so that callers need not include its headers.
namespace VXAPR
{
typedef int status_t;
constexpr int32_t FOPEN_READ = 0x00001;
constexpr int32_t FOPEN_WRITE = 0x00002;
constexpr int32_t FOPEN_CREATE = 0x00004;
constexpr int32_t FOPEN_APPEND = 0x00008;
constexpr int32_t FOPEN_TRUNCATE = 0x00010;
constexpr int32_t FOPEN_BINARY = 0x00020;
constexpr int32_t FOPEN_EXCL = 0x00040;
constexpr int32_t FOPEN_BUFFERED = 0x00080;
constexpr int SEEK_FROM_START = 0;
constexpr int SEEK_FROM_CURRENT = 1;
constexpr int SEEK_FROM_END = 2;
} // namespace VXAPR

// Initialises the runtime, the root pool and the global volatile pool. A second call initialises the
// runtime once more (it counts) and creates nothing new.
void vx_init_apr();
void vx_cleanup_apr();
bool vx_apr_initialized();
apr_pool_t* vx_apr_root_pool();

// False for success; otherwise logs the runtime's text for the status with the call site and returns true.
bool _vx_apr_warn_status(VXAPR::status_t status, const char* file, int line);
#define vx_apr_warn_status(status) _vx_apr_warn_status(status, __FILE__, __LINE__)

// A pool, owned when it has no parent or when asked to release it on destruction; a sub-pool is
// otherwise left to its parent.
class VXAPRPool
{
public:
    explicit VXAPRPool(apr_pool_t* parent = nullptr, size_t maxSize = 0, bool releasePoolOnDestruction = true);
    virtual ~VXAPRPool();
    VXAPRPool(const VXAPRPool&) = delete;
    VXAPRPool& operator=(const VXAPRPool&) = delete;

    virtual apr_pool_t* getAPRPool() { return mPool; }
    VXAPR::status_t getStatus() const { return mStatus; }
    bool isOwned() const { return !mParent || mReleasePoolOnDestruction; }

protected:
    void createAPRPool();
    void releaseAPRPool();

    apr_pool_t* mPool = nullptr;
    apr_pool_t* mParent;
    size_t mMaxSize;
    VXAPR::status_t mStatus = 0;
    bool mReleasePoolOnDestruction;
};

// Serves many short-lived users (file handles) without growing: its memory is reclaimed whenever the
// last user leaves, and after more than 1024 uses the pool is destroyed and created anew.
class VXVolatileAPRPool : public VXAPRPool
{
public:
    explicit VXVolatileAPRPool(bool isLocal = true, apr_pool_t* parent = nullptr, size_t maxSize = 0,
                               bool releasePoolOnDestruction = true);
    ~VXVolatileAPRPool() override;

    // One more user; creates the pool when it was destroyed.
    apr_pool_t* getAPRPool() override { return getVolatileAPRPool(); }
    apr_pool_t* getVolatileAPRPool();
    // One user less; releasing a pool that has no user is fatal.
    void clearVolatileAPRPool();

    int32_t getNumActiveRef() const;
    int32_t getTotalCount() const;
    bool hasPool() const;

private:
    int32_t mNumActiveRef = 0;
    int32_t mNumTotalRef = 0;
    std::unique_ptr<std::mutex> mMutexp;
};

// A file on the runtime, opened on a volatile pool (the global one by default) or on the root pool.
// Belongs to one thread at a time.
class VXAPRFile
{
public:
    VXAPRFile();
    VXAPRFile(const std::string& filename, int32_t flags, VXVolatileAPRPool* pool = nullptr);
    ~VXAPRFile();
    VXAPRFile(const VXAPRFile&) = delete;
    VXAPRFile& operator=(const VXAPRFile&) = delete;

    // Files of 2 GiB and more are fatal (sizes and offsets are 32-bit).
    VXAPR::status_t open(const std::string& filename, int32_t flags, VXVolatileAPRPool* pool = nullptr,
                         int32_t* sizep = nullptr);
    VXAPR::status_t open(const std::string& filename, int32_t flags, bool useGlobalPool);
    VXAPR::status_t close();

    int32_t read(void* buf, int32_t nbytes);
    int32_t write(const void* buf, int32_t nbytes);
    // A negative offset seeks to the end. Returns the new offset or -1.
    int32_t seek(int where, int32_t offset);
    static int32_t seek(apr_file_t* file, int where, int32_t offset);
    void flush();

    bool isOpen() const { return mFile != nullptr; }
    apr_file_t* getFileHandle() { return mFile; }
    VXVolatileAPRPool* getPool() const { return mCurrentFilePoolp; }

private:
    VXAPR::status_t openImpl(const std::string& filename, int32_t flags, VXVolatileAPRPool* pool, int32_t* sizep,
                             bool checks);

    apr_file_t* mFile = nullptr;
    VXVolatileAPRPool* mCurrentFilePoolp = nullptr;
};
