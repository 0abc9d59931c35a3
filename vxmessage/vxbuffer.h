// Segments, channel pairs and the heap buffers out of which a buffer array carves its segments.
#pragma once

#include <cstdint>
#include <memory>

// A run of bytes of one channel inside a buffer; it owns no memory.
class VXBufferSegment
{
public:
    VXBufferSegment() = default;
    VXBufferSegment(int32_t channel, uint8_t* data, int32_t size)
        : mChannel(channel)
        , mData(data)
        , mSize(size)
    {
    }

    bool onChannel(int32_t channel) const { return mChannel == channel; }
    int32_t getChannel() const { return mChannel; }
    uint8_t* data() const { return mData; }
    int32_t size() const { return mSize; }
    void setChannel(int32_t channel) { mChannel = channel; }
    void setData(uint8_t* data) { mData = data; }
    void setSize(int32_t size) { mSize = size; }

private:
    int32_t mChannel = 0;
    uint8_t* mData = nullptr;
    int32_t mSize = 0;
};

// A link reads the in channel and writes the out channel, which is the next link's in channel.
class VXChannelPair
{
public:
    explicit VXChannelPair(int32_t base = 0)
        : mBase(base)
    {
    }
    int32_t in() const { return mBase; }
    int32_t out() const { return mBase + 1; }

private:
    int32_t mBase;
};

// Raw memory that hands out segments.
class VXBuffer
{
public:
    virtual ~VXBuffer() = default;
    // Up to size bytes for the channel; false when nothing is left.
    virtual bool carveSegment(int32_t channel, int32_t size, VXBufferSegment& segment) = 0;
    // Takes back a segment's bytes; false when the segment is not this buffer's.
    virtual bool reclaimSegment(const VXBufferSegment& segment) = 0;
    virtual bool ownsSegment(const VXBufferSegment& segment) const = 0;
    virtual int32_t totalSize() const = 0;
};

// One heap block carved from the front. Bytes handed back are only counted: the block is reused when every
// carved byte has come back, so there is no free list to manage.
class VXHeapBuffer : public VXBuffer
{
public:
    static constexpr int32_t DEFAULT_SIZE = 16384;

    explicit VXHeapBuffer(int32_t size = DEFAULT_SIZE);
    ~VXHeapBuffer() override;

    bool carveSegment(int32_t channel, int32_t size, VXBufferSegment& segment) override;
    bool reclaimSegment(const VXBufferSegment& segment) override;
    bool ownsSegment(const VXBufferSegment& segment) const override;
    int32_t totalSize() const override { return mSize; }

    int32_t bytesLeft() const { return mSize - int32_t(mNextFree - mStorage.get()); }
    int32_t reclaimedBytes() const { return mReclaimed; }

private:
    std::unique_ptr<uint8_t[]> mStorage;
    int32_t mSize;
    uint8_t* mNextFree;
    int32_t mReclaimed = 0;
};
