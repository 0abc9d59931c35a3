// Thread-safe queues: the fiber lock and conditions behind the queue template, and the full warning.
#include "vxthreadsafequeue.h"

#include "vxcoros.h"
#include "vxerror.h"
#include "vxtsan.h"

#include <boost/fiber/condition_variable.hpp>
#include <boost/fiber/context.hpp>
#include <boost/fiber/mutex.hpp>

#include <atomic>
#include <thread>

namespace
{
// Tries at the gate, spinning and then yielding the processor, before a caller takes the mutex directly.
constexpr int LOCK_SPINS = 128;
constexpr int LOCK_YIELDS = 64;
// How long a reader watches an empty queue before it sleeps.
constexpr auto ITEM_SPIN = std::chrono::microseconds(20);

// Identifies the calling thread cheaply.
const void* thisThread()
{
    static thread_local char sMarker;
    return &sMarker;
}

// Whether this thread's fiber runtime is usable. It goes with the thread's other thread-local objects, before
// the program's static objects are destroyed, and a fiber lock or condition used after that ends the program;
// a queue used then (a static queue's destructor closing it) must make do without. 0: not looked at yet on
// this thread, 1: there, 2: gone.
thread_local int tFiberRuntime = 0;

struct FiberRuntimeWatch
{
    ~FiberRuntimeWatch() { tFiberRuntime = 2; }
};

bool fiberRuntimeAlive()
{
    if (tFiberRuntime == 0)
    {
        // The runtime is made first, so that the watch, made after it, goes before it.
        if (!boost::fibers::context::active())
        {
            tFiberRuntime = 2;
            return false;
        }
        static thread_local FiberRuntimeWatch sWatch;
        (void)sWatch;
        tFiberRuntime = 1;
    }
    return tFiberRuntime == 1;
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
    // across threads, and once a few callers queue up on it everyone does. Callers pass the gate first
    // (waiters on the conditions too, as they come back), spinning on it while its holder runs on another
    // thread, so that the mutex is taken without contention. The fiber mutex's try_lock cannot serve for
    // that: it yields to the thread's other fibers on every call.
    alignas(64) std::atomic<bool> gate{false};
    // The thread of the gate's holder. A holder can be suspended only inside the mutex's lock, behind a caller
    // that went round the gate; a caller on that same thread must then not spin, or the holder would never
    // run again: it takes the mutex directly, as a coroutine that may suspend. So does a caller that has spun
    // for long: the holder may be waiting, through the mutex, for a coroutine of the spinner's own thread,
    // which only a suspension lets run.
    std::atomic<const void*> gateThread{nullptr};
    // Callers holding the mutex without the gate, and whether a bare caller holds the gate without the mutex
    // (a thread whose fiber runtime is gone, at its exit or the program's, cannot use the mutex); each of the
    // two kinds announces itself and then checks for the other, so that they never hold the queue together.
    std::atomic<int> roundGate{0};
    std::atomic<bool> bare{false};
    // How the holder came in; written and read only by the holder.
    enum Holder
    {
        GATED,
        ROUND_GATE,
        BARE
    } holder = GATED;
    boost::fibers::condition_variable_any notEmpty;
    boost::fibers::condition_variable_any notFull;
};

VXThreadSafeQueueBase::VXThreadSafeQueueBase(size_t capacity) : mCapacity(capacity), mSync(std::make_unique<Sync>()) {}

VXThreadSafeQueueBase::~VXThreadSafeQueueBase() = default;

void VXThreadSafeQueueBase::lock()
{
    Sync& sync = *mSync;
    if (!fiberRuntimeAlive())
    {
        lockBare();
        return;
    }
    const void* const self = thisThread();
    for (int i = 0;; ++i)
    {
        if (!sync.gate.load(std::memory_order_relaxed) && !sync.gate.exchange(true, std::memory_order_acquire))
        {
            sync.gateThread.store(self, std::memory_order_relaxed);
            sync.mutex.lock();
            VX_TSAN_ACQUIRE(this);
            sync.holder = Sync::GATED;
            return;
        }
        if (sync.gateThread.load(std::memory_order_relaxed) == self || i >= LOCK_SPINS + LOCK_YIELDS)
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
    // Round the gate: the mutex alone excludes, except against a bare holder, which has no mutex to take.
    for (;;)
    {
        sync.mutex.lock();
        sync.roundGate.fetch_add(1, std::memory_order_seq_cst);
        if (!sync.bare.load(std::memory_order_seq_cst))
        {
            break;
        }
        sync.roundGate.fetch_sub(1, std::memory_order_seq_cst);
        sync.mutex.unlock();
        while (sync.bare.load(std::memory_order_relaxed))
        {
            std::this_thread::yield();
        }
    }
    VX_TSAN_ACQUIRE(this);
    sync.holder = Sync::ROUND_GATE;
}

void VXThreadSafeQueueBase::lockBare()
{
    // No coroutine of this thread can hold the gate any more, so waiting for it cannot stall its holder.
    Sync& sync = *mSync;
    while (sync.gate.load(std::memory_order_relaxed) || sync.gate.exchange(true, std::memory_order_acquire))
    {
        std::this_thread::yield();
    }
    sync.gateThread.store(thisThread(), std::memory_order_relaxed);
    sync.bare.store(true, std::memory_order_seq_cst);
    while (sync.roundGate.load(std::memory_order_seq_cst) != 0)
    {
        std::this_thread::yield();
    }
    VX_TSAN_ACQUIRE(this);
    sync.holder = Sync::BARE;
}

bool VXThreadSafeQueueBase::tryLock()
{
    // The mutex itself may still be held by a caller that went round the gate; that wait is short, as no
    // holder suspends while it holds the mutex.
    Sync& sync = *mSync;
    if (sync.gate.load(std::memory_order_relaxed) || sync.gate.exchange(true, std::memory_order_acquire))
    {
        return false;
    }
    sync.gateThread.store(thisThread(), std::memory_order_relaxed);
    if (!fiberRuntimeAlive())
    {
        sync.bare.store(true, std::memory_order_seq_cst);
        if (sync.roundGate.load(std::memory_order_seq_cst) != 0)
        {
            sync.bare.store(false, std::memory_order_relaxed);
            sync.gateThread.store(nullptr, std::memory_order_relaxed);
            sync.gate.store(false, std::memory_order_release);
            return false;
        }
        VX_TSAN_ACQUIRE(this);
        sync.holder = Sync::BARE;
        return true;
    }
    sync.mutex.lock();
    VX_TSAN_ACQUIRE(this);
    sync.holder = Sync::GATED;
    return true;
}

void VXThreadSafeQueueBase::unlock()
{
    Sync& sync = *mSync;
    const Sync::Holder holder = sync.holder;
    VX_TSAN_RELEASE(this);
    switch (holder)
    {
    case Sync::GATED:
        sync.mutex.unlock();
        // Opened after the mutex is free, so that whoever passes the gate next finds the mutex free too.
        sync.gateThread.store(nullptr, std::memory_order_relaxed);
        sync.gate.store(false, std::memory_order_release);
        break;
    case Sync::ROUND_GATE:
        sync.roundGate.fetch_sub(1, std::memory_order_seq_cst);
        sync.mutex.unlock();
        break;
    case Sync::BARE:
        sync.bare.store(false, std::memory_order_seq_cst);
        sync.gateThread.store(nullptr, std::memory_order_relaxed);
        sync.gate.store(false, std::memory_order_release);
        break;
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
    // Without a fiber runtime this thread cannot wake anyone; the program is ending, and so are its threads.
    if (fiberRuntimeAlive())
    {
        mSync->notEmpty.notify_all();
        mSync->notFull.notify_all();
    }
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

// A thread whose fiber runtime is gone cannot suspend; its wait ends as one on a closed queue would.
void VXThreadSafeQueueBase::throwIfCannotWait()
{
    if (!fiberRuntimeAlive())
    {
        throw VXThreadSafeQueueInterrupt();
    }
}

// The conditions wait on the queue's own lock, gate and mutex together: a waiter that comes back goes
// through the gate like everyone else, so the mutex stays uncontended while readers wake and sleep.
struct VXThreadSafeQueueBase::Relock
{
    VXThreadSafeQueueBase* queue;
    void lock() { queue->lock(); }
    void unlock() { queue->unlock(); }
};

void VXThreadSafeQueueBase::waitNotEmpty(Lock& lock)
{
    throwIfCannotWait();
    ++mPopWaiters;
    Relock relock{this};
    mSync->notEmpty.wait(relock);
    --mPopWaiters;
    VXCoros::noteResumed();
}

bool VXThreadSafeQueueBase::waitNotEmptyUntil(Lock& lock, const time_point_t& until)
{
    throwIfCannotWait();
    ++mPopWaiters;
    Relock relock{this};
    const bool woken = mSync->notEmpty.wait_until(relock, until) == boost::fibers::cv_status::no_timeout;
    --mPopWaiters;
    VXCoros::noteResumed();
    return woken;
}

void VXThreadSafeQueueBase::waitNotFull(Lock& lock)
{
    throwIfCannotWait();
    ++mPushWaiters;
    Relock relock{this};
    mSync->notFull.wait(relock);
    --mPushWaiters;
    VXCoros::noteResumed();
}

void VXThreadSafeQueueBase::spinForItems(Lock& lock)
{
    // Only a thread's own (main) context spins: a coroutine that spun would hold up the other coroutines of
    // its thread, one of which may be the very one that is to push.
    if (!fiberRuntimeAlive() || !boost::fibers::context::active()->is_context(boost::fibers::type::main_context))
    {
        return;
    }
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
    if (wake && fiberRuntimeAlive())
    {
        mSync->notEmpty.notify_one();
    }
}

void VXThreadSafeQueueBase::unlockAndWakeWriters(Lock& lock, bool all)
{
    const bool wake = mPushWaiters > 0;
    lock.unlock();
    if (wake && fiberRuntimeAlive())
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
