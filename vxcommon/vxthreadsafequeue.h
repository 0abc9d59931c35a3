// Bounded, closable, thread-safe queues whose waits suspend only the waiting coroutine.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

class VXThreadSafeQueueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a blocking push when the queue is or becomes closed, and by a blocking pop once the queue is closed
// and holds nothing more.
class VXThreadSafeQueueInterrupt : public VXThreadSafeQueueError
{
public:
    VXThreadSafeQueueInterrupt() : VXThreadSafeQueueError("queue operation interrupted") {}
};

// Readiness of the front item. Plain items are ready as soon as they are queued; a queue of items that carry a
// time (a timed queue) passes a policy whose ready() compares it with now and whose readyTime() gives it, so
// that a blocking pop sleeps until then and a try-pop reports WAITING.
struct VXThreadSafeQueueAlwaysReady
{
    static constexpr bool ALWAYS_READY = true;
    template <class ElementT>
    static bool ready(const ElementT&, std::chrono::steady_clock::time_point)
    {
        return true;
    }
    template <class ElementT>
    static std::chrono::steady_clock::time_point readyTime(const ElementT&)
    {
        return {};
    }
};

// What does not depend on the item type: the lock, the two conditions, the closed flag, the waiter counts and
// the full warning. The lock and conditions are the fiber library's, kept in the .cpp so that the many users of
// the work queues do not compile its headers.
class VXThreadSafeQueueBase
{
public:
    using clock_t = std::chrono::steady_clock;
    using time_point_t = clock_t::time_point;

    enum PopResult
    {
        EMPTY = 0,
        DONE = 1,    // closed and empty
        WAITING = 2, // the front item is not ready yet
        POPPED = 3
    };

    explicit VXThreadSafeQueueBase(size_t capacity);
    virtual ~VXThreadSafeQueueBase();
    VXThreadSafeQueueBase(const VXThreadSafeQueueBase&) = delete;
    VXThreadSafeQueueBase& operator=(const VXThreadSafeQueueBase&) = delete;

    size_t capacity() const { return mCapacity; }
    // Closing is final: pushes fail from then on, items already queued are still handed out. Wakes every
    // waiter.
    void close();
    bool isClosed();

    // Holds the queue lock. Taking it spins briefly before suspending: it is only ever held for a few
    // instructions, so a short spin nearly always wins without a trip through the scheduler.
    class Lock
    {
    public:
        explicit Lock(VXThreadSafeQueueBase& queue) : mQueue(&queue), mOwns(true) { queue.lock(); }
        Lock(VXThreadSafeQueueBase& queue, std::try_to_lock_t) : mQueue(&queue), mOwns(queue.tryLock()) {}
        ~Lock()
        {
            if (mOwns)
            {
                mQueue->unlock();
            }
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        bool owns() const { return mOwns; }
        void unlock()
        {
            mOwns = false;
            mQueue->unlock();
        }
        void relock()
        {
            mQueue->lock();
            mOwns = true;
        }

    private:
        VXThreadSafeQueueBase* mQueue;
        bool mOwns;
    };

protected:
    // Logs that a push found the queue full. Once per distinct text by default; a user that wants every
    // refusal in the log overrides it. Called with the lock held.
    virtual void warnFull(size_t count);

    // All of these with the lock held. The waits release it while asleep and hold it again on return; the
    // timed ones return false on timeout. On a thread whose fiber runtime is already gone (in a thread-local
    // or static object's destructor) a wait throws VXThreadSafeQueueInterrupt and nobody is woken.
    void waitNotEmpty(Lock& lock);
    bool waitNotEmptyUntil(Lock& lock, const time_point_t& until);
    void waitNotFull(Lock& lock);
    // With the lock held, when nothing can be popped from an open queue: lets go of the lock, watches for an
    // item for a few microseconds and takes the lock again. Items that come at a steady rate mostly arrive
    // within that time, and then neither the poster pays for a wake-up nor the reader for a sleep. Returns at
    // once, the lock still held, on a coroutine.
    void spinForItems(Lock& lock);
    // With the lock held, after the item count changed: what spinForItems watches.
    void noteCount(size_t count) { mCountHint.store(count, std::memory_order_relaxed); }
    // Release the lock, then wake one waiter (or all) when any is asleep.
    void unlockAndWakeReader(Lock& lock);
    void unlockAndWakeWriters(Lock& lock, bool all);

    const size_t mCapacity;
    bool mClosed = false;

private:
    void lock();
    void lockBare();
    void throwIfCannotWait();
    bool tryLock();
    void unlock();

    struct Relock;
    struct Sync;
    std::unique_ptr<Sync> mSync;
    // Counted so that a push or pop with no one asleep on the other side costs no wake-up call.
    unsigned mPopWaiters = 0;
    unsigned mPushWaiters = 0;
    std::atomic<size_t> mCountHint{0};
};

// A bounded first-in-first-out queue of ElementT. A coroutine that waits in push or pop suspends only itself:
// the other coroutines of its thread go on running, and may be the ones that let it go on.
template <class ElementT, class ReadyT = VXThreadSafeQueueAlwaysReady>
class VXThreadSafeQueue : public VXThreadSafeQueueBase
{
public:
    using value_type = ElementT;

    explicit VXThreadSafeQueue(size_t capacity = 1024) : VXThreadSafeQueueBase(capacity) {}

    // Waits while the queue is full; throws VXThreadSafeQueueInterrupt when it is or becomes closed.
    void push(const ElementT& element) { push(ElementT(element)); }
    void push(ElementT&& element)
    {
        Lock lock(*this);
        for (;;)
        {
            if (mClosed)
            {
                throw VXThreadSafeQueueInterrupt();
            }
            if (push_(lock, std::move(element)))
            {
                return;
            }
            waitNotFull(lock);
        }
    }
    // Never waits: false when the lock is busy, or the queue is closed or full.
    bool tryPush(const ElementT& element) { return tryPush(ElementT(element)); }
    bool tryPush(ElementT&& element)
    {
        Lock lock(*this, std::try_to_lock);
        return lock.owns() && !mClosed && push_(lock, std::move(element));
    }

    // Waits for a ready item; throws VXThreadSafeQueueInterrupt once the queue is closed and empty.
    ElementT pop()
    {
        Lock lock(*this);
        ElementT element;
        bool spun = false;
        for (;;)
        {
            switch (pop_(lock, element))
            {
            case POPPED:
                return element;
            case DONE:
                throw VXThreadSafeQueueInterrupt();
            case WAITING:
                waitNotEmptyUntil(lock, ReadyT::readyTime(mItems.front()));
                break;
            case EMPTY:
                if (!spun)
                {
                    spun = true;
                    spinForItems(lock);
                }
                else
                {
                    waitNotEmpty(lock);
                }
                break;
            }
        }
    }
    // Never waits (a busy lock counts as EMPTY).
    PopResult tryPop(ElementT& element)
    {
        Lock lock(*this, std::try_to_lock);
        return lock.owns() ? pop_(lock, element) : EMPTY;
    }
    // Waits at most until the time for a ready item: POPPED, DONE, or on timeout EMPTY or WAITING.
    PopResult tryPopUntil(const time_point_t& until, ElementT& element)
    {
        Lock lock(*this);
        for (;;)
        {
            const PopResult result = pop_(lock, element);
            if (result == POPPED || result == DONE || clock_t::now() >= until)
            {
                return result;
            }
            const time_point_t wake = result == WAITING ? std::min(until, ReadyT::readyTime(mItems.front())) : until;
            waitNotEmptyUntil(lock, wake);
        }
    }
    template <class Rep, class Period>
    PopResult tryPopFor(const std::chrono::duration<Rep, Period>& timeout, ElementT& element)
    {
        return tryPopUntil(clock_t::now() + std::chrono::duration_cast<clock_t::duration>(timeout), element);
    }

    // Closed and empty.
    bool done()
    {
        Lock lock(*this);
        return mClosed && mItems.empty();
    }
    size_t size()
    {
        Lock lock(*this);
        return mItems.size();
    }

protected:
    // With the lock held (the caller has checked that the queue is open). Appends when below capacity, then
    // releases the lock and wakes a reader; otherwise warns and returns false with the lock still held. A
    // failed allocation propagates with the queue unchanged.
    bool push_(Lock& lock, ElementT&& element)
    {
        if (mItems.size() >= mCapacity)
        {
            warnFull(mItems.size());
            return false;
        }
        mItems.push_back(std::move(element));
        noteCount(mItems.size());
        unlockAndWakeReader(lock);
        return true;
    }
    // With the lock held. On POPPED the lock is released and a writer woken; otherwise it stays held.
    PopResult pop_(Lock& lock, ElementT& element)
    {
        if (mItems.empty())
        {
            return mClosed ? DONE : EMPTY;
        }
        if constexpr (!ReadyT::ALWAYS_READY)
        {
            if (!ReadyT::ready(mItems.front(), clock_t::now()))
            {
                return WAITING;
            }
        }
        element = std::move(mItems.front());
        mItems.pop_front();
        noteCount(mItems.size());
        unlockAndWakeWriters(lock, false);
        return POPPED;
    }

    // Only under the lock. A queue whose items must come out in time order rather than push order inserts
    // through it.
    std::deque<ElementT> mItems;
};
