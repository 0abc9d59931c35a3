// Growable array of 16-byte-aligned elements in one block of chosen alignment, with checked element access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Aligned blocks of the geometry code. Every block from allocate() is released with release(), whatever its
// alignment, so faces, arrays and their helpers can free each other's blocks.
namespace vxalign
{
// Null when the block cannot be had (or bytes is 0); never throws.
void* allocate(size_t bytes, size_t alignment) noexcept;
void release(void* block) noexcept;

// Reports an index outside 0 ... size - 1 (a programming error, fatal).
[[noreturn]] void outOfBounds(const char* function, int64_t index, int64_t size);
} // namespace vxalign

template <class T, int Alignment>
class VXAlignedArray
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved by byte copies");
    static_assert(alignof(T) <= Alignment, "the block alignment must suit the element");

public:
    VXAlignedArray() = default;
    VXAlignedArray(const VXAlignedArray& other) { *this = other; }
    VXAlignedArray(VXAlignedArray&& other) noexcept { swap(other); }
    ~VXAlignedArray() { vxalign::release(mArray); }

    VXAlignedArray& operator=(const VXAlignedArray& other)
    {
        if (this != &other)
        {
            resize(other.mElementCount);
            if (other.mElementCount > 0)
            {
                std::memcpy(static_cast<void*>(mArray), other.mArray, sizeof(T) * other.mElementCount);
            }
        }
        return *this;
    }
    VXAlignedArray& operator=(VXAlignedArray&& other) noexcept
    {
        swap(other);
        return *this;
    }

    void swap(VXAlignedArray& other) noexcept
    {
        std::swap(mArray, other.mArray);
        std::swap(mElementCount, other.mElementCount);
        std::swap(mCapacity, other.mCapacity);
    }

    // A full array grows to 2 * capacity + 2.
    void push_back(const T& elem)
    {
        // elem may live in this array: copy it before growth frees the block.
        const T value = elem;
        if (static_cast<uint32_t>(mElementCount) >= mCapacity)
        {
            grow(2 * mCapacity + 2);
        }
        mArray[mElementCount++] = value;
    }

    // Grows to 2 * capacity + n when needed; never shrinks the block. New elements are left unset.
    void resize(int32_t n)
    {
        if (n < 0)
        {
            n = 0;
        }
        if (static_cast<uint32_t>(n) > mCapacity)
        {
            grow(2 * mCapacity + static_cast<uint32_t>(n));
        }
        mElementCount = n;
    }

    void clear() { mElementCount = 0; }
    int32_t size() const { return mElementCount; }
    bool empty() const { return mElementCount == 0; }
    uint32_t capacity() const { return mCapacity; }

    T& operator[](int32_t idx)
    {
        check(idx);
        return mArray[idx];
    }
    const T& operator[](int32_t idx) const
    {
        check(idx);
        return mArray[idx];
    }

    // Unchecked access for loops that have checked their range once.
    T* data() { return mArray; }
    const T* data() const { return mArray; }

    T* mArray = nullptr;
    int32_t mElementCount = 0;
    uint32_t mCapacity = 0;

private:
    void check(int32_t idx) const
    {
        if (idx < 0 || idx >= mElementCount) [[unlikely]]
        {
            vxalign::outOfBounds(__PRETTY_FUNCTION__, idx, mElementCount);
        }
    }

    void grow(uint32_t capacity)
    {
        T* block = static_cast<T*>(vxalign::allocate(sizeof(T) * static_cast<size_t>(capacity), Alignment));
        if (!block)
        {
            throw std::bad_alloc();
        }
        if (mElementCount > 0)
        {
            std::memcpy(static_cast<void*>(block), mArray, sizeof(T) * mElementCount);
        }
        vxalign::release(mArray);
        mArray = block;
        mCapacity = capacity;
    }
};
