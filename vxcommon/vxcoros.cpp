// The coroutine manager on Boost.Fiber: launching, per-coroutine records, stop checks and stashed exceptions.
#include "vxcoros.h"

#include "vxevents.h"
#include "vxinstancetracker.h"
#include "vxtimer.h"

#include <boost/fiber/all.hpp>
#include <boost/signals2/connection.hpp>

#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#define VX_COROS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_COROS_ASAN 1
#endif
#endif
#ifdef VX_COROS_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace
{
enum EManagerState
{
    MANAGER_NONE,     // never built
    MANAGER_ALIVE,    // built and usable
    MANAGER_SHUTTING, // clean-up running: waits and stop checks end with Shutdown
    MANAGER_DELETED   // gone: accessors answer from main records
};
std::atomic<int> sManagerState{MANAGER_NONE};

const char* const SHUTDOWN_TEXT = "VXCoros was deleted";
} // namespace

// Registered under its key for its whole life; a second record with a live key is fatal.
struct VXCoros::CoroData : public VXInstanceTracker<VXCoros::CoroData, std::string>
{
    CoroData(const std::string& key, const std::string& name);
    ~CoroData() override;
    CoroData(const CoroData&) = delete;
    CoroData& operator=(const CoroData&) = delete;

    const std::string mName;
    // Set, under the registry's mutex, as destruction starts: the tracker lists the record until its own
    // destructor runs, and a listing on another thread must not read fields being destroyed by then.
    bool mGone = false;
    bool mConsuming = false;
    // Guarded by the registry's mutex: the listing may read it from another thread.
    std::string mStatus;
    const double mCreationTime;
    // The coroutine's own stack; empty for a main record.
    void* mStackBottom = nullptr;
    size_t mStackSize = 0;
    // Only ever touched by the coroutine itself.
    std::unique_ptr<VXCoros::WaitCache> mWaitCache;
};

namespace
{
// Names handed out by launch whose coroutine has not registered yet, so that two launches of one prefix never
// agree on a name, from whatever threads. The mutex also guards the records' status texts.
struct CoroRegistry
{
    std::mutex mMutex;
    std::set<std::string> mReserved;
    uint64_t mCollisions = 0;

    std::mutex mAppStatusMutex;
    std::string mAppStatus = "running";
    std::function<std::string()> mAppStatusSource;

    std::mutex mWaitersMutex;
    VXCoros::Waiter* mFirstWaiter = nullptr;
};

CoroRegistry& registry()
{
    // Never destroyed: records of other threads may go away during static destruction.
    static CoroRegistry* sRegistry = new CoroRegistry;
    return *sRegistry;
}

std::atomic<uint64_t> sMainCount{0};

boost::fibers::fiber_specific_ptr<VXCoros::CoroData>& currentRecord()
{
    // The record belongs to the coroutine's top-level frame: the pointer never deletes it.
    static auto* sCurrent = new boost::fibers::fiber_specific_ptr<VXCoros::CoroData>([](VXCoros::CoroData*) {});
    return *sCurrent;
}

VXCoros::CoroData& mainRecord()
{
    thread_local std::unique_ptr<VXCoros::CoroData> sMain;
    if (!sMain)
    {
        sMain = std::make_unique<VXCoros::CoroData>("main" + std::to_string(sMainCount.fetch_add(1)), std::string());
    }
    return *sMain;
}

// The stack most recently given to a coroutine on this thread; launched in dispatch mode, the coroutine picks it
// up before anything else runs here.
thread_local void* sNewStackBottom = nullptr;
thread_local size_t sNewStackSize = 0;

// Fixed-size stacks with a guard page. The sanitizer's record of a stack's memory is cleared when the stack is
// handed out and taken back, since a new stack may sit where an old one left its marks.
class CoroStackAllocator
{
public:
    explicit CoroStackAllocator(size_t size) : mInner(size) {}

    boost::context::stack_context allocate()
    {
        boost::context::stack_context context = mInner.allocate();
        void* bottom = static_cast<char*>(context.sp) - context.size;
        unpoison(bottom, context.size);
        sNewStackBottom = bottom;
        sNewStackSize = context.size;
        return context;
    }
    void deallocate(boost::context::stack_context& context) noexcept
    {
        unpoison(static_cast<char*>(context.sp) - context.size, context.size);
        mInner.deallocate(context);
    }

private:
    static void unpoison(void* bottom, size_t size)
    {
#ifdef VX_COROS_ASAN
        __asan_unpoison_memory_region(bottom, size);
#else
        (void)bottom;
        (void)size;
#endif
    }

    boost::context::protected_fixedsize_stack mInner;
};

// Tells the sanitizer that the stack [bottom, bottom + size) runs now.
void noteStack(void* bottom, size_t size)
{
#ifdef VX_COROS_ASAN
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, bottom, size);
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#else
    (void)bottom;
    (void)size;
#endif
}

[[maybe_unused]] void noteThreadStack()
{
#ifdef VX_COROS_ASAN
    thread_local void* sBottom = nullptr;
    thread_local size_t sSize = 0;
    if (!sBottom)
    {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            pthread_attr_getstack(&attr, &sBottom, &sSize);
            pthread_attr_destroy(&attr);
        }
    }
    if (sBottom)
    {
        noteStack(sBottom, sSize);
    }
#endif
}

template <class EXCEPTION>
std::exception_ptr makeStop(const std::string& what)
{
    return std::make_exception_ptr(vx_attach_stacktrace(EXCEPTION(what)));
}
} // namespace

VXCoros::CoroData::CoroData(const std::string& key, const std::string& name)
    : VXInstanceTracker<VXCoros::CoroData, std::string>(key), mName(name), mCreationTime(total_time_seconds())
{
    // Registered by now: the reservation is no longer needed to keep the name.
    CoroRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    reg.mReserved.erase(key);
}

VXCoros::CoroData::~CoroData()
{
    // Its listeners carry the name: they go before another coroutine may take it.
    mWaitCache.reset();
    CoroRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    mGone = true;
}

namespace
{
// Calls visit(key, record) for every live record in key order, with the registry's mutex held.
template <class VISIT>
void forEachRecord(VISIT&& visit)
{
    const VXCoros::CoroData::snapshot records;
    CoroRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    records.forEach(
        [&](const std::string& key, VXCoros::CoroData& data)
        {
            if (!data.mGone)
            {
                visit(key, data);
            }
        });
}
} // namespace

struct VXCoros::Impl
{
    std::mutex mStashMutex;
    std::deque<std::pair<std::string, std::exception_ptr>> mStash;
    boost::signals2::scoped_connection mAppConnection;
};

VXCoros::VXCoros() : mImpl(std::make_unique<Impl>()), mStackSize(1024 * 1024)
{
    sManagerState.store(MANAGER_ALIVE);
}

VXCoros::~VXCoros()
{
    sManagerState.store(MANAGER_DELETED);
    // Stashed exceptions go with the manager; say so rather than dropping them unseen.
    std::lock_guard<std::mutex> lock(mImpl->mStashMutex);
    for (const auto& entry : mImpl->mStash)
    {
        VX_WARNS("VXCoros") << "Dropping exception from coroutine " << entry.first << " at shut-down" << VX_ENDL;
    }
}

void VXCoros::initSingleton()
{
    // The application posts {"status": name} on "VXApp" at every change. Waiting coroutines are woken here,
    // by one listener, rather than by one listener per wait.
    mImpl->mAppConnection = VXEventPumps::getInstance()->getOrCreate("VXApp").listen(
        "VXCoros",
        [](const VXSD& event)
        {
            const std::string status = event["status"].asString();
            {
                CoroRegistry& reg = registry();
                std::lock_guard<std::mutex> lock(reg.mAppStatusMutex);
                reg.mAppStatus = status;
            }
            if (status != "running")
            {
                wakeWaiters(" spotted status " + status + ", throwing Stopping",
                            makeStop<Stopping>("status " + status));
            }
            return false;
        });
}

void VXCoros::cleanupSingleton()
{
    printActiveCoroutines("at entry to ~VXCoros()");
    sManagerState.store(MANAGER_SHUTTING);
    // Waits that no status change reached (the status pump may already be reset) end here.
    wakeWaiters(" woken by shut-down, throwing Shutdown", makeStop<Shutdown>(SHUTDOWN_TEXT));
    for (int i = 0; i < 10; ++i)
    {
        size_t named = 0;
        forEachRecord([&](const std::string&, const CoroData& data) { named += data.mName.empty() ? 0 : 1; });
        if (!named)
        {
            break;
        }
        boost::this_fiber::yield();
        noteResumed();
    }
    printActiveCoroutines("after pumping");
}

std::string VXCoros::generateDistinctName(const std::string& prefix)
{
    return distinctName(prefix, false);
}

std::string VXCoros::distinctName(const std::string& prefix, bool reserve)
{
    if (prefix.empty())
    {
        VX_ERRS("VXCoros") << "VXCoros::launch(): pass non-empty name string" << VX_ENDL;
    }
    CoroRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mMutex);
    std::string name = prefix;
    while (CoroData::getInstance(name) || reg.mReserved.count(name))
    {
        name = prefix + std::to_string(reg.mCollisions++);
    }
    if (reserve)
    {
        // Held until the coroutine registers: another thread launching the same prefix meanwhile must not
        // pick this name too.
        reg.mReserved.insert(name);
    }
    return name;
}

std::string VXCoros::launch(const std::string& prefix, const callable_t& callable)
{
    const std::string name = distinctName(prefix, true);
    try
    {
        boost::fibers::fiber fiber(boost::fibers::launch::dispatch, std::allocator_arg,
                                   CoroStackAllocator(static_cast<size_t>(mStackSize)),
                                   [name, callable]() { runCoroutineBody(name, callable); });
        fiber.detach();
        noteResumed();
    }
    catch (const std::bad_alloc&)
    {
        {
            CoroRegistry& reg = registry();
            std::lock_guard<std::mutex> lock(reg.mMutex);
            reg.mReserved.erase(name);
        }
        printActiveCoroutines();
        VX_ERRS("VXCoros") << "Bad memory allocation in VXCoros::launch(" << prefix << ")!" << VX_ENDL;
    }
    return name;
}

void VXCoros::cpphandle(const std::string& name, const callable_t& body)
{
    try
    {
        body();
    }
    catch (const Stop& e)
    {
        VX_INFOS("VXCoros") << "coroutine " << name << " terminating because " << e.what() << VX_ENDL;
    }
    catch (const VXContinueError&)
    {
        log_unhandled_exception_(VXError::LEVEL_WARN, __FILE__, __LINE__, __PRETTY_FUNCTION__, "coroutine " + name);
    }
}

void VXCoros::structuredExceptionGuard(const std::string& name, const callable_t& body)
{
    // Hardware faults are signals here, not exceptions: there is nothing to turn into one, and the crash
    // handler reports them.
    cpphandle(name, body);
}

void VXCoros::runCoroutineBody(const std::string& name, const callable_t& callable)
{
    const std::string myName = name;
    const callable_t body = callable;
    CoroData data(myName, myName);
    data.mStackBottom = sNewStackBottom;
    data.mStackSize = sNewStackSize;
    noteStack(data.mStackBottom, data.mStackSize);
    if (currentRecord().get() != &data)
    {
        currentRecord().reset(&data);
    }
    try
    {
        structuredExceptionGuard(myName, body);
    }
    catch (...)
    {
        if (sManagerState.load() == MANAGER_ALIVE || sManagerState.load() == MANAGER_SHUTTING)
        {
            getInstance()->stash(myName, std::current_exception());
        }
        else
        {
            log_unhandled_exception_(VXError::LEVEL_WARN, __FILE__, __LINE__, __PRETTY_FUNCTION__,
                                     "coroutine " + myName + " after the coroutine manager was deleted");
        }
    }
    currentRecord().reset(nullptr);
}

void VXCoros::stash(const std::string& name, std::exception_ptr error)
{
    std::lock_guard<std::mutex> lock(mImpl->mStashMutex);
    mImpl->mStash.emplace_back(name, std::move(error));
}

void VXCoros::rethrow()
{
    std::pair<std::string, std::exception_ptr> entry;
    {
        std::lock_guard<std::mutex> lock(mImpl->mStashMutex);
        if (mImpl->mStash.empty())
        {
            return;
        }
        entry = std::move(mImpl->mStash.front());
        mImpl->mStash.pop_front();
    }
    VX_WARNS("VXCoros") << "Rethrowing exception from coroutine " << entry.first << VX_ENDL;
    std::rethrow_exception(entry.second);
}

void VXCoros::setStackSize(int32_t bytes)
{
    VX_DEBUGS("VXCoros") << "Setting coroutine stack size to " << bytes << VX_ENDL;
    mStackSize = bytes;
}

void VXCoros::noteResumed()
{
#ifdef VX_COROS_ASAN
    CoroData* current = currentRecord().get();
    if (current && current->mStackSize)
    {
        noteStack(current->mStackBottom, current->mStackSize);
    }
    else
    {
        noteThreadStack();
    }
#endif
}

size_t VXCoros::liveCount()
{
    size_t count = 0;
    forEachRecord([&](const std::string&, const CoroData&) { ++count; });
    return count;
}

void VXCoros::printActiveCoroutines(const std::string& when)
{
    std::ostringstream list;
    size_t count = 0;
    const double now = total_time_seconds();
    list << "-------------- List of active coroutines ------------";
    forEachRecord(
        [&](const std::string& key, const CoroData& data)
        {
            ++count;
            list << '\n' << key << ' ' << data.mStatus << " life: " << (now - data.mCreationTime);
        });
    VX_INFOS("VXCoros") << "Number of active coroutines " << when << ": " << count << VX_ENDL;
    if (count)
    {
        VX_INFOS("VXCoros") << list.str() << VX_ENDL;
        VX_INFOS("VXCoros") << std::string(53, '-') << VX_ENDL;
    }
}

VXCoros::CoroData& VXCoros::currentCoroData()
{
    const int state = sManagerState.load();
    if (state != MANAGER_DELETED)
    {
        if (state == MANAGER_NONE)
        {
            getInstance();
        }
        if (CoroData* current = currentRecord().get())
        {
            return *current;
        }
    }
    return mainRecord();
}

std::string VXCoros::getName()
{
    return currentCoroData().mName;
}

std::string VXCoros::getStatus()
{
    CoroData& data = currentCoroData();
    std::lock_guard<std::mutex> lock(registry().mMutex);
    return data.mStatus;
}

void VXCoros::setStatus(const std::string& status)
{
    CoroData& data = currentCoroData();
    std::lock_guard<std::mutex> lock(registry().mMutex);
    data.mStatus = status;
}

std::string VXCoros::exchangeStatus(std::string status)
{
    CoroData& data = currentCoroData();
    std::lock_guard<std::mutex> lock(registry().mMutex);
    data.mStatus.swap(status);
    return status;
}

VXCoros::WaitCache* VXCoros::waitCache(make_wait_cache_t make)
{
    CoroData& data = currentCoroData();
    if (data.mName.empty())
    {
        return nullptr;
    }
    if (!data.mWaitCache)
    {
        data.mWaitCache = make();
    }
    return data.mWaitCache.get();
}

bool VXCoros::get_consuming()
{
    return currentCoroData().mConsuming;
}

void VXCoros::set_consuming(bool consuming)
{
    CoroData& data = currentCoroData();
    vx_assert(!data.mName.empty());
    data.mConsuming = consuming;
}

void VXCoros::checkStop()
{
    const int state = sManagerState.load();
    if (state == MANAGER_DELETED || state == MANAGER_SHUTTING)
    {
        VX_THROW(Shutdown(SHUTDOWN_TEXT));
    }
    if (currentCoroData().mName.empty())
    {
        return;
    }
    const std::string status = applicationStatus();
    if (status == "stopped")
    {
        VX_THROW(Stopped("viewer is stopped"));
    }
    if (status != "running")
    {
        VX_THROW(Stopping("viewer is stopping"));
    }
}

bool VXCoros::callerIsMain()
{
    if (sManagerState.load() != MANAGER_ALIVE)
    {
        return true;
    }
    {
        SingletonData& data = sData();
        std::lock_guard<VXMutex> lock(data.mMutex);
        if (data.mInitState != INITIALIZED)
        {
            return true;
        }
    }
    CoroData* current = currentRecord().get();
    return !current || current->mName.empty();
}

std::string VXCoros::applicationStatus()
{
    CoroRegistry& reg = registry();
    std::function<std::string()> source;
    {
        std::lock_guard<std::mutex> lock(reg.mAppStatusMutex);
        if (!reg.mAppStatusSource)
        {
            return reg.mAppStatus;
        }
        source = reg.mAppStatusSource;
    }
    return source();
}

void VXCoros::setApplicationStatusSource(std::function<std::string()> source)
{
    CoroRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mAppStatusMutex);
    reg.mAppStatusSource = std::move(source);
}

VXCoros::Waiter::Waiter(const std::string& name, wake_t wake) : mName(name), mWake(std::move(wake))
{
    CoroRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mWaitersMutex);
    mNext = reg.mFirstWaiter;
    if (mNext)
    {
        mNext->mPrev = this;
    }
    reg.mFirstWaiter = this;
}

VXCoros::Waiter::~Waiter()
{
    CoroRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mWaitersMutex);
    if (mPrev)
    {
        mPrev->mNext = mNext;
    }
    else
    {
        reg.mFirstWaiter = mNext;
    }
    if (mNext)
    {
        mNext->mPrev = mPrev;
    }
}

void VXCoros::wakeWaiters(const std::string& why, const std::exception_ptr& error)
{
    CoroRegistry& reg = registry();
    // Held while waking: a waiter cannot be destroyed under our feet, and wake() only hands the exception over.
    std::lock_guard<std::mutex> lock(reg.mWaitersMutex);
    for (Waiter* waiter = reg.mFirstWaiter; waiter; waiter = waiter->mNext)
    {
        if (waiter->mWake(error))
        {
            VX_DEBUGS("vxeventcoro") << waiter->mName << why << VX_ENDL;
        }
    }
}
