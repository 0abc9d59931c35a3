// Queued thread: the request table, passes run through the request queue, waits and the bounded shutdown.
#include "vxqueuedthread.h"

#include "vxerror.h"
#include "vxmutex.h"
#include "vxtimer.h"

#include <thread>

// ---------------------------------------------------------------------------------------------------------------
// VXSimpleHash

void VXSimpleHash::insert(VXSimpleHashEntry* entry)
{
    const uint32_t index = getIndex(entry->getHashKey());
    entry->setNextEntry(mBuckets[index]);
    mBuckets[index] = entry;
}

VXSimpleHashEntry* VXSimpleHash::find(uint32_t key) const
{
    for (VXSimpleHashEntry* entry = mBuckets[getIndex(key)]; entry; entry = entry->getNextEntry())
    {
        if (entry->getHashKey() == key)
        {
            return entry;
        }
    }
    return nullptr;
}

bool VXSimpleHash::erase(uint32_t key)
{
    const uint32_t index = getIndex(key);
    VXSimpleHashEntry* previous = nullptr;
    for (VXSimpleHashEntry* entry = mBuckets[index]; entry; previous = entry, entry = entry->getNextEntry())
    {
        if (entry->getHashKey() == key)
        {
            if (previous)
            {
                previous->setNextEntry(entry->getNextEntry());
            }
            else
            {
                mBuckets[index] = entry->getNextEntry();
            }
            entry->setNextEntry(nullptr);
            return true;
        }
    }
    return false;
}

size_t VXSimpleHash::getLength() const
{
    size_t count = 0;
    for (VXSimpleHashEntry* head : mBuckets)
    {
        for (VXSimpleHashEntry* entry = head; entry; entry = entry->getNextEntry())
        {
            ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// VXQueuedThread::QueuedRequest

VXQueuedThread::QueuedRequest::QueuedRequest(handle_t handle, uint32_t flags)
    : VXSimpleHashEntry(handle), mFlags(flags), mDeferUntil(std::chrono::steady_clock::now())
{
}

VXQueuedThread::QueuedRequest::~QueuedRequest()
{
    if (mStatus.load() != STATUS_DELETED)
    {
        VX_ERRS() << "VXQueuedThread::QueuedRequest deleted with status " << static_cast<uint32_t>(mStatus.load())
                  << VX_ENDL;
    }
}

void VXQueuedThread::QueuedRequest::deleteRequest()
{
    vx_assert(mStatus != STATUS_INPROGRESS);
    setStatus(STATUS_DELETED);
    delete this;
}

// ---------------------------------------------------------------------------------------------------------------
// VXQueuedThread

VXQueuedThread::VXQueuedThread(const std::string& name, bool threaded, bool shouldPause)
    : VXThread(name), mRequestQueue(name, 1024 * 1024, true), mThreaded(threaded)
{
    if (auto mainloop = VX::WorkQueueBase::getInstance("mainloop"))
    {
        mMainQueue = mainloop->getWeak();
    }
    if (mThreaded && shouldPause)
    {
        pause();
    }
}

void VXQueuedThread::ensureStarted()
{
    if (mThreaded && !mShutDown.load())
    {
        std::call_once(mStartOnce, [this] { start(); });
    }
}

VXQueuedThread::~VXQueuedThread()
{
    // Derived threads shut down in their own destructors; this catches those that did not.
    VXQueuedThread::shutdown();
}

VXQueuedThread::handle_t VXQueuedThread::nextHandle()
{
    // Several clients may add requests; the counter skips the null handle when it wraps.
    handle_t handle;
    do
    {
        handle = ++mNextHandle;
    } while (handle == nullHandle());
    return handle;
}

bool VXQueuedThread::addRequest(QueuedRequest* req)
{
    if (isQuitting() || mShutDown.load())
    {
        return false;
    }
    {
        VXMutexScopedLock lock(mDataLock);
        req->setStatus(STATUS_QUEUED);
        mRequestHash.insert(req);
    }
    ensureStarted();
    postProcess(req);
    // Only wakes a body waiting for work; a paused thread stays paused.
    wake();
    return true;
}

void VXQueuedThread::postProcess(QueuedRequest* req)
{
    // A refused post (the queue closed at application shutdown) leaves the request queued in the table,
    // where shutdown counts it as unprocessed.
    mRequestQueue.post([this, req] { processRequest(req); });
}

VXQueuedThread::QueuedRequest* VXQueuedThread::findRequest(handle_t handle)
{
    if (handle == nullHandle() || !mDataLock)
    {
        return nullptr;
    }
    VXMutexScopedLock lock(mDataLock);
    return static_cast<QueuedRequest*>(mRequestHash.find(handle));
}

void VXQueuedThread::requestAbort(handle_t handle, bool autoRelease)
{
    if (!mDataLock)
    {
        return;
    }
    VXMutexScopedLock lock(mDataLock);
    if (auto* req = static_cast<QueuedRequest*>(mRequestHash.find(handle)))
    {
        req->setFlags(uint32_t(FLAG_ABORT) | (autoRelease ? uint32_t(FLAG_AUTO_RELEASE) : 0u));
    }
}

bool VXQueuedThread::completeRequest(handle_t handle)
{
    if (!mDataLock)
    {
        return false;
    }
    VXMutexScopedLock lock(mDataLock);
    auto* req = static_cast<QueuedRequest*>(mRequestHash.find(handle));
    if (!req)
    {
        return false;
    }
    vx_assert(req->getStatus() != STATUS_QUEUED);
    vx_assert(req->getStatus() != STATUS_INPROGRESS);
    mRequestHash.erase(handle);
    req->deleteRequest();
    return true;
}

bool VXQueuedThread::processRequest(QueuedRequest* req)
{
    mIdle.store(false);
    mDataLock->lock();
    status_t outcome = STATUS_ABORTED;
    if (!(req->getFlags() & FLAG_ABORT) && !isQuitting())
    {
        vx_assert(req->getStatus() == STATUS_QUEUED);
        req->setStatus(STATUS_INPROGRESS);
        mDataLock->unlock();

        if (req->getDeferredUntil() > std::chrono::steady_clock::now())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (req->getDeferredUntil() > std::chrono::steady_clock::now())
        {
            {
                VXMutexScopedLock lock(mDataLock);
                req->setStatus(STATUS_QUEUED);
            }
            postProcess(req);
            mIdle.store(true);
            return true;
        }
        if (!req->processRequest())
        {
            {
                VXMutexScopedLock lock(mDataLock);
                req->setStatus(STATUS_QUEUED);
                req->mDeferUntil = std::chrono::steady_clock::now() + RETRY_DELAY;
            }
            postProcess(req);
            mIdle.store(true);
            return true;
        }
        mDataLock->lock();
        outcome = STATUS_FINISHED;
    }
    req->setStatus(outcome);
    req->onFinished(outcome == STATUS_FINISHED);
    if (req->getFlags() & FLAG_AUTO_RELEASE)
    {
        mRequestHash.erase(req);
        req->deleteRequest();
    }
    mDataLock->unlock();
    mIdle.store(true);
    return true;
}

int32_t VXQueuedThread::updateQueue(float maxTimeMs)
{
    ensureStarted();
    if (!mStarted.load() && !mThreaded)
    {
        startThread();
        mStarted.store(true);
    }
    if (mThreaded)
    {
        if (!isQuitting() && !mShutDown.load())
        {
            mRequestQueue.post(
                [this]
                {
                    mIdle.store(false);
                    threadedUpdate();
                    mIdle.store(true);
                });
        }
        if (getPending() > 0)
        {
            unpause();
        }
    }
    else
    {
        const auto budget = std::chrono::microseconds(static_cast<int64_t>(maxTimeMs * 1000.0f));
        mRequestQueue.runUntilDeadline(std::chrono::steady_clock::now() + budget);
        threadedUpdate();
    }
    return static_cast<int32_t>(getPending());
}

size_t VXQueuedThread::getPending()
{
    return mRequestQueue.size();
}

void VXQueuedThread::run()
{
    checkPause();
    startThread();
    mStarted.store(true);
    mRequestQueue.runUntilClosed();
    endThread();
    VX_INFOS() << "VXQueuedThread " << getName() << " EXITING." << VX_ENDL;
}

bool VXQueuedThread::runCondition()
{
    return mRequestQueue.size() > 0 || !mIdle.load();
}

bool VXQueuedThread::waitForCompletion(handle_t handle, bool autoRelease)
{
    ensureStarted();
    const bool wasHeld = isPaused() || isStopped();
    bool result = false;
    for (;;)
    {
        updateQueue(0.0f);
        VXMutexScopedLock lock(mDataLock);
        auto* req = static_cast<QueuedRequest*>(mRequestHash.find(handle));
        if (!req)
        {
            break;
        }
        const status_t status = req->getStatus();
        if (status == STATUS_FINISHED || status == STATUS_ABORTED)
        {
            // An aborted request never finishes: it ends the wait as well, unsuccessfully.
            result = status == STATUS_FINISHED;
            if (autoRelease)
            {
                mRequestHash.erase(handle);
                req->deleteRequest();
            }
            break;
        }
        if (status == STATUS_QUEUED && mRequestQueue.done())
        {
            // Its pass can no longer be posted: the request queue closed under it.
            break;
        }
        if (mThreaded && isStopped())
        {
            break;
        }
        if (mThreaded)
        {
            // A short sleep rather than a bare yield: each look posts an update item to the thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (wasHeld && mThreaded && !isStopped())
    {
        pause();
    }
    return result;
}

void VXQueuedThread::waitOnPending(float timeoutSeconds)
{
    VXTimer timer;
    updateQueue(0.0f);
    for (;;)
    {
        if (mIdle.load() && getPending() == 0)
        {
            return;
        }
        if (timer.getElapsedSeconds() >= timeoutSeconds)
        {
            break;
        }
        if (mThreaded)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        updateQueue(0.0f);
    }
    VX_WARNS() << "waitOnPending() timed out after " << timeoutSeconds << " seconds in thread: " << getName()
               << VX_ENDL;
}

void VXQueuedThread::printQueueStats()
{
    const size_t pending = getPending();
    if (pending > 0)
    {
        VX_INFOS() << "Pending Requests:" << pending << " " << VX_ENDL;
    }
    else
    {
        VX_INFOS() << "Queued Thread Idle" << VX_ENDL;
    }
}

void VXQueuedThread::shutdown()
{
    if (mShutDown.exchange(true))
    {
        return;
    }
    // A thread that was never started stays so.
    std::call_once(mStartOnce, [] {});
    setQuitting();
    unpause();

    if (mThreaded)
    {
        // Closed even with passes still queued: they end their requests aborted (the thread is quitting), so
        // the body drains at once and returns instead of waiting for a close that comes too late.
        mRequestQueue.close();
        int tries = 0;
        for (; tries < SHUTDOWN_WAIT_POLLS && !isStopped(); ++tries)
        {
            std::this_thread::sleep_for(SHUTDOWN_WAIT_POLL);
            yield();
        }
        if (!isStopped())
        {
            VX_WARNS() << "~VXQueuedThread (" << getName() << ") timed out!" << VX_ENDL;
        }
    }

    // Passes still queued refer to requests about to be deleted; they must never run.
    mRequestQueue.close();
    mRequestQueue.discardQueued();

    int unprocessed = 0;
    bool active = false;
    if (mDataLock)
    {
        VXMutexScopedLock lock(mDataLock);
        for (uint32_t index = 0; index < VXSimpleHash::BUCKETS; ++index)
        {
            VXSimpleHashEntry* entry = mRequestHash.getBucket(index);
            mRequestHash.setBucket(index, nullptr);
            while (entry)
            {
                auto* req = static_cast<QueuedRequest*>(entry);
                entry = entry->getNextEntry();
                req->setNextEntry(nullptr);
                if (req->getStatus() == STATUS_INPROGRESS)
                {
                    // Still the timed-out thread's: it releases the request when the pass returns.
                    req->setFlags(FLAG_AUTO_RELEASE | FLAG_ABORT);
                    active = true;
                    continue;
                }
                if (req->getStatus() == STATUS_QUEUED)
                {
                    req->setStatus(STATUS_ABORTED);
                    ++unprocessed;
                }
                req->deleteRequest();
            }
        }
    }
    if (unprocessed > 0)
    {
        VX_WARNS() << "~VXQueuedThread() called with unpocessed requests: " << unprocessed << VX_ENDL;
    }
    if (active)
    {
        VX_WARNS() << "~VXQueuedThread() called with active requests!" << VX_ENDL;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        printQueueStats();
    }

    // Joins the body, or kills it when it still does not end.
    VXThread::shutdown();
}
