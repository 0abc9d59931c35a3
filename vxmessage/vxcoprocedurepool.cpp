#include "vxcoprocedurepool.h"

#include "vxhttpcoroutineadapter.h"

#include "vxcoros.h"
#include "vxerror.h"
#include "vxevents.h"
#include "vxexception.h"

#include <chrono>
#include <new>

VXCoprocedurePool::CoprocQueue::CoprocQueue(size_t capacity) : VXThreadSafeQueue(capacity > 0 ? capacity - 1 : 0) {}

VXCoprocedurePool::QueueStatus VXCoprocedurePool::CoprocQueue::tryPushNow(QueuedCoproc::ptr_t item)
{
    Lock lock(*this);
    if (mClosed)
    {
        return QUEUE_CLOSED;
    }
    return push_(lock, std::move(item)) ? QUEUE_SUCCESS : QUEUE_FULL;
}

VXCoprocedurePool::QueueStatus VXCoprocedurePool::CoprocQueue::popUntil(const time_point_t& until,
                                                                        QueuedCoproc::ptr_t& item)
{
    switch (tryPopUntil(until, item))
    {
    case POPPED:
        return QUEUE_SUCCESS;
    case DONE:
        return QUEUE_CLOSED;
    default:
        return QUEUE_TIMEOUT;
    }
}

VXCoprocedurePool::VXCoprocedurePool(const std::string& name, size_t poolSize, size_t queueSize)
    : mName(name), mPoolSize(poolSize), mQueueSize(queueSize)
{
    vx_assert(mQueueSize > mPoolSize);

    try
    {
        mShared = std::make_shared<Shared>(name, queueSize);
        // The listener keeps its own share of the queue and never the pool, which may be gone when the
        // application's status changes.
        try
        {
            mStatusConnection = VXEventPumps::getInstance()->getOrCreate("VXApp").listen(
                name + "_pool",
                [shared = mShared, poolName = name](const VXSD& event)
                {
                    const std::string status = event["status"].asString();
                    if (status != "running")
                    {
                        VX_INFOS("CoProcMgr")
                            << "Pool " << poolName << " closing queue because status " << status << VX_ENDL;
                        shared->mQueue.close();
                    }
                    return false;
                });
        }
        catch (const VXEventPump::DupListenerName&)
        {
            VX_WARNS("CoProcMgr") << "Attempted to register dupplicate listener name: " << name
                                  << "_pool. Failed to start listener." << VX_ENDL;
        }

        for (size_t count = 0; count < mPoolSize; ++count)
        {
            auto adapter = std::make_shared<VXCoreHttpUtil::HttpCoroutineAdapter>(name + "Adapter", mHttpPolicyId);
            VXCoros::getInstance()->launch("VXCoprocedurePool(" + name + ")::coprocedureInvokerCoro",
                                           [shared = mShared, adapter]() { coprocedureInvokerCoro(shared, adapter); });
        }
    }
    catch (const std::bad_alloc&)
    {
        VXError::showOutOfMemoryWarning();
        VX_ERRS() << "Bad memory allocation in VXCoprocedurePool::VXCoprocedurePool!" << VX_ENDL;
    }

    VX_INFOS("CoProcMgr") << "Created coprocedure pool named \"" << mName << "\" with " << mPoolSize
                          << " items, queue max " << mQueueSize << VX_ENDL;
}

VXCoprocedurePool::~VXCoprocedurePool()
{
    close();
    mStatusConnection.disconnect();
}

void VXCoprocedurePool::close()
{
    if (mShared)
    {
        mShared->mQueue.close();
    }
}

uint64_t VXCoprocedurePool::countPending() const
{
    return mShared ? mShared->mPendingCount : 0;
}

VXUUID VXCoprocedurePool::enqueueCoprocedure(const std::string& name, CoprocedureFn procedure)
{
    VXUUID id;
    id.generate();

    if (mName == "AIS")
    {
        VX_DEBUGS("CoProcMgr", "Inventory") << "Coprocedure(" << name << ") enqueuing with id=" << id << " in pool \""
                                            << mName << "\" at " << mShared->mPendingCount << VX_ENDL;
        if (mShared->mPendingCount >= mQueueSize - 1)
        {
            VX_WARNS("CoProcMgr", "Inventory")
                << "About to run out of queue space for Coprocedure(" << name << ") enqueuing with id=" << id
                << " Already pending:" << mShared->mPendingCount << VX_ENDL;
        }
    }
    else
    {
        VX_DEBUGS("CoProcMgr") << "Coprocedure(" << name << ") enqueuing with id=" << id << " in pool \"" << mName
                               << "\" at " << mShared->mPendingCount << VX_ENDL;
    }

    const QueueStatus status =
        mShared->mQueue.tryPushNow(std::make_shared<QueuedCoproc>(name, id, std::move(procedure)));
    if (status == QUEUE_SUCCESS)
    {
        ++mShared->mPendingCount;
        return id;
    }
    if (status == QUEUE_CLOSED)
    {
        VX_WARNS("CoProcMgr") << "Discarding coprocedure '" << name << "' because shutdown" << VX_ENDL;
        return VXUUID::null;
    }
    // Logged at WARN: an ERROR statement ends the process, and a full queue is the caller's to handle.
    VX_WARNS("CoProcMgr") << "Enqueue into '" << name << "' failed (" << static_cast<int>(status)
                          << "; pending: " << mShared->mPendingCount << ")" << VX_ENDL;
    return VXUUID::null;
}

namespace
{
// Restores the coroutine's status text however the wait ends.
class StatusSwap
{
public:
    explicit StatusSwap(const std::string& status) : mSaved(VXCoros::getStatus()) { VXCoros::setStatus(status); }
    ~StatusSwap() { VXCoros::setStatus(mSaved); }
    StatusSwap(const StatusSwap&) = delete;
    StatusSwap& operator=(const StatusSwap&) = delete;

private:
    std::string mSaved;
};
} // namespace

void VXCoprocedurePool::coprocedureInvokerCoro(const std::shared_ptr<Shared>& shared, adapter_ptr_t adapter)
{
    for (;;)
    {
        QueuedCoproc::ptr_t coproc;
        QueueStatus status = QUEUE_TIMEOUT;
        try
        {
            StatusSwap swap("waiting for work for 10s");
            status = shared->mQueue.popUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10), coproc);
        }
        catch (const VXThreadSafeQueueInterrupt&)
        {
            // This thread can no longer wait: the program is ending.
            return;
        }
        if (status == QUEUE_CLOSED)
        {
            return;
        }
        if (status != QUEUE_SUCCESS)
        {
            VX_DEBUGS_ONCE("CoProcMgr") << "pool '" << shared->mName << "' waiting." << VX_ENDL;
            continue;
        }

        --shared->mPendingCount;
        VX_DEBUGS("CoProcMgr") << "Dequeued and invoking coprocedure(" << coproc->mName << ") with id=" << coproc->mId
                               << " in pool \"" << shared->mName << "\" (" << shared->mPendingCount << " left)"
                               << VX_ENDL;
        try
        {
            coproc->mProcedure(adapter, coproc->mId);
        }
        catch (const VXCoros::Stop& e)
        {
            VX_INFOS("VXCoros") << "coprocedureInvokerCoro terminating because " << e.what() << VX_ENDL;
            throw;
        }
        catch (...)
        {
            VX_LOG_UNHANDLED_EXCEPTION("Coprocedure('" + coproc->mName + "', id=" + coproc->mId.asString() +
                                       ") in pool '" + shared->mName + "'");
            continue;
        }
        VX_DEBUGS("CoProcMgr") << "Finished coprocedure(" << coproc->mName << ")"
                               << " in pool \"" << shared->mName << "\"" << VX_ENDL;
    }
}
