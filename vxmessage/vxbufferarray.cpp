// Buffer arrays: appending, write segments, splitting, erasing and seeking over one channel's segments.
#include "vxbufferarray.h"

#include "vxmutex.h"

#include <cstring>

uint8_t* const VXBufferArray::END_OF_CHANNEL = reinterpret_cast<uint8_t*>(~uintptr_t(0));

namespace
{
bool contains(const VXBufferSegment& segment, const uint8_t* address)
{
    return segment.data() <= address && address < segment.data() + segment.size();
}
} // namespace

VXBufferArray::VXBufferArray() = default;

VXBufferArray::~VXBufferArray()
{
    mBuffers.clear();
    mMutex.reset();
    mSegments.clear();
}

VXChannelPair VXBufferArray::nextChannelPair()
{
    return VXChannelPair(mNextBaseChannel++);
}

void VXBufferArray::setLocking(bool on)
{
    if (on && !mMutex)
    {
        mMutex = std::make_unique<VXMutex>();
    }
    else if (!on)
    {
        mMutex.reset();
    }
}

bool VXBufferArray::appendBytes(int32_t channel, const uint8_t* src, int32_t len)
{
    VXMutexScopedLock lock(mMutex.get());
    segment_list_t segments;
    if (!carveAndCopy(channel, src, len, segments))
    {
        return false;
    }
    mSegments.splice(mSegments.end(), segments);
    return true;
}

bool VXBufferArray::carveAndCopy(int32_t channel, const uint8_t* src, int32_t len, segment_list_t& segments)
{
    if (!src || len <= 0)
    {
        return false;
    }
    VXBufferSegment segment;
    for (const std::unique_ptr<VXBuffer>& buffer : mBuffers)
    {
        while (len > 0 && buffer->carveSegment(channel, len, segment))
        {
            segments.push_back(segment);
            const int32_t n = segment.size() < len ? segment.size() : len;
            std::memcpy(segment.data(), src, size_t(n));
            src += n;
            len -= n;
        }
        if (len == 0)
        {
            return true;
        }
    }
    while (len > 0)
    {
        mBuffers.push_back(std::make_unique<VXHeapBuffer>());
        if (!mBuffers.back()->carveSegment(channel, len, segment))
        {
            return false;
        }
        segments.push_back(segment);
        std::memcpy(segment.data(), src, size_t(segment.size()));
        src += segment.size();
        len -= segment.size();
    }
    return true;
}

VXBufferArray::segment_iterator_t VXBufferArray::makeWriteSegment(int32_t channel, int32_t len)
{
    VXBufferSegment segment;
    bool carved = false;
    for (auto it = mBuffers.rbegin(); it != mBuffers.rend() && !carved; ++it)
    {
        carved = (*it)->carveSegment(channel, len, segment);
    }
    if (!carved)
    {
        mBuffers.push_back(std::make_unique<VXHeapBuffer>());
        if (!mBuffers.back()->carveSegment(channel, len, segment))
        {
            return mSegments.end();
        }
    }
    return mSegments.insert(mSegments.end(), segment);
}

VXBufferArray::segment_iterator_t VXBufferArray::findSegment(uint8_t* address)
{
    if (!address)
    {
        return mSegments.end();
    }
    for (auto it = mSegments.begin(); it != mSegments.end(); ++it)
    {
        if (contains(*it, address))
        {
            return it;
        }
    }
    return mSegments.end();
}

VXBufferArray::segment_iterator_t VXBufferArray::segmentAfter(uint8_t* address, VXBufferSegment& segment)
{
    if (!address)
    {
        if (mSegments.empty())
        {
            segment = VXBufferSegment();
            return mSegments.end();
        }
        segment = mSegments.front();
        return mSegments.begin();
    }
    auto it = findSegment(address);
    if (it == mSegments.end())
    {
        segment = VXBufferSegment();
        return it;
    }
    uint8_t* next = address + 1;
    if (contains(*it, next))
    {
        segment = VXBufferSegment(it->getChannel(), next, it->size() - int32_t(next - it->data()));
        return it;
    }
    ++it;
    segment = it == mSegments.end() ? VXBufferSegment() : *it;
    return it;
}

VXBufferArray::segment_iterator_t VXBufferArray::splitAfterByte(uint8_t* address)
{
    auto it = findSegment(address);
    if (it == mSegments.end())
    {
        return it;
    }
    const int32_t oldSize = it->size();
    const int32_t firstSize = int32_t(address - it->data()) + 1;
    const VXBufferSegment rest(it->getChannel(), address + 1, oldSize - firstSize);
    it->setSize(firstSize);
    mSegments.insert(std::next(it), rest);
    return it;
}

bool VXBufferArray::eraseSegmentAt(segment_iterator_t position)
{
    bool taken = false;
    for (const std::unique_ptr<VXBuffer>& buffer : mBuffers)
    {
        if (buffer->reclaimSegment(*position))
        {
            taken = true;
            break;
        }
    }
    mSegments.erase(position);
    return taken;
}

uint8_t* VXBufferArray::seekOnChannel(int32_t channel, uint8_t* start, int32_t delta)
{
    if (delta == 0)
    {
        if (start == END_OF_CHANNEL)
        {
            for (auto it = mSegments.rbegin(); it != mSegments.rend(); ++it)
            {
                if (it->onChannel(channel))
                {
                    return it->data() + it->size();
                }
            }
            return END_OF_CHANNEL;
        }
        if (start)
        {
            auto it = findSegment(start);
            return it != mSegments.end() && it->onChannel(channel) ? start : nullptr;
        }
        for (const VXBufferSegment& segment : mSegments)
        {
            if (segment.onChannel(channel))
            {
                return segment.data();
            }
        }
        return nullptr;
    }

    segment_iterator_t from;
    if (!start)
    {
        if (delta < 0)
        {
            return nullptr;
        }
        from = mSegments.begin();
    }
    else
    {
        auto it = findSegment(start == END_OF_CHANNEL ? nullptr : start);
        if (it == mSegments.end())
        {
            from = mSegments.end();
        }
        else if (!it->onChannel(channel))
        {
            from = it;
        }
        else if (delta > 0)
        {
            const int32_t toEnd = int32_t(it->data() + it->size() - start);
            const int32_t step = delta < toEnd ? delta : toEnd;
            start += step;
            delta -= step;
            from = std::next(it);
        }
        else
        {
            const int32_t toStart = int32_t(start - it->data());
            const int32_t step = -delta < toStart ? -delta : toStart;
            start -= step;
            delta += step;
            from = it;
        }
    }
    if (delta == 0)
    {
        return start;
    }
    if (delta > 0)
    {
        for (auto it = from; it != mSegments.end(); ++it)
        {
            if (!it->onChannel(channel))
            {
                continue;
            }
            if (delta <= it->size())
            {
                return it->data() + delta;
            }
            delta -= it->size();
        }
        return nullptr;
    }
    for (auto it = from; it != mSegments.begin();)
    {
        --it;
        if (!it->onChannel(channel))
        {
            continue;
        }
        if (-delta <= it->size())
        {
            return it->data() + it->size() + delta;
        }
        delta += it->size();
    }
    return nullptr;
}

std::vector<uint8_t> VXBufferArray::channelBytes(int32_t channel) const
{
    std::vector<uint8_t> bytes;
    for (const VXBufferSegment& segment : mSegments)
    {
        if (segment.onChannel(channel))
        {
            bytes.insert(bytes.end(), segment.data(), segment.data() + segment.size());
        }
    }
    return bytes;
}
