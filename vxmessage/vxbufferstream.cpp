// Buffer streams: reads consume the in channel segment by segment, writes carve 4096-byte segments on the
// out channel and sync hands back what a write segment did not use.
#include "vxbufferstream.h"

#include "vxbufferarray.h"
#include "vxmutex.h"

namespace
{
constexpr int32_t kWriteSegmentSize = 4096;

char* chars(uint8_t* p)
{
    return reinterpret_cast<char*>(p);
}
uint8_t* bytes(char* p)
{
    return reinterpret_cast<uint8_t*>(p);
}
} // namespace

VXBufferStreamBuf::VXBufferStreamBuf(const VXChannelPair& channels, VXBufferArray* buffer)
    : mChannels(channels)
    , mBuffer(buffer)
{
}

VXBufferStreamBuf::~VXBufferStreamBuf()
{
    finishPutArea();
}

VXBufferStreamBuf::int_type VXBufferStreamBuf::overflow(int_type c)
{
    if (!mBuffer)
    {
        return traits_type::eof();
    }
    if (traits_type::eq_int_type(c, traits_type::eof()))
    {
        return finishPutArea() == 0 ? 1 : traits_type::eof();
    }
    VXMutexScopedLock lock(mBuffer->lockingMutex());
    auto it = mBuffer->makeWriteSegment(mChannels.out(), kWriteSegmentSize);
    if (it == mBuffer->endSegment())
    {
        return traits_type::eof();
    }
    uint8_t* start = it->data();
    *start = uint8_t(c);
    setp(chars(start + 1), chars(start + it->size()));
    return c;
}

VXBufferStreamBuf::int_type VXBufferStreamBuf::underflow()
{
    if (!mBuffer)
    {
        return traits_type::eof();
    }
    VXMutexScopedLock lock(mBuffer->lockingMutex());
    VXBufferArray::segment_iterator_t it;
    if (!gptr())
    {
        it = mBuffer->beginSegment();
    }
    else
    {
        // What the last read handed out goes back to its buffer before the next segment is opened.
        it = mBuffer->splitAfterByte(bytes(gptr()) - 1);
        if (it == mBuffer->endSegment())
        {
            return traits_type::eof();
        }
        it = std::next(it);
        mBuffer->eraseSegmentAt(std::prev(it));
        if (it == mBuffer->endSegment())
        {
            setg(nullptr, nullptr, nullptr);
            return traits_type::eof();
        }
    }
    // Empty segments of the in channel (left by splitting after a segment's last byte) are dropped on the
    // way: they hold nothing, and a long-lived channel would otherwise gather one per read.
    while (it != mBuffer->endSegment() && !(it->onChannel(mChannels.in()) && it->size() > 0))
    {
        if (it->onChannel(mChannels.in()))
        {
            auto empty = it++;
            mBuffer->eraseSegmentAt(empty);
        }
        else
        {
            ++it;
        }
    }
    if (it == mBuffer->endSegment())
    {
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    char* start = chars(it->data());
    setg(start, start, start + it->size());
    return traits_type::to_int_type(*start);
}

int VXBufferStreamBuf::sync()
{
    return finishPutArea();
}

int VXBufferStreamBuf::finishPutArea()
{
    if (!mBuffer)
    {
        return -1;
    }
    uint8_t* put = bytes(pptr());
    setp(nullptr, nullptr);
    VXMutexScopedLock lock(mBuffer->lockingMutex());
    uint8_t* last = mBuffer->seekOnChannel(mChannels.out(), put, -1);
    if (!last)
    {
        return 0;
    }
    auto it = mBuffer->splitAfterByte(last);
    if (it == mBuffer->endSegment())
    {
        return -1;
    }
    auto rest = std::next(it);
    if (rest != mBuffer->endSegment())
    {
        mBuffer->eraseSegmentAt(rest);
    }
    return 0;
}

VXBufferStreamBuf::pos_type VXBufferStreamBuf::seekoff(off_type offset, std::ios::seekdir way,
                                                         std::ios::openmode which)
{
    const pos_type failed(off_type(-1));
    if (!mBuffer || (way == std::ios::beg && offset < 0) || (way == std::ios::end && offset > 0))
    {
        return failed;
    }
    pos_type result = failed;
    VXMutexScopedLock lock(mBuffer->lockingMutex());
    // Moves one side to the sought address when it lies in a segment; the result is the address's offset in
    // its segment, which callers only compare with -1.
    const auto seek = [&](uint8_t* current, int32_t channel, bool input)
    {
        uint8_t* base = way == std::ios::cur ? current : (way == std::ios::beg ? nullptr : VXBufferArray::END_OF_CHANNEL);
        uint8_t* address = mBuffer->seekOnChannel(channel, base, int32_t(offset));
        auto it = mBuffer->findSegment(address == VXBufferArray::END_OF_CHANNEL ? nullptr : address);
        if (it == mBuffer->endSegment())
        {
            result = failed;
            return;
        }
        result = pos_type(off_type(address - it->data()));
        if (input)
        {
            setg(chars(it->data()), chars(address), chars(it->data() + it->size()));
        }
        else
        {
            setp(chars(address), chars(it->data() + it->size()));
        }
    };
    if (which & std::ios::in)
    {
        seek(bytes(gptr()), mChannels.in(), true);
    }
    if (which & std::ios::out)
    {
        seek(bytes(pptr()), mChannels.out(), false);
    }
    return result;
}

VXBufferStream::VXBufferStream(const VXChannelPair& channels, VXBufferArray* buffer)
    : std::iostream(nullptr)
    , mStreamBuf(channels, buffer)
{
    rdbuf(&mStreamBuf);
}

VXBufferStream::~VXBufferStream()
{
    rdbuf(nullptr);
}
