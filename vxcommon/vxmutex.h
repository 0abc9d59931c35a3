// Recursive mutex that records its owning thread, its condition variable, the reader/writer lock and scope guards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

class VXMutex
{
public:
    VXMutex();
    virtual ~VXMutex();
    VXMutex(const VXMutex&) = delete;
    VXMutex& operator=(const VXMutex&) = delete;

    void lock();
    // Must be called by the owner, once per successful lock() or trylock().
    void unlock();
    bool trylock();
    // True while any thread holds the mutex, the caller included.
    bool isLocked();
    // True when the calling thread holds the mutex.
    bool isSelfLocked() const;
    std::thread::id lockingThread() const { return mLockingThread.load(std::memory_order_relaxed); }

protected:
    std::mutex mMutex;
    uint32_t mCount;
    std::atomic<std::thread::id> mLockingThread;
};

class VXCondition : public VXMutex
{
public:
    VXCondition();
    ~VXCondition() override;

    // Waits once on the condition, on the plain mutex; the caller must not hold this VXMutex.
    void wait();
    void signal();
    void broadcast();

protected:
    std::condition_variable mCond;
};

// Reader/writer lock that lets a thread nest its own locks: again in the mode it holds, or shared inside an
// exclusive hold. Taking it exclusively while holding it shared would deadlock and is fatal.
class VXSharedMutex
{
public:
    VXSharedMutex();
    ~VXSharedMutex();
    VXSharedMutex(const VXSharedMutex&) = delete;
    VXSharedMutex& operator=(const VXSharedMutex&) = delete;

    // True when the calling thread holds the lock in either mode.
    bool isThreadLocked() const;
    void lockShared();
    void lockExclusive();
    // The last unlock of a thread releases the lock in the mode its outermost lock took, whichever of the two
    // unlock calls it is, so a mismatched pair cannot release a mode that is not held.
    void unlockShared();
    void unlockExclusive();

private:
    struct Hold
    {
        uint32_t mCount;
        bool mShared; // mode of the thread's outermost lock
    };
    void unlock();

    std::shared_mutex mSharedMutex;
    mutable std::mutex mLockMutex;
    std::unordered_map<std::thread::id, Hold> mLockingThreads;
    // Mode of the hold that last entered a thread into the table.
    bool mIsShared;
};

class VXMutexScopedLock
{
public:
    explicit VXMutexScopedLock(VXMutex* mutex);
    ~VXMutexScopedLock();
    VXMutexScopedLock(const VXMutexScopedLock&) = delete;
    VXMutexScopedLock& operator=(const VXMutexScopedLock&) = delete;

private:
    VXMutex* mMutex;
};

// One attempt to take the mutex; released at destruction only when the attempt succeeded.
class VXMutexTryLock
{
public:
    explicit VXMutexTryLock(VXMutex* mutex);
    ~VXMutexTryLock();
    VXMutexTryLock(const VXMutexTryLock&) = delete;
    VXMutexTryLock& operator=(const VXMutexTryLock&) = delete;

    bool isLocked() const { return mLocked; }

private:
    VXMutex* mMutex;
    bool mLocked;
};

class VXPlainMutexLock
{
public:
    explicit VXPlainMutexLock(std::mutex* mutex);
    ~VXPlainMutexLock();
    VXPlainMutexLock(const VXPlainMutexLock&) = delete;
    VXPlainMutexLock& operator=(const VXPlainMutexLock&) = delete;

    bool isLocked() const { return mLocked; }
    void unlock();

private:
    bool mLocked;
    std::mutex* mMutex;
};
