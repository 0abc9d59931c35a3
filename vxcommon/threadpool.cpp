// Thread pools: width from the settings, start, the status listener and the bounded close.
#include "threadpool.h"

#include "commoncontrol.h"
#include "vxerror.h"
#include "vxevents.h"
#include "vxsd.h"
#include "vxsdserialize.h"
#include "vxthread.h"

#include <boost/fiber/algo/round_robin.hpp>
#include <boost/fiber/operations.hpp>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace VX
{
namespace
{
struct PoolRegistry
{
    std::mutex mutex;
    std::map<std::string, ThreadPoolBase*> pools;
};

PoolRegistry& poolRegistry()
{
    static PoolRegistry* sRegistry = new PoolRegistry();
    return *sRegistry;
}

constexpr auto RETIRE_WAIT = std::chrono::seconds(5);

// The fiber scheduling of pool threads: round robin, but an idle thread sleeps a millisecond at a time instead of
// waiting to be told, so wake-ups from other threads are not needed. A coroutine readied from another thread
// (a queue item for a waiting pop, a reply) runs at the next turn, a millisecond later at most.
class sleepy_robin : public boost::fibers::algo::round_robin
{
public:
    void suspend_until(const std::chrono::steady_clock::time_point&) noexcept override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void notify() noexcept override {}
};

std::string poolThreadName(const std::string& logName, size_t i, size_t width)
{
    return logName + ":" + std::to_string(i) + "/" + std::to_string(width);
}
} // namespace

// Shared with the thread, so a thread abandoned by a timed-out close never touches a freed slot.
struct ThreadPoolBase::ThreadSlot
{
    std::string name;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
};

ThreadPoolBase::ThreadPoolBase(const std::string& name, size_t defaultWidth, WorkQueueBase* queue, bool autoShutdown)
    : mName(name), mQueue(queue), mAutoShutdown(autoShutdown), mLogName("ThreadPool:" + name),
      mThreadCount(getConfiguredWidth(name, defaultWidth)), mSelf(this, [](ThreadPoolBase*) {})
{
    PoolRegistry& reg = poolRegistry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.pools.count(mName))
    {
        VX_ERRS("ThreadPool") << "VX::ThreadPoolBase instance with key " << mName << " already exists!" << VX_ENDL;
    }
    reg.pools[mName] = this;
}

ThreadPoolBase::~ThreadPoolBase()
{
    close();
    if (!VXEventPumps::wasDeleted() && VXEventPumps::instanceExists())
    {
        if (VXEventPump* pump = VXEventPumps::getInstance()->find("VXApp"))
        {
            pump->removeListener(mLogName);
        }
    }
    {
        PoolRegistry& reg = poolRegistry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto found = reg.pools.find(mName);
        if (found != reg.pools.end() && found->second == this)
        {
            reg.pools.erase(found);
        }
    }
    const auto end = std::chrono::steady_clock::now() + RETIRE_WAIT;
    while (mSelf.use_count() > 1 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mSelf.reset();
    if (mAbandoned)
    {
        // Kept for the rest of the process: an abandoned thread still runs on them.
        static std::mutex sGraveMutex;
        static auto* sQueues = new std::vector<std::unique_ptr<WorkQueueBase>>();
        static auto* sSlots = new std::vector<std::unique_ptr<ThreadSlot>>();
        std::lock_guard<std::mutex> lock(sGraveMutex);
        sQueues->push_back(std::move(mQueue));
        for (auto& slot : mThreads)
        {
            sSlots->push_back(std::move(slot));
        }
    }
}

std::shared_ptr<ThreadPoolBase> ThreadPoolBase::getInstance(const std::string& name)
{
    PoolRegistry& reg = poolRegistry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto found = reg.pools.find(name);
    return found == reg.pools.end() ? nullptr : found->second->mSelf;
}

size_t ThreadPoolBase::getConfiguredWidth(const std::string& name, size_t defaultWidth)
{
    VXSD sizes;
    try
    {
        // Asked over the settings pump: this library cannot see the settings groups themselves.
        sizes = CommonControl::get("Global", "ThreadPoolSizes");
        if (sizes.type() == VXSD::TypeUndefined)
        {
            VX_WARNS("ThreadPool") << "No 'ThreadPoolSizes' setting for ThreadPool '" << name << "'" << VX_ENDL;
        }
    }
    catch (const std::exception& error)
    {
        VX_WARNS("ThreadPool") << "Can't check 'ThreadPoolSizes': " << error.what() << VX_ENDL;
        sizes = VXSD();
    }
    VX_DEBUGS("ThreadPool") << "ThreadPoolSizes = " << sizes << VX_ENDL;
    const VXSD& entry = static_cast<const VXSD&>(sizes)[name];
    if (entry.type() != VXSD::TypeInteger)
    {
        return defaultWidth;
    }
    const int configured = entry.asInteger();
    if (configured < 0 || static_cast<size_t>(configured) > MAX_WIDTH)
    {
        VX_WARNS("ThreadPool") << "ThreadPoolSizes gives " << name << " the width " << configured << "; using "
                               << MAX_WIDTH << VX_ENDL;
        return MAX_WIDTH;
    }
    return static_cast<size_t>(configured);
}

std::vector<std::string> ThreadPoolBase::getThreadNames() const
{
    std::vector<std::string> names;
    for (const auto& slot : mThreads)
    {
        names.push_back(slot->name);
    }
    return names;
}

void ThreadPoolBase::start()
{
    for (size_t i = 1; i <= mThreadCount; ++i)
    {
        auto slot = std::make_unique<ThreadSlot>();
        slot->name = poolThreadName(mLogName, i, mThreadCount);
        ThreadSlot* raw = slot.get();
        mThreads.push_back(std::move(slot));
        // std::system_error from a thread that cannot be made goes to the caller.
        raw->thread = std::thread([this, raw] { threadBody(raw); });
    }
    if (mAutoShutdown)
    {
        VXEventPumps::getInstance()->getOrCreate("VXApp").listen(mLogName, [this](const VXSD& event)
                                                                 { return poolStatusListener(event); });
        mListening = true;
    }
}

bool ThreadPoolBase::poolStatusListener(const VXSD& event)
{
    const std::string status = event["status"].asString();
    if (status != "running")
    {
        VX_DEBUGS("ThreadPool") << mLogName << " saw " << status << VX_ENDL;
        close();
    }
    return false;
}

void ThreadPoolBase::threadBody(ThreadSlot* slot)
{
    // Coroutines launched by work items share the thread under this scheduling.
    boost::fibers::use_scheduling_algorithm<sleepy_robin>();
    vx_set_thread_name(slot->name);
    VX_INFOS("THREAD") << "Started thread " << slot->name << VX_ENDL;
    VX_DEBUGS("ThreadPool") << slot->name << " starting" << VX_ENDL;
    run();
    VX_DEBUGS("ThreadPool") << slot->name << " stopping" << VX_ENDL;
    std::lock_guard<std::mutex> lock(slot->mutex);
    slot->finished = true;
    slot->ended.notify_all();
}

void ThreadPoolBase::run()
{
    mQueue->runUntilClosed();
}

void ThreadPoolBase::close(std::chrono::milliseconds drainTime, std::chrono::milliseconds joinTime)
{
    if (mClosed)
    {
        return;
    }
    mClosed = true;
    VX_DEBUGS("ThreadPool") << mLogName << " closing queue and joining threads" << VX_ENDL;
    mQueue->close();
    if (mThreads.empty())
    {
        if (size_t dropped = mQueue->discardQueued())
        {
            VX_WARNS("ThreadPool") << mLogName << " has no threads; dropped " << dropped << " queued items" << VX_ENDL;
        }
    }
    auto waitAll = [this](std::chrono::steady_clock::time_point until)
    {
        bool all = true;
        for (const auto& slot : mThreads)
        {
            std::unique_lock<std::mutex> lock(slot->mutex);
            all = slot->ended.wait_until(lock, until, [&] { return slot->finished; }) && all;
        }
        return all;
    };
    if (!waitAll(std::chrono::steady_clock::now() + drainTime))
    {
        if (size_t dropped = mQueue->discardQueued())
        {
            VX_WARNS("ThreadPool") << mLogName << " still busy after " << drainTime.count() << " ms; dropped "
                                   << dropped << " queued items" << VX_ENDL;
        }
        waitAll(std::chrono::steady_clock::now() + joinTime);
    }
    for (const auto& slot : mThreads)
    {
        if (!slot->thread.joinable())
        {
            continue;
        }
        VX_DEBUGS("ThreadPool") << mLogName << " waiting on thread " << slot->name << VX_ENDL;
        bool finished;
        {
            std::lock_guard<std::mutex> lock(slot->mutex);
            finished = slot->finished;
        }
        if (finished)
        {
            slot->thread.join();
        }
        else
        {
            // An item that never returns cannot be interrupted; the thread and what it uses are left behind
            // rather than the caller hanging.
            VX_WARNS("ThreadPool") << mLogName << " abandoning thread " << slot->name
                                   << ", which is stuck in a work item" << VX_ENDL;
            slot->thread.detach();
            mAbandoned = true;
        }
    }
    VX_DEBUGS("ThreadPool") << mLogName << " shutdown complete" << VX_ENDL;
}

} // namespace VX
