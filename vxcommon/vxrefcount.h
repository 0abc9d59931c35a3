// Intrusive reference counts: the plain one for single-thread objects and the atomic one for shared objects.
#pragma once

#include <atomic>
#include <cstdint>

// Objects used by one thread at a time. Held through VXPointer; deleted when the last reference goes.
// Deleting an object that someone still references is a fatal error.
class VXRefCount
{
protected:
    // A copy is a new object: it starts without references of its own.
    VXRefCount(const VXRefCount&) : mRef(0) {}
    VXRefCount& operator=(const VXRefCount&) { return *this; }

public:
    // Written into the count by the release that deletes the object, so the destructor can tell an
    // orderly release from a deletion behind the references' back.
    static constexpr int32_t DELETE_MARKER = 1234567890;

    VXRefCount() = default;
    virtual ~VXRefCount();

    void ref() const { ++mRef; }

    // Returns the count left; 0 when the object was deleted.
    int32_t unref() const
    {
        if (mRef == 1)
        {
            mRef = DELETE_MARKER;
            delete this;
            return 0;
        }
        return --mRef;
    }

    int32_t getNumRefs() const { return mRef; }

private:
    mutable int32_t mRef = 0;
};

// Objects shared between threads: the count changes atomically and the thread whose release takes it
// from 1 to 0 deletes the object.
class VXThreadSafeRefCount
{
protected:
    VXThreadSafeRefCount(const VXThreadSafeRefCount&) : mRef(0) {}
    VXThreadSafeRefCount& operator=(const VXThreadSafeRefCount&) { return *this; }

public:
    VXThreadSafeRefCount() = default;
    virtual ~VXThreadSafeRefCount();

    void ref() const { mRef.fetch_add(1, std::memory_order_relaxed); }

    // Returns the count left; 0 when the object was deleted.
    int32_t unref() const
    {
        // acq_rel: the deleting thread must see every write made by threads that released earlier.
        const int32_t before = mRef.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1)
        {
            delete this;
            return 0;
        }
        return before - 1;
    }

    int32_t getNumRefs() const { return mRef.load(std::memory_order_acquire); }

private:
    mutable std::atomic<int32_t> mRef{0};
};
