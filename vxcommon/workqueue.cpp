// Named work queues: the registry by name, the application-status listener, the item queue and the run loops.
#include "workqueue.h"

#include "vxerror.h"
#include "vxevents.h"
#include "vxexception.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <thread>

namespace VX
{
namespace
{
struct Registry
{
    std::mutex mutex;
    std::map<std::string, WorkQueueBase*> queues;
    unsigned long counter = 0;
};

Registry& queueRegistry()
{
    // Never destroyed: static queues ("mainloop") leave it while the program's statics go away.
    static Registry* sRegistry = new Registry();
    return *sRegistry;
}

// How long a queue being destroyed waits for callers that still hold a reference from a lookup.
constexpr auto RETIRE_WAIT = std::chrono::seconds(5);
// Most items a serving thread takes at once.
constexpr size_t RUN_BATCH = 16;
// Items that take less than this are batched.
constexpr std::chrono::microseconds SHORT_ITEM{20};
} // namespace

void detail::log_rethrow_from_postto()
{
    VX_INFOS("VXCoros") << "Rethrowing exception from WorkQueueBase::postTo" << VX_ENDL;
}

WorkQueueBase::WorkQueueBase(const std::string& name, bool autoShutdown)
    : mName(name), mSelf(this, [](WorkQueueBase*) {})
{
    Registry& reg = queueRegistry();
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        if (mName.empty())
        {
            mName = "WorkQueue" + std::to_string(reg.counter++);
        }
        if (reg.queues.count(mName))
        {
            VX_ERRS("WorkQueue") << "VX::WorkQueueBase instance with key " << mName << " already exists!" << VX_ENDL;
        }
        reg.queues[mName] = this;
    }
    if (!autoShutdown)
    {
        return;
    }
    VXEventPumps* pumps = VXEventPumps::getInstance();
    const std::string listenerName = "WorkQueue:" + mName;
    pumps->getOrCreate("VXApp").listen(listenerName, [this](const VXSD& event)
                                       { return appShutdownListener(event["status"].asString()); });
    mListenerName = listenerName;
    mPumpsHandle = pumps->getHandle();
}

WorkQueueBase::~WorkQueueBase()
{
    retire();
}

bool WorkQueueBase::appShutdownListener(const std::string& status)
{
    if (status != "running")
    {
        VX_DEBUGS("WorkQueue") << mName << " closing on app shutdown" << VX_ENDL;
        close();
    }
    return false;
}

void WorkQueueBase::retire()
{
    if (mRetired)
    {
        return;
    }
    mRetired = true;
    if (!mListenerName.empty() && mPumpsHandle.get() && !VXEventPumps::wasDeleted())
    {
        if (VXEventPump* pump = VXEventPumps::getInstance()->find("VXApp"))
        {
            pump->removeListener(mListenerName);
        }
    }
    {
        Registry& reg = queueRegistry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        auto found = reg.queues.find(mName);
        if (found != reg.queues.end() && found->second == this)
        {
            reg.queues.erase(found);
        }
    }
    // A poster blocked on a full queue must let go before the queue's members go away.
    close();
    const auto end = std::chrono::steady_clock::now() + RETIRE_WAIT;
    while (mSelf.use_count() > 1 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (mSelf.use_count() > 1)
    {
        VX_WARNS("WorkQueue") << mName << " destroyed while " << (mSelf.use_count() - 1)
                              << " references from lookups are still held" << VX_ENDL;
    }
    mSelf.reset();
}

std::shared_ptr<WorkQueueBase> WorkQueueBase::getInstance(const std::string& name)
{
    Registry& reg = queueRegistry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto found = reg.queues.find(name);
    if (found == reg.queues.end())
    {
        return nullptr;
    }
    return found->second->mSelf;
}

void WorkQueueBase::invokeWork(Work& item)
{
    try
    {
        item();
    }
    catch (const VXContinueError&)
    {
        VX_LOG_UNHANDLED_EXCEPTION("VXContinue in work queue");
    }
}

void WorkQueueBase::popSome(std::vector<Work>& items, size_t)
{
    items.push_back(pop());
}

void WorkQueueBase::runUntilClosed()
{
    std::vector<Work> batch;
    // Batches only pay while items are short: a thread that took a batch of long items (decodes, file work)
    // would keep them from the other threads serving the queue. Start with one item and batch only after items
    // have proved short.
    size_t most = 1;
    try
    {
        for (;;)
        {
            batch.clear();
            popSome(batch, most);
            const auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < batch.size(); ++i)
            {
                invokeWork(batch[i]);
                // Done with it at once: its captures may hold references their owners wait for.
                batch[i] = nullptr;
            }
            const auto perItem = (std::chrono::steady_clock::now() - start) / std::max<size_t>(batch.size(), 1);
            most = perItem < SHORT_ITEM ? RUN_BATCH : 1;
        }
    }
    catch (const VXThreadSafeQueueInterrupt&)
    {
    }
}

bool WorkQueueBase::runAvailable()
{
    Work item;
    while (tryPop(item))
    {
        invokeWork(item);
    }
    return !done();
}

bool WorkQueueBase::runUntilDeadline(const TimePoint& until)
{
    Work item;
    while (std::chrono::steady_clock::now() < until && tryPop(item))
    {
        invokeWork(item);
    }
    return !done();
}

// ---------------------------------------------------------------------------------------------------------------

WorkQueue::WorkQueue(const std::string& name, size_t capacity, bool autoShutdown)
    : WorkQueueBase(name, autoShutdown), mItems(capacity)
{
}

WorkQueue::~WorkQueue()
{
    retire();
}

std::shared_ptr<WorkQueue> WorkQueue::getInstance(const std::string& name)
{
    return std::dynamic_pointer_cast<WorkQueue>(WorkQueueBase::getInstance(name));
}

bool WorkQueue::tryPostToMainloop(const Work& item)
{
    std::shared_ptr<WorkQueue> mainloop = getInstance("mainloop");
    return mainloop && mainloop->tryPost(item);
}

void WorkQueue::close()
{
    mItems.close();
}

size_t WorkQueue::size()
{
    return mItems.size();
}

bool WorkQueue::isClosed()
{
    return mItems.isClosed();
}

bool WorkQueue::done()
{
    return mItems.done();
}

bool WorkQueue::postImpl(Work&& item, bool wait)
{
    try
    {
        return wait ? mItems.post(std::move(item)) : mItems.tryPush(std::move(item));
    }
    catch (const std::bad_alloc&)
    {
        VXError::showOutOfMemoryWarning();
        VX_ERRS("VXCoros") << (wait ? "Bad memory allocation in WorkQueue::post"
                                    : "Bad memory allocation in WorkQueue::tryPost")
                           << VX_ENDL;
        return false;
    }
}

WorkQueue::Work WorkQueue::pop()
{
    return mItems.pop();
}

bool WorkQueue::tryPop(Work& item)
{
    return mItems.tryPop(item) == ItemQueue::POPPED;
}

void WorkQueue::popSome(std::vector<Work>& items, size_t most)
{
    mItems.popSome(items, most);
}

size_t WorkQueue::discardQueued()
{
    return mItems.discard();
}

// ---------------------------------------------------------------------------------------------------------------

bool WorkQueue::ItemQueue::post(Work&& item)
{
    Lock lock(*this);
    for (;;)
    {
        if (mClosed)
        {
            return false;
        }
        if (push_(lock, std::move(item)))
        {
            return true;
        }
        waitNotFull(lock);
    }
}

void WorkQueue::ItemQueue::popSome(std::vector<Work>& items, size_t most)
{
    Lock lock(*this);
    bool spun = false;
    for (;;)
    {
        if (!mItems.empty())
        {
            // A quarter of what waits: a deep queue is shared out in batches, a short one item by item, so
            // long items still spread over all the threads serving the queue.
            const size_t take = std::max<size_t>(1, std::min(most, mItems.size() / 4));
            for (size_t i = 0; i < take; ++i)
            {
                items.push_back(std::move(mItems.front()));
                mItems.pop_front();
            }
            noteCount(mItems.size());
            unlockAndWakeWriters(lock, take > 1);
            return;
        }
        if (mClosed)
        {
            throw VXThreadSafeQueueInterrupt();
        }
        if (!spun)
        {
            spun = true;
            spinForItems(lock);
            continue;
        }
        waitNotEmpty(lock);
    }
}

size_t WorkQueue::ItemQueue::discard()
{
    std::deque<Work> dropped;
    {
        Lock lock(*this);
        dropped.swap(mItems);
        noteCount(0);
        unlockAndWakeWriters(lock, true);
    }
    // Destroyed outside the lock: an item's captures may post or take other locks as they go.
    return dropped.size();
}

// Every refusal is logged, not only the first of its text: a queue that keeps filling up is worth seeing.
void WorkQueue::ItemQueue::warnFull(size_t count)
{
    VX_WARNS("ThreadPool") << "Threadsafe queue push_(lockacquired) queue full " << count << " >= " << mCapacity
                           << VX_ENDL;
}

} // namespace VX
