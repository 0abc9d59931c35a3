// Request queue: appends from any thread, whole-batch takes by the service thread, and the stop.
#include "vxhttprequestqueue.h"

#include "vxerror.h"

namespace VXCore
{
HttpRequestQueue* HttpRequestQueue::sInstance = nullptr;

void HttpRequestQueue::init()
{
    vx_assert(! sInstance);
    sInstance = new HttpRequestQueue();
}

void HttpRequestQueue::term()
{
    if (sInstance)
    {
        sInstance->release();
        sInstance = nullptr;
    }
}

HttpStatus HttpRequestQueue::addOp(const opPtr_t& op)
{
    bool wasEmpty = false;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (mQueueStopped)
        {
            return coreStatus(CORE_SHUTTING_DOWN);
        }
        wasEmpty = mQueue.empty();
        mQueue.push_back(op);
        if (wasEmpty)
        {
            wake = mWakeHook;
        }
    }
    if (wasEmpty)
    {
        mQueueCV.notify_all();
        if (wake)
        {
            wake();
        }
    }
    return HttpStatus();
}

void HttpRequestQueue::fetchAll(bool wait, OpContainer& ops)
{
    vx_assert(ops.empty());
    std::unique_lock<std::mutex> lock(mQueueMutex);
    if (mQueue.empty())
    {
        if (!wait)
        {
            return;
        }
        mQueueCV.wait(lock, [this] { return !mQueue.empty() || mQueueStopped; });
        if (mQueue.empty())
        {
            return;
        }
    }
    ops.swap(mQueue);
}

void HttpRequestQueue::setWakeHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mWakeHook = std::move(hook);
}

bool HttpRequestQueue::stopQueue()
{
    bool stoppedNow = false;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        stoppedNow = !mQueueStopped;
        mQueueStopped = true;
    }
    mQueueCV.notify_all();
    return stoppedNow;
}
} // namespace VXCore
