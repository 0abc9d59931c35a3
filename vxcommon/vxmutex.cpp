// Recursive mutex that records its owning thread, its condition variable, the reader/writer lock and scope guards.
#include "vxmutex.h"

#include "vxerror.h"

VXMutex::VXMutex() : mCount(0), mLockingThread(std::thread::id()) {}

VXMutex::~VXMutex() = default;

void VXMutex::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    if (mLockingThread.load(std::memory_order_relaxed) == self)
    {
        ++mCount;
        return;
    }
    mMutex.lock();
    mLockingThread.store(self, std::memory_order_relaxed);
}

void VXMutex::unlock()
{
    if (mCount > 0)
    {
        --mCount;
        return;
    }
    mLockingThread.store(std::thread::id(), std::memory_order_relaxed);
    mMutex.unlock();
}

bool VXMutex::trylock()
{
    const std::thread::id self = std::this_thread::get_id();
    if (mLockingThread.load(std::memory_order_relaxed) == self)
    {
        ++mCount;
        return true;
    }
    if (!mMutex.try_lock())
    {
        return false;
    }
    mLockingThread.store(self, std::memory_order_relaxed);
    return true;
}

bool VXMutex::isLocked()
{
    // The system mutex is not recursive, so the owner's own attempt fails too and reports it held.
    if (mLockingThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
    {
        return true;
    }
    if (!mMutex.try_lock())
    {
        return true;
    }
    mMutex.unlock();
    return false;
}

bool VXMutex::isSelfLocked() const
{
    return mLockingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

VXCondition::VXCondition() = default;

VXCondition::~VXCondition() = default;

void VXCondition::wait()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mCond.wait(lock);
}

void VXCondition::signal()
{
    mCond.notify_one();
}

void VXCondition::broadcast()
{
    mCond.notify_all();
}

VXSharedMutex::VXSharedMutex() : mIsShared(false) {}

VXSharedMutex::~VXSharedMutex() = default;

bool VXSharedMutex::isThreadLocked() const
{
    std::lock_guard<std::mutex> guard(mLockMutex);
    return mLockingThreads.count(std::this_thread::get_id()) != 0;
}

void VXSharedMutex::lockShared()
{
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> guard(mLockMutex);
        auto it = mLockingThreads.find(self);
        if (it != mLockingThreads.end())
        {
            ++it->second.mCount;
            return;
        }
    }
    // The guard is not held while waiting, so a waiting writer does not block the bookkeeping of readers.
    mSharedMutex.lock_shared();
    std::lock_guard<std::mutex> guard(mLockMutex);
    mLockingThreads[self] = Hold{1, true};
    mIsShared = true;
}

void VXSharedMutex::lockExclusive()
{
    const std::thread::id self = std::this_thread::get_id();
    bool upgrade = false;
    {
        std::lock_guard<std::mutex> guard(mLockMutex);
        auto it = mLockingThreads.find(self);
        if (it != mLockingThreads.end())
        {
            if (!it->second.mShared)
            {
                ++it->second.mCount;
                return;
            }
            upgrade = true;
        }
    }
    if (upgrade)
    {
        VX_ERRS() << "ASSERT (!\"The current thread is already locked SHARED and can't be locked EXCLUSIVE\")"
                  << VX_ENDL;
    }
    mSharedMutex.lock();
    std::lock_guard<std::mutex> guard(mLockMutex);
    mLockingThreads[self] = Hold{1, false};
    mIsShared = false;
}

void VXSharedMutex::unlock()
{
    std::lock_guard<std::mutex> guard(mLockMutex);
    auto it = mLockingThreads.find(std::this_thread::get_id());
    if (it == mLockingThreads.end())
    {
        return;
    }
    if (it->second.mCount < 2)
    {
        const bool shared = it->second.mShared;
        mLockingThreads.erase(it);
        if (shared)
        {
            mSharedMutex.unlock_shared();
        }
        else
        {
            mSharedMutex.unlock();
        }
    }
    else
    {
        --it->second.mCount;
    }
}

void VXSharedMutex::unlockShared()
{
    unlock();
}

void VXSharedMutex::unlockExclusive()
{
    unlock();
}

VXMutexScopedLock::VXMutexScopedLock(VXMutex* mutex) : mMutex(mutex)
{
    if (mMutex)
    {
        mMutex->lock();
    }
}

VXMutexScopedLock::~VXMutexScopedLock()
{
    if (mMutex)
    {
        mMutex->unlock();
    }
}

VXMutexTryLock::VXMutexTryLock(VXMutex* mutex) : mMutex(mutex), mLocked(false)
{
    if (mMutex)
    {
        mLocked = mMutex->trylock();
    }
}

VXMutexTryLock::~VXMutexTryLock()
{
    if (mMutex && mLocked)
    {
        mMutex->unlock();
    }
}

VXPlainMutexLock::VXPlainMutexLock(std::mutex* mutex) : mLocked(false), mMutex(mutex)
{
    if (mMutex)
    {
        mMutex->lock();
        mLocked = true;
    }
}

VXPlainMutexLock::~VXPlainMutexLock()
{
    unlock();
}

void VXPlainMutexLock::unlock()
{
    if (mLocked)
    {
        mMutex->unlock();
        mLocked = false;
    }
}
