// Intrusive, atomically counted base of the HTTP layer's shared heap objects, and its owning pointer.
#pragma once

#include <atomic>
#include <cstdint>

namespace VXCoreInt
{
class RefCounted
{
public:
    static constexpr int32_t NOT_REF_COUNTED = -1;

    // The creator holds the first reference and gives it up with release.
    RefCounted() = default;
    explicit RefCounted(bool implicit) : mRefCount(implicit ? 1 : NOT_REF_COUNTED) {}
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void addRef() const;
    void release() const;
    int32_t getRefCount() const { return mRefCount.load(); }

protected:
    virtual ~RefCounted() = default;
    virtual void destroySelf();

private:
    mutable std::atomic<int32_t> mRefCount{1};
};

// Holds one reference of its own; the creator's first reference is not taken over.
template <class T>
class IntrusivePtr
{
public:
    IntrusivePtr() = default;
    IntrusivePtr(T* p) : mPtr(p)
    {
        if (mPtr)
        {
            mPtr->addRef();
        }
    }
    IntrusivePtr(const IntrusivePtr& other) : IntrusivePtr(other.mPtr) {}
    IntrusivePtr(IntrusivePtr&& other) noexcept : mPtr(other.mPtr) { other.mPtr = nullptr; }
    ~IntrusivePtr()
    {
        if (mPtr)
        {
            mPtr->release();
        }
    }
    IntrusivePtr& operator=(IntrusivePtr other) noexcept
    {
        T* old = mPtr;
        mPtr = other.mPtr;
        other.mPtr = old;
        return *this;
    }
    T* get() const { return mPtr; }
    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }

private:
    T* mPtr = nullptr;
};
} // namespace VXCoreInt
