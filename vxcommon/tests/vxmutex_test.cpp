// Tests of the recursive mutex, its condition, the reader/writer lock and the scope guards.
#include "vxmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
// Runs the callable on another thread and returns its result.
template <class F>
auto onOtherThread(F f)
{
    return std::async(std::launch::async, f).get();
}
} // namespace

TEST(VXMutexTest, RecursiveLockReleasesOnlyAtTheLastUnlock)
{
    VXMutex mutex;
    mutex.lock();
    mutex.lock();
    EXPECT_TRUE(mutex.trylock()); // the owner's attempt counts up
    for (int remaining = 3; remaining > 0; --remaining)
    {
        EXPECT_FALSE(onOtherThread([&] { return mutex.trylock(); })) << remaining;
        mutex.unlock();
    }
    EXPECT_TRUE(onOtherThread(
        [&]
        {
            const bool taken = mutex.trylock();
            if (taken)
            {
                mutex.unlock();
            }
            return taken;
        }));
}

TEST(VXMutexTest, IsLockedForOwnerAndOthersAndLeavesAFreeMutexFree)
{
    VXMutex mutex;
    EXPECT_FALSE(mutex.isLocked());
    EXPECT_FALSE(mutex.isLocked());
    EXPECT_TRUE(mutex.trylock());
    EXPECT_TRUE(mutex.isLocked());
    EXPECT_TRUE(mutex.isSelfLocked());
    EXPECT_TRUE(onOtherThread([&] { return mutex.isLocked(); }));
    EXPECT_FALSE(onOtherThread([&] { return mutex.isSelfLocked(); }));
    mutex.unlock();
    EXPECT_FALSE(mutex.isLocked());
    EXPECT_EQ(mutex.lockingThread(), std::thread::id());
}

TEST(VXMutexTest, LockWaitsForTheOwner)
{
    VXMutex mutex;
    std::atomic<int> counter{0};
    mutex.lock();
    std::thread other(
        [&]
        {
            mutex.lock();
            counter = 2;
            mutex.unlock();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    counter = 1;
    EXPECT_EQ(counter.load(), 1);
    mutex.unlock();
    other.join();
    EXPECT_EQ(counter.load(), 2);
}

TEST(VXMutexTest, TryLockGuardReleasesOnlyWhatItTook)
{
    {
        VXMutexTryLock guard(nullptr);
        EXPECT_FALSE(guard.isLocked());
    }
    VXMutex mutex;
    mutex.lock();
    // Held by this thread: the guard takes an extra level and gives back only that.
    {
        VXMutexTryLock guard(&mutex);
        EXPECT_TRUE(guard.isLocked());
    }
    EXPECT_TRUE(mutex.isSelfLocked());
    // Held by another thread: not locked, releases nothing.
    EXPECT_FALSE(onOtherThread(
        [&]
        {
            VXMutexTryLock guard(&mutex);
            return guard.isLocked();
        }));
    EXPECT_TRUE(mutex.isSelfLocked());
    mutex.unlock();
    EXPECT_FALSE(mutex.isLocked());
}

TEST(VXMutexTest, ScopedLockHoldsForItsScope)
{
    VXMutex mutex;
    {
        VXMutexScopedLock guard(&mutex);
        EXPECT_TRUE(mutex.isSelfLocked());
        VXMutexScopedLock nullGuard(nullptr);
    }
    EXPECT_FALSE(mutex.isLocked());
}

TEST(VXMutexTest, PlainLockUnlocksOnceEvenAfterEarlyUnlock)
{
    {
        VXPlainMutexLock guard(nullptr);
        EXPECT_FALSE(guard.isLocked());
    }
    std::mutex plain;
    {
        VXPlainMutexLock guard(&plain);
        EXPECT_TRUE(guard.isLocked());
        EXPECT_FALSE(onOtherThread([&] { return plain.try_lock(); }));
        guard.unlock();
        EXPECT_FALSE(guard.isLocked());
        EXPECT_TRUE(plain.try_lock()); // released early; the destructor must not release it again
        plain.unlock();
    }
    EXPECT_TRUE(plain.try_lock());
    plain.unlock();
}

TEST(VXConditionTest, SignalWakesAWaiter)
{
    VXCondition condition;
    std::atomic<bool> ready{false};
    std::atomic<bool> woke{false};
    std::thread waiter(
        [&]
        {
            ready = true;
            condition.wait();
            woke = true;
        });
    while (!ready)
    {
        std::this_thread::yield();
    }
    // A waiter may not be waiting yet when a signal goes out: repeat until it wakes.
    for (int i = 0; i < 500 && !woke; ++i)
    {
        condition.signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(VXConditionTest, BroadcastWakesEveryWaiter)
{
    VXCondition condition;
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
    {
        waiters.emplace_back(
            [&]
            {
                condition.wait();
                ++woke;
            });
    }
    for (int i = 0; i < 500 && woke < 3; ++i)
    {
        condition.broadcast();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& waiter : waiters)
    {
        waiter.join();
    }
    EXPECT_EQ(woke.load(), 3);
}

TEST(VXSharedMutexTest, ReadersShareWritersExclude)
{
    VXSharedMutex lock;
    lock.lockShared();
    lock.lockShared(); // nested
    EXPECT_TRUE(lock.isThreadLocked());
    EXPECT_TRUE(onOtherThread(
        [&]
        {
            lock.lockShared();
            const bool held = lock.isThreadLocked();
            lock.unlockShared();
            return held;
        }));
    std::atomic<bool> writerIn{false};
    std::thread writer(
        [&]
        {
            lock.lockExclusive();
            writerIn = true;
            lock.unlockExclusive();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(writerIn.load());
    lock.unlockShared();
    EXPECT_FALSE(writerIn.load()); // still held once
    lock.unlockShared();
    writer.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_FALSE(lock.isThreadLocked());
}

TEST(VXSharedMutexTest, ExclusiveHolderNestsBothModes)
{
    VXSharedMutex lock;
    lock.lockExclusive();
    lock.lockExclusive();
    lock.lockShared();
    lock.unlockShared();
    lock.unlockExclusive();
    EXPECT_TRUE(lock.isThreadLocked());
    lock.unlockExclusive();
    EXPECT_FALSE(lock.isThreadLocked());
    lock.unlockExclusive(); // not held: nothing happens
    EXPECT_TRUE(onOtherThread(
        [&]
        {
            lock.lockExclusive();
            lock.unlockExclusive();
            return true;
        }));
}

TEST(VXSharedMutexDeathTest, UpgradingASharedHoldIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VXSharedMutex lock;
            lock.lockShared();
            lock.lockExclusive();
        },
        "ASSERT \\(!\"The current thread is already locked SHARED and can't be locked EXCLUSIVE\"\\)");
}

TEST(VXSharedMutexTest, WriterWaitsUntilEveryReaderHasLeft)
{
    VXSharedMutex lock;
    std::promise<void> bothIn;
    std::atomic<int> readersIn{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto reader = [&]
    {
        lock.lockShared();
        if (++readersIn == 2)
        {
            bothIn.set_value();
        }
        released.wait();
        lock.unlockShared();
    };
    std::thread first(reader);
    std::thread second(reader);
    bothIn.get_future().wait();
    std::atomic<bool> writerIn{false};
    std::thread writer(
        [&]
        {
            lock.lockExclusive();
            writerIn = true;
            lock.unlockExclusive();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(writerIn.load());
    release.set_value();
    first.join();
    second.join();
    writer.join();
    EXPECT_TRUE(writerIn.load());
}

// The outermost lock decides what the last unlock releases, so ending an exclusive hold with the shared unlock
// (or a shared hold with the exclusive one) still frees the lock for other threads.
TEST(VXSharedMutexTest, LastUnlockReleasesTheModeOfTheOutermostLock)
{
    struct Case
    {
        bool outerShared;
        bool lastUnlockShared;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}})
    {
        VXSharedMutex lock;
        if (c.outerShared)
        {
            lock.lockShared();
            lock.lockShared();
        }
        else
        {
            lock.lockExclusive();
            lock.lockShared();
        }
        // Release the inner level in the other mode, the outer one as the case says.
        c.lastUnlockShared ? lock.unlockExclusive() : lock.unlockShared();
        EXPECT_TRUE(lock.isThreadLocked());
        c.lastUnlockShared ? lock.unlockShared() : lock.unlockExclusive();
        EXPECT_FALSE(lock.isThreadLocked());
        EXPECT_TRUE(onOtherThread(
            [&]
            {
                lock.lockExclusive();
                lock.unlockExclusive();
                return true;
            }))
            << c.outerShared << c.lastUnlockShared;
    }
}
