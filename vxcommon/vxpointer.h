// Counted pointer over objects with ref() and unref() (VXRefCount, VXThreadSafeRefCount).
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace vxpointer_detail
{
// Out of line so that this header stays free of the logging headers.
void warnReassignedInDestructor();
} // namespace vxpointer_detail

template <class Type>
class VXPointer
{
public:
    template <class Other>
    friend class VXPointer;

    VXPointer() noexcept = default;
    VXPointer(std::nullptr_t) noexcept {}
    VXPointer(Type* ptr) : mPointer(ptr) { ref(); }
    VXPointer(const VXPointer& other) : mPointer(other.mPointer) { ref(); }
    VXPointer(VXPointer&& other) noexcept : mPointer(other.mPointer) { other.mPointer = nullptr; }

    template <class Subclass>
    VXPointer(const VXPointer<Subclass>& other) : mPointer(other.get())
    {
        ref();
    }

    template <class Subclass>
    VXPointer(VXPointer<Subclass>&& other) noexcept : mPointer(other.get())
    {
        other.mPointer = nullptr;
    }

    ~VXPointer() { unref(); }

    Type* get() const { return mPointer; }
    operator Type*() const { return mPointer; }
    Type* operator->() const { return mPointer; }
    Type& operator*() const { return *mPointer; }
    explicit operator bool() const { return mPointer != nullptr; }
    bool notNull() const { return mPointer != nullptr; }
    bool isNull() const { return mPointer == nullptr; }

    VXPointer& operator=(Type* ptr)
    {
        // Take the new reference first, so assigning the object a pointer already holds never deletes it.
        if (ptr != mPointer)
        {
            Type* old = mPointer;
            mPointer = ptr;
            ref();
            release(old);
        }
        return *this;
    }

    VXPointer& operator=(const VXPointer& other) { return *this = other.mPointer; }

    VXPointer& operator=(VXPointer&& other) noexcept
    {
        if (this != &other)
        {
            Type* old = mPointer;
            mPointer = other.mPointer;
            other.mPointer = nullptr;
            release(old);
        }
        return *this;
    }

    template <class Subclass>
    VXPointer& operator=(const VXPointer<Subclass>& other)
    {
        return *this = other.get();
    }

    void reset() { unref(); }

    template <class Other>
    bool operator==(const VXPointer<Other>& other) const
    {
        return mPointer == other.get();
    }
    bool operator==(const Type* ptr) const { return mPointer == ptr; }
    bool operator==(std::nullptr_t) const { return mPointer == nullptr; }
    template <class Other>
    bool operator<(const VXPointer<Other>& other) const
    {
        return mPointer < other.get();
    }

private:
    void ref()
    {
        if (mPointer)
        {
            mPointer->ref();
        }
    }

    // The pointee's destructor may assign this very pointer again (through a back reference); such an
    // assignment must not leak, so it is released too.
    void unref()
    {
        while (mPointer)
        {
            Type* temp = mPointer;
            mPointer = nullptr;
            temp->unref();
            if (mPointer)
            {
                vxpointer_detail::warnReassignedInDestructor();
            }
        }
    }

    static void release(Type* ptr)
    {
        if (ptr)
        {
            ptr->unref();
        }
    }

    Type* mPointer = nullptr;
};

template <class Type>
struct std::hash<VXPointer<Type>>
{
    size_t operator()(const VXPointer<Type>& ptr) const noexcept { return std::hash<Type*>()(ptr.get()); }
};
