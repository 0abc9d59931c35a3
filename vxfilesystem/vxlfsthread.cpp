// The local file-system thread: queued file writes and reads on the thread's own file pool.
#include "vxlfsthread.h"

#include "vxapr.h"
#include "vxerror.h"

#include <chrono>
#include <thread>

VXLFSThread* VXLFSThread::sInstance = nullptr;

VXLFSThread::Responder::~Responder() = default;

void VXLFSThread::initClass(bool local_is_threaded)
{
    vx_assert(sInstance == nullptr);
    sInstance = new VXLFSThread(local_is_threaded);
}

int32_t VXLFSThread::updateClass(uint32_t ms_elapsed)
{
    return sInstance->updateQueue(static_cast<float>(ms_elapsed));
}

void VXLFSThread::cleanupClass()
{
    // An unthreaded queue never ran as a thread, so its status alone would not make it abort what is left.
    sInstance->mAbortAll.store(true);
    sInstance->setQuitting();
    // A budget of 0 would let an unthreaded queue make no progress at all.
    constexpr float DRAIN_BUDGET_MS = 10.0f;
    while (sInstance->getPending() > 0)
    {
        sInstance->updateQueue(DRAIN_BUDGET_MS);
        if (sInstance->isThreaded())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    sInstance->shutdown();
    delete sInstance;
    sInstance = nullptr;
}

VXLFSThread::VXLFSThread(bool threaded) : VXQueuedThread("LFS", threaded, false)
{
    if (!mLocalAPRFilePoolp)
    {
        mLocalAPRFilePoolp = std::make_unique<VXVolatileAPRPool>();
    }
}

VXQueuedThread::handle_t VXLFSThread::write(const std::string& filename, uint8_t* buffer, int32_t offset,
                                            int32_t numbytes, Responder* responder)
{
    const handle_t handle = nextHandle();
    if (numbytes <= 0)
    {
        VX_WARNS() << "VXLFSThread: Request with numbytes = " << numbytes << VX_ENDL;
    }
    Request* req = new Request(this, handle, FILE_WRITE, filename, buffer, offset, numbytes, responder);
    if (!addRequest(req))
    {
        VX_ERRS() << "VXLFSThread::write called after the LFS thread began quitting: " << filename << VX_ENDL;
    }
    return handle;
}

VXLFSThread::Request::Request(VXLFSThread* thread, handle_t handle, operation_t op, const std::string& filename,
                              uint8_t* buffer, int32_t offset, int32_t numbytes, Responder* responder)
    : QueuedRequest(handle, FLAG_AUTO_RELEASE), mThread(thread), mOperation(op), mFileName(filename), mBuffer(buffer),
      mOffset(offset), mBytes(numbytes), mResponder(responder)
{
}

VXLFSThread::Request::~Request() = default;

void VXLFSThread::Request::deleteRequest()
{
    if (getStatus() == STATUS_QUEUED)
    {
        VX_ERRS() << "Attempt to delete a queued VXLFSThread::Request!" << VX_ENDL;
    }
    if (mResponder.notNull())
    {
        mResponder->completed(0);
        mResponder = nullptr;
    }
    QueuedRequest::deleteRequest();
}

bool VXLFSThread::Request::processRequest()
{
    if (mThread->mAbortAll.load())
    {
        mBytesRead = 0;
        return true;
    }
    VXVolatileAPRPool* pool = mThread->mLocalAPRFilePoolp.get();
    VXAPRFile infile;
    if (mOperation == FILE_READ)
    {
        infile.open(mFileName, VXAPR::FOPEN_READ | VXAPR::FOPEN_BINARY, pool);
        if (!infile.isOpen())
        {
            VX_WARNS() << "VXLFS: Unable to read file: " << mFileName << VX_ENDL;
            mBytesRead = 0;
            return true;
        }
        const int32_t off =
            mOffset < 0 ? infile.seek(VXAPR::SEEK_FROM_END, 0) : infile.seek(VXAPR::SEEK_FROM_START, mOffset);
        vx_assert(off >= 0);
        mBytesRead = mBytes > 0 ? infile.read(mBuffer, mBytes) : 0;
    }
    else if (mOperation == FILE_WRITE)
    {
        int32_t flags = VXAPR::FOPEN_WRITE | VXAPR::FOPEN_CREATE | VXAPR::FOPEN_BINARY;
        if (mOffset < 0)
        {
            flags |= VXAPR::FOPEN_APPEND;
        }
        infile.open(mFileName, flags, pool);
        if (!infile.isOpen())
        {
            VX_WARNS() << "VXLFS: Unable to write file: " << mFileName << VX_ENDL;
            mBytesRead = 0;
            return true;
        }
        if (mOffset >= 0 && infile.seek(VXAPR::SEEK_FROM_START, mOffset) < 0)
        {
            VX_WARNS() << "VXLFS: Unable to write file (seek failed): " << mFileName << VX_ENDL;
            mBytesRead = 0;
            infile.close();
            return true;
        }
        mBytesRead = mBytes > 0 ? infile.write(mBuffer, mBytes) : 0;
    }
    else
    {
        VX_ERRS() << "VXLFSThread::unknown operation: " << static_cast<int>(mOperation) << VX_ENDL;
    }
    infile.close();
    return true;
}

void VXLFSThread::Request::onFinished(bool completed)
{
    if (mResponder.notNull())
    {
        mResponder->completed(completed ? mBytesRead : 0);
        mResponder = nullptr;
    }
}
