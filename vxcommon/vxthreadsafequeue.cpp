// Thread-safe queues: the fiber lock and conditions behind the queue template, and the full warning.
#include "vxthreadsafequeue.h"

#include "vxcoros.h"
#include "vxerror.h"

#include <boost/fiber/condition_variable.hpp>
#include <boost/fiber/mutex.hpp>

#include <atomic>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// The fiber library is not built with the thread sanitizer, which therefore cannot see that its lock orders
// the queue's accesses; say so where the lock is taken and given back.
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define VX_TSAN_ACQUIRE(addr) __tsan_acquire(addr)
#define VX_TSAN_RELEASE(addr) __tsan_release(addr)
#else
#define VX_TSAN_ACQUIRE(addr)
#define VX_TSAN_RELEASE(addr)
#endif

namespace
{
// Tries before a contended lock suspends the caller.
constexpr int LOCK_SPINS = 128;
// How long a reader watches an empty queue before it sleeps.
constexpr auto ITEM_SPIN = std::chrono::microseconds(20);

// Identifies the calling thread cheaply.
const void* thisThread()
{
    static thread_local char sMarker;
    return &sMarker;
}

inline void cpuRelax()
{
    __builtin_ia32_pause();
}
} // namespace

struct VXThreadSafeQueueBase::Sync
{
    boost::fibers::mutex mutex;
    // An admission gate in front of the mutex. Under contention from several threads the fiber mutex is slow:
    // its internal spin lock backs off into sched_yield, a loser suspends through the scheduler and is woken
    // across threads, and once a few callers queue up on it everyone does. Callers pass the gate first, spinning
    // on it while its holder runs on another thread, so that the mutex is taken without contention. The fiber
    // mutex's try_lock cannot serve for that: it yields to the thread's other fibers on every call.
    alignas(64) std::atomic<bool> gate{false};
    // The thread of the gate's holder. A holder can be suspended only inside the mutex's lock (behind a waiter
    // that came back from a condition holding the mutex); a caller on that same thread must then not spin, or
    // the holder would never run again: it takes the mutex directly, as a coroutine that may suspend.
    std::atomic<const void*> gateThread{nullptr};
    // Whether the holder came in through the gate; written and read only by the holder.
    bool gated = false;
    boost::fibers::condition_variable notEmpty;
    boost::fibers::condition_variable notFull;
};

VXThreadSafeQueueBase::VXThreadSafeQueueBase(size_t capacity) : mCapacity(capacity), mSync(std::make_unique<Sync>()) {}

VXThreadSafeQueueBase::~VXThreadSafeQueueBase() = default;

void VXThreadSafeQueueBase::lock()
{
    Sync& sync = *mSync;
    const void* const self = thisThread();
    for (int i = 0;; ++i)
    {
        if (!sync.gate.load(std::memory_order_relaxed) && !sync.gate.exchange(true, std::memory_order_acquire))
        {
            sync.gateThread.store(self, std::memory_order_relaxed);
            sync.mutex.lock();
            sync.gated = true;
            VX_TSAN_ACQUIRE(this);
            return;
        }
        if (sync.gateThread.load(std::memory_order_relaxed) == self)
        {
            break;
        }
        if (i < LOCK_SPINS)
        {
            cpuRelax();
        }
        else
        {
            // The holder's thread may have been preempted (more threads than cores).
            std::this_thread::yield();
        }
    }
    sync.mutex.lock();
    sync.gated = false;
    VX_TSAN_ACQUIRE(this);
}

bool VXThreadSafeQueueBase::tryLock()
{
    // The mutex itself may still be held for a moment by a waiter back from a condition: a wait of a few
    // instructions, never for a coroutine of this thread, as no holder suspends.
    Sync& sync = *mSync;
    if (sync.gate.load(std::memory_order_relaxed) || sync.gate.exchange(true, std::memory_order_acquire))
    {
        return false;
    }
    sync.gateThread.store(thisThread(), std::memory_order_relaxed);
    sync.mutex.lock();
    sync.gated = true;
    VX_TSAN_ACQUIRE(this);
    return true;
}

void VXThreadSafeQueueBase::unlock()
{
    Sync& sync = *mSync;
    const bool gated = sync.gated;
    VX_TSAN_RELEASE(this);
    sync.mutex.unlock();
    // Opened after the mutex is free, so that whoever passes the gate next finds the mutex free too.
    if (gated)
    {
        sync.gateThread.store(nullptr, std::memory_order_relaxed);
        sync.gate.store(false, std::memory_order_release);
    }
}

void VXThreadSafeQueueBase::close()
{
    {
        Lock lock(*this);
        if (mClosed)
        {
            return;
        }
        mClosed = true;
    }
    mSync->notEmpty.notify_all();
    mSync->notFull.notify_all();
}

bool VXThreadSafeQueueBase::isClosed()
{
    Lock lock(*this);
    return mClosed;
}

void VXThreadSafeQueueBase::warnFull(size_t count)
{
    VX_WARNS_ONCE("ThreadPool") << "Threadsafe queue push_(lockacquired) queue full " << count << " >= " << mCapacity
                                << VX_ENDL;
}

// A waiter leaves the gate open while it sleeps; it comes back holding the mutex only, as one that came in
// without the gate.
void VXThreadSafeQueueBase::releaseForWait()
{
    VX_TSAN_RELEASE(this);
    Sync& sync = *mSync;
    if (sync.gated)
    {
        sync.gated = false;
        sync.gateThread.store(nullptr, std::memory_order_relaxed);
        sync.gate.store(false, std::memory_order_release);
    }
}

void VXThreadSafeQueueBase::reacquireAfterWait()
{
    VX_TSAN_ACQUIRE(this);
}

void VXThreadSafeQueueBase::waitNotEmpty(Lock& lock)
{
    ++mPopWaiters;
    std::unique_lock<boost::fibers::mutex> fiberLock(mSync->mutex, std::adopt_lock);
    releaseForWait();
    mSync->notEmpty.wait(fiberLock);
    reacquireAfterWait();
    fiberLock.release();
    --mPopWaiters;
    VXCoros::noteResumed();
}

bool VXThreadSafeQueueBase::waitNotEmptyUntil(Lock& lock, const time_point_t& until)
{
    ++mPopWaiters;
    std::unique_lock<boost::fibers::mutex> fiberLock(mSync->mutex, std::adopt_lock);
    releaseForWait();
    const bool woken = mSync->notEmpty.wait_until(fiberLock, until) == boost::fibers::cv_status::no_timeout;
    reacquireAfterWait();
    fiberLock.release();
    --mPopWaiters;
    VXCoros::noteResumed();
    return woken;
}

void VXThreadSafeQueueBase::waitNotFull(Lock& lock)
{
    ++mPushWaiters;
    std::unique_lock<boost::fibers::mutex> fiberLock(mSync->mutex, std::adopt_lock);
    releaseForWait();
    mSync->notFull.wait(fiberLock);
    reacquireAfterWait();
    fiberLock.release();
    --mPushWaiters;
    VXCoros::noteResumed();
}

void VXThreadSafeQueueBase::spinForItems(Lock& lock)
{
    lock.unlock();
    const auto end = clock_t::now() + ITEM_SPIN;
    for (;;)
    {
        for (int i = 0; i < 32; ++i)
        {
            if (mCountHint.load(std::memory_order_relaxed) != 0)
            {
                break;
            }
            cpuRelax();
        }
        if (mCountHint.load(std::memory_order_relaxed) != 0 || clock_t::now() >= end)
        {
            break;
        }
    }
    lock.relock();
}

void VXThreadSafeQueueBase::unlockAndWakeReader(Lock& lock)
{
    const bool wake = mPopWaiters > 0;
    lock.unlock();
    if (wake)
    {
        mSync->notEmpty.notify_one();
    }
}

void VXThreadSafeQueueBase::unlockAndWakeWriters(Lock& lock, bool all)
{
    const bool wake = mPushWaiters > 0;
    lock.unlock();
    if (wake)
    {
        if (all)
        {
            mSync->notFull.notify_all();
        }
        else
        {
            mSync->notFull.notify_one();
        }
    }
}
