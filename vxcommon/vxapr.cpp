// Start-up and shut-down of the portable runtime, its pools and files.
#include "vxapr.h"

#include "vxerror.h"

#include <apr_file_io.h>
#include <apr_general.h>
#include <apr_pools.h>
#include <apr_strings.h>

#include <cstdlib>
#include <type_traits>

static_assert(std::is_same_v<VXAPR::status_t, apr_status_t>);
static_assert(VXAPR::FOPEN_READ == APR_FOPEN_READ && VXAPR::FOPEN_WRITE == APR_FOPEN_WRITE &&
              VXAPR::FOPEN_CREATE == APR_FOPEN_CREATE && VXAPR::FOPEN_APPEND == APR_FOPEN_APPEND &&
              VXAPR::FOPEN_TRUNCATE == APR_FOPEN_TRUNCATE && VXAPR::FOPEN_BINARY == APR_FOPEN_BINARY &&
              VXAPR::FOPEN_EXCL == APR_FOPEN_EXCL && VXAPR::FOPEN_BUFFERED == APR_FOPEN_BUFFERED);
static_assert(VXAPR::SEEK_FROM_START == APR_SET && VXAPR::SEEK_FROM_CURRENT == APR_CUR &&
              VXAPR::SEEK_FROM_END == APR_END);

// A broken promise of the caller: fatal, and fatal even when the ERROR statement is disabled.
#define VX_APR_CHECK(expr)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(expr))                                                                                                   \
        {                                                                                                              \
            VX_ERRS() << "ASSERT (" #expr ")" << VX_ENDL;                                                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace
{
apr_pool_t* gAPRPoolp = nullptr;
VXVolatileAPRPool* gAPRVolatilePoolp = nullptr;
bool gAPRInitialized = false;

int abortfunc(int retcode)
{
    VX_WARNS("APR") << "Allocation failure in apr pool with code " << retcode << VX_ENDL;
    return 0;
}
} // namespace

void vx_init_apr()
{
    apr_initialize();
    if (!gAPRPoolp)
    {
        apr_pool_create_ex(&gAPRPoolp, nullptr, abortfunc, nullptr);
    }
    gAPRInitialized = true;
    if (!gAPRVolatilePoolp)
    {
        gAPRVolatilePoolp = new VXVolatileAPRPool(false, nullptr, 0, true);
    }
}

void vx_cleanup_apr()
{
    gAPRInitialized = false;
    VX_DEBUGS("APR") << "Cleaning up APR" << VX_ENDL;
    if (gAPRPoolp)
    {
        apr_pool_destroy(gAPRPoolp);
        gAPRPoolp = nullptr;
    }
    delete gAPRVolatilePoolp;
    gAPRVolatilePoolp = nullptr;
    apr_terminate();
}

bool vx_apr_initialized()
{
    return gAPRInitialized;
}

apr_pool_t* vx_apr_root_pool()
{
    return gAPRPoolp;
}

bool _vx_apr_warn_status(VXAPR::status_t status, const char* file, int line)
{
    if (status == APR_SUCCESS)
    {
        return false;
    }
    char buf[255];
    apr_strerror(status, buf, sizeof(buf));
    VX_WARNS("APR") << "APR: " << file << ":" << line << " " << buf << " (0x" << std::hex << status << ")" << VX_ENDL;
    return true;
}

VXAPRPool::VXAPRPool(apr_pool_t* parent, size_t maxSize, bool releasePoolOnDestruction)
    : mParent(parent), mMaxSize(maxSize), mReleasePoolOnDestruction(releasePoolOnDestruction)
{
    createAPRPool();
}

VXAPRPool::~VXAPRPool()
{
    releaseAPRPool();
}

void VXAPRPool::createAPRPool()
{
    if (mPool)
    {
        return;
    }
    // Without the runtime a pool creation would crash inside it; say why instead.
    VX_APR_CHECK(vx_apr_initialized() || mParent);
    mStatus = apr_pool_create(&mPool, mParent);
    vx_apr_warn_status(mStatus);
    if (mPool && mMaxSize > 0)
    {
        apr_allocator_max_free_set(apr_pool_allocator_get(mPool), mMaxSize);
    }
}

void VXAPRPool::releaseAPRPool()
{
    if (!mPool)
    {
        return;
    }
    if (isOwned())
    {
        apr_pool_destroy(mPool);
    }
    mPool = nullptr;
}

VXVolatileAPRPool::VXVolatileAPRPool(bool isLocal, apr_pool_t* parent, size_t maxSize, bool releasePoolOnDestruction)
    : VXAPRPool(parent, maxSize, releasePoolOnDestruction), mMutexp(std::make_unique<std::mutex>())
{
}

VXVolatileAPRPool::~VXVolatileAPRPool()
{
    mMutexp.reset();
}

apr_pool_t* VXVolatileAPRPool::getVolatileAPRPool()
{
    std::lock_guard<std::mutex> lock(*mMutexp);
    ++mNumTotalRef;
    ++mNumActiveRef;
    createAPRPool();
    return mPool;
}

void VXVolatileAPRPool::clearVolatileAPRPool()
{
    std::lock_guard<std::mutex> lock(*mMutexp);
    VX_APR_CHECK(mNumActiveRef > 0);
    --mNumActiveRef;
    if (mNumActiveRef == 0)
    {
        if (mNumTotalRef > 1024)
        {
            // Bounds what the pool can accumulate: destroy it, the next user creates a fresh one.
            mNumTotalRef = 0;
            releaseAPRPool();
        }
        else if (mPool)
        {
            apr_pool_clear(mPool);
        }
    }
}

int32_t VXVolatileAPRPool::getNumActiveRef() const
{
    std::lock_guard<std::mutex> lock(*mMutexp);
    return mNumActiveRef;
}

int32_t VXVolatileAPRPool::getTotalCount() const
{
    std::lock_guard<std::mutex> lock(*mMutexp);
    return mNumTotalRef;
}

bool VXVolatileAPRPool::hasPool() const
{
    std::lock_guard<std::mutex> lock(*mMutexp);
    return mPool != nullptr;
}

VXAPRFile::VXAPRFile() = default;

VXAPRFile::VXAPRFile(const std::string& filename, int32_t flags, VXVolatileAPRPool* pool)
{
    openImpl(filename, flags, pool, nullptr, false);
}

VXAPRFile::~VXAPRFile()
{
    close();
}

VXAPR::status_t VXAPRFile::close()
{
    apr_status_t status = APR_SUCCESS;
    if (mFile)
    {
        status = apr_file_close(mFile);
        mFile = nullptr;
    }
    if (mCurrentFilePoolp)
    {
        mCurrentFilePoolp->clearVolatileAPRPool();
        mCurrentFilePoolp = nullptr;
    }
    return status;
}

VXAPR::status_t VXAPRFile::open(const std::string& filename, int32_t flags, VXVolatileAPRPool* pool, int32_t* sizep)
{
    return openImpl(filename, flags, pool, sizep, true);
}

VXAPR::status_t VXAPRFile::openImpl(const std::string& filename, int32_t flags, VXVolatileAPRPool* pool, int32_t* sizep,
                                    bool checks)
{
    if (checks)
    {
        VX_APR_CHECK(!mFile);
        VX_APR_CHECK(!mCurrentFilePoolp);
    }
    mCurrentFilePoolp = pool ? pool : gAPRVolatilePoolp;
    VX_APR_CHECK(mCurrentFilePoolp);
    apr_pool_t* aprPool = mCurrentFilePoolp->getVolatileAPRPool();

    apr_status_t status = apr_file_open(&mFile, filename.c_str(), flags, APR_OS_DEFAULT, aprPool);
    if (status != APR_SUCCESS || !mFile)
    {
        mFile = nullptr;
        if (sizep)
        {
            *sizep = 0;
        }
    }
    else if (sizep)
    {
        int32_t fileSize = 0;
        apr_off_t offset = 0;
        if (apr_file_seek(mFile, APR_END, &offset) == APR_SUCCESS)
        {
            VX_APR_CHECK(offset <= 0x7fffffff);
            fileSize = static_cast<int32_t>(offset);
            offset = 0;
            apr_file_seek(mFile, APR_SET, &offset);
        }
        *sizep = fileSize;
    }

    if (!mFile)
    {
        mCurrentFilePoolp->clearVolatileAPRPool();
        mCurrentFilePoolp = nullptr;
    }
    return status;
}

VXAPR::status_t VXAPRFile::open(const std::string& filename, int32_t flags, bool use_global_pool)
{
    VX_APR_CHECK(!mFile);
    VX_APR_CHECK(!mCurrentFilePoolp);
    VX_APR_CHECK(use_global_pool);
    VX_APR_CHECK(gAPRPoolp);
    apr_status_t status = apr_file_open(&mFile, filename.c_str(), flags, APR_OS_DEFAULT, gAPRPoolp);
    if (status != APR_SUCCESS || !mFile)
    {
        mFile = nullptr;
    }
    return status;
}

int32_t VXAPRFile::read(void* buf, int32_t nbytes)
{
    if (!mFile)
    {
        VX_WARNS() << "apr mFile is removed by somebody else. Can not read." << VX_ENDL;
        return 0;
    }
    apr_size_t sz = nbytes > 0 ? static_cast<apr_size_t>(nbytes) : 0;
    apr_status_t status = apr_file_read(mFile, buf, &sz);
    if (status != APR_SUCCESS)
    {
        // End of file is an ordinary outcome of a read that asked for more than was left.
        if (status != APR_EOF)
        {
            vx_apr_warn_status(status);
        }
        return 0;
    }
    VX_APR_CHECK(sz <= 0x7fffffff);
    return static_cast<int32_t>(sz);
}

int32_t VXAPRFile::write(const void* buf, int32_t nbytes)
{
    if (!mFile)
    {
        VX_WARNS() << "apr mFile is removed by somebody else. Can not write." << VX_ENDL;
        return 0;
    }
    apr_size_t sz = nbytes > 0 ? static_cast<apr_size_t>(nbytes) : 0;
    apr_status_t status = apr_file_write(mFile, buf, &sz);
    if (status != APR_SUCCESS)
    {
        vx_apr_warn_status(status);
        return 0;
    }
    VX_APR_CHECK(sz <= 0x7fffffff);
    return static_cast<int32_t>(sz);
}

int32_t VXAPRFile::seek(int where, int32_t offset)
{
    return seek(mFile, where, offset);
}

int32_t VXAPRFile::seek(apr_file_t* file, int where, int32_t offset)
{
    if (!file)
    {
        return -1;
    }
    apr_off_t apr_offset = 0;
    apr_status_t status;
    if (offset < 0)
    {
        status = apr_file_seek(file, APR_END, &apr_offset);
    }
    else
    {
        apr_offset = offset;
        status = apr_file_seek(file, static_cast<apr_seek_where_t>(where), &apr_offset);
    }
    if (status != APR_SUCCESS)
    {
        vx_apr_warn_status(status);
        return -1;
    }
    VX_APR_CHECK(apr_offset <= 0x7fffffff);
    return static_cast<int32_t>(apr_offset);
}

void VXAPRFile::flush()
{
    if (mFile)
    {
        apr_file_flush(mFile);
    }
}
