// Weak handles to an object that may go away: they yield the object while it lives, and null afterwards.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

template <class T>
class VXHandleProvider;

// Copies share one tombstone with the provider; reading it is safe from any thread, but the object it yields is
// only as safe to use as the object itself.
template <class T>
class VXHandle
{
public:
    VXHandle() : mTombstone(nullTombstone()) {}

    T* get() const { return mTombstone->mTarget.load(std::memory_order_acquire); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    friend class VXHandleProvider<T>;

    struct Tombstone
    {
        explicit Tombstone(T* target) : mTarget(target) {}
        std::atomic<T*> mTarget;
    };

    explicit VXHandle(std::shared_ptr<Tombstone> tombstone) : mTombstone(std::move(tombstone)) {}

    // Shared by every handle taken before a provider made its own: it never yields anything.
    static const std::shared_ptr<Tombstone>& nullTombstone()
    {
        static const std::shared_ptr<Tombstone> sNull = std::make_shared<Tombstone>(nullptr);
        return sNull;
    }

    std::shared_ptr<Tombstone> mTombstone;
};

// Base of an object T that hands out weak handles to itself. The tombstone is made on the first getHandle;
// destruction clears it, so every handle yields null from then on.
template <class T>
class VXHandleProvider
{
public:
    VXHandle<T> getHandle() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mTombstone)
        {
            mTombstone =
                std::make_shared<typename VXHandle<T>::Tombstone>(static_cast<T*>(const_cast<VXHandleProvider*>(this)));
        }
        return VXHandle<T>(mTombstone);
    }

protected:
    VXHandleProvider() = default;
    ~VXHandleProvider()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mTombstone)
        {
            mTombstone->mTarget.store(nullptr, std::memory_order_release);
        }
    }
    // A copy is another object: it hands out handles of its own.
    VXHandleProvider(const VXHandleProvider&) {}
    VXHandleProvider& operator=(const VXHandleProvider&) { return *this; }

private:
    mutable std::mutex mMutex;
    mutable std::shared_ptr<typename VXHandle<T>::Tombstone> mTombstone;
};
