// Per-joint rigged boxes.
#include "vxjointextents.h"

#include "vxerror.h"

#include <new>

namespace
{
// The table never keeps a positive size without entries: a failed allocation is reported like any other
// out-of-memory condition of the geometry code.
std::unique_ptr<VXJointExtents[]> makeEntries(int32_t n)
{
    VXJointExtents* entries = new (std::nothrow) VXJointExtents[static_cast<size_t>(n)];
    if (!entries)
    {
        VXError::showOutOfMemoryWarning();
        VX_ERRS("VXJointExtentsTable") << "Out of memory allocating " << n << " joint extents" << VX_ENDL;
    }
    return std::unique_ptr<VXJointExtents[]>(entries);
}
} // namespace

VXJointExtentsTable::VXJointExtentsTable(const VXJointExtentsTable& other) : mSize(0), mNeedsUpdate(other.mNeedsUpdate)
{
    *this = other;
    mNeedsUpdate = other.mNeedsUpdate;
}

VXJointExtentsTable& VXJointExtentsTable::operator=(const VXJointExtentsTable& other)
{
    if (this == &other)
    {
        return *this;
    }
    clear();
    if (other.mSize > 0)
    {
        mEntries = makeEntries(other.mSize);
        for (int32_t i = 0; i < other.mSize; ++i)
        {
            mEntries[i] = other.mEntries[i];
        }
        mSize = other.mSize;
    }
    mNeedsUpdate = other.mNeedsUpdate;
    return *this;
}

VXJointExtentsTable::VXJointExtentsTable(VXJointExtentsTable&& other) noexcept
    : mEntries(std::move(other.mEntries)), mSize(other.mSize), mNeedsUpdate(other.mNeedsUpdate)
{
    other.mSize = 0;
}

VXJointExtentsTable& VXJointExtentsTable::operator=(VXJointExtentsTable&& other) noexcept
{
    if (this != &other)
    {
        mEntries = std::move(other.mEntries);
        mSize = other.mSize;
        mNeedsUpdate = other.mNeedsUpdate;
        other.mSize = 0;
    }
    return *this;
}

void VXJointExtentsTable::clear()
{
    mEntries.reset();
    mSize = 0;
}

void VXJointExtentsTable::resize(int32_t n)
{
    if (n == mSize)
    {
        return;
    }
    clear();
    if (n > 0)
    {
        mEntries = makeEntries(n);
        mSize = n;
    }
}

void VXJointExtentsTable::merge(const VXJointExtentsTable& other)
{
    if (mSize < other.mSize)
    {
        resize(other.mSize);
    }
    const int32_t count = mSize < other.mSize ? mSize : other.mSize;
    for (int32_t i = 0; i < count; ++i)
    {
        const VXJointExtents& theirs = other.mEntries[i];
        if (!theirs.mRiggedTo)
        {
            continue;
        }
        VXJointExtents& mine = mEntries[i];
        if (mine.mRiggedTo)
        {
            mine.mMin = VXVector4a::min(mine.mMin, VXVector4a::min(theirs.mMin, theirs.mMax));
            mine.mMax = VXVector4a::max(mine.mMax, VXVector4a::max(theirs.mMin, theirs.mMax));
        }
        else
        {
            mine.mMin = theirs.mMin;
            mine.mMax = theirs.mMax;
            mine.mRiggedTo = true;
        }
    }
}

VXJointExtents& VXJointExtentsTable::operator[](int32_t i)
{
    vx_assert(i >= 0 && i < mSize);
    return mEntries[i];
}

const VXJointExtents& VXJointExtentsTable::operator[](int32_t i) const
{
    vx_assert(i >= 0 && i < mSize);
    return mEntries[i];
}
