// Tells the thread checker about orderings it cannot see: the fiber library is built without it, so its locks
// are invisible to it unless announced.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define VX_TSAN_ACQUIRE(addr) __tsan_acquire(addr)
#define VX_TSAN_RELEASE(addr) __tsan_release(addr)
#else
#define VX_TSAN_ACQUIRE(addr) ((void)(addr))
#define VX_TSAN_RELEASE(addr) ((void)(addr))
#endif

// A lock of the fiber library (plain or recursive) whose taking and giving back the thread checker sees. It is a
// lockable of its own, so the fiber library's condition_variable_any waits on it and announces every relock.
template <class MutexT>
class VXTsanVisibleMutex
{
public:
    VXTsanVisibleMutex() = default;
    VXTsanVisibleMutex(const VXTsanVisibleMutex&) = delete;
    VXTsanVisibleMutex& operator=(const VXTsanVisibleMutex&) = delete;

    void lock()
    {
        mMutex.lock();
        VX_TSAN_ACQUIRE(this);
    }
    bool try_lock()
    {
        if (!mMutex.try_lock())
        {
            return false;
        }
        VX_TSAN_ACQUIRE(this);
        return true;
    }
    void unlock()
    {
        VX_TSAN_RELEASE(this);
        mMutex.unlock();
    }

private:
    MutexT mMutex;
};
