// Heap buffers: carving segments from the front and taking them back.
#include "vxbuffer.h"

#include "vxerror.h"

VXHeapBuffer::VXHeapBuffer(int32_t size)
    : mStorage(size > 0 ? new uint8_t[size_t(size)] : nullptr)
    , mSize(size > 0 ? size : 0)
    , mNextFree(mStorage.get())
{
}

VXHeapBuffer::~VXHeapBuffer()
{
    mStorage.reset();
    mSize = 0;
    mNextFree = nullptr;
}

bool VXHeapBuffer::carveSegment(int32_t channel, int32_t size, VXBufferSegment& segment)
{
    const int32_t available = bytesLeft();
    const int32_t n = size < available ? size : available;
    if (n <= 0)
    {
        return false;
    }
    segment = VXBufferSegment(channel, mNextFree, n);
    mNextFree += n;
    return true;
}

bool VXHeapBuffer::ownsSegment(const VXBufferSegment& segment) const
{
    // Compared as addresses: a segment of another buffer lies wholly outside this one.
    const uintptr_t start = uintptr_t(mStorage.get());
    const uintptr_t first = uintptr_t(segment.data());
    return first >= start && start + uintptr_t(mSize) >= first + uintptr_t(segment.size());
}

bool VXHeapBuffer::reclaimSegment(const VXBufferSegment& segment)
{
    if (!ownsSegment(segment))
    {
        return false;
    }
    mReclaimed += segment.size();
    if (mReclaimed == mSize)
    {
        mReclaimed = 0;
        mNextFree = mStorage.get();
    }
    else if (mReclaimed > mSize)
    {
        VX_WARNS() << "VXHeapBuffer reclaimed more memory than allocated."
                   << " This is probably programmer error." << VX_ENDL;
    }
    return true;
}
