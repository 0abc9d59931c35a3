// VXBufferArray: the channelled byte store that travels along a pump chain, kept as an ordered list of
// segments carved from heap buffers it owns.
#pragma once

#include "vxbuffer.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class VXMutex;

class VXBufferArray
{
public:
    typedef std::list<VXBufferSegment> segment_list_t;
    typedef segment_list_t::iterator segment_iterator_t;

    // The address that stands for the end of a channel in seekOnChannel.
    static uint8_t* const END_OF_CHANNEL;

    VXBufferArray();
    ~VXBufferArray();
    VXBufferArray(const VXBufferArray&) = delete;
    VXBufferArray& operator=(const VXBufferArray&) = delete;

    // (0, 1), then (1, 2), and so on: each link reads what the link before it wrote.
    VXChannelPair nextChannelPair();

    void setLocking(bool on);
    VXMutex* lockingMutex() const { return mMutex.get(); }

    // Copies the bytes onto the end of the channel, under the mutex when locking is on. False for no bytes.
    bool appendBytes(int32_t channel, const uint8_t* src, int32_t len);

    // The operations below expect the caller to hold the mutex when there is one.

    // A fresh segment of up to len bytes at the end of the list; the end position when none could be made.
    segment_iterator_t makeWriteSegment(int32_t channel, int32_t len);
    // The segment holding the address; the end position for null or an address in no segment.
    segment_iterator_t findSegment(uint8_t* address);
    // The position holding the byte after the address, and that rest of its segment in segment.
    segment_iterator_t segmentAfter(uint8_t* address, VXBufferSegment& segment);
    // Splits the segment holding the address right after it (the second part may be empty); returns the
    // first part, or the end position when no segment holds the address.
    segment_iterator_t splitAfterByte(uint8_t* address);
    // Hands the segment's bytes back to their buffer and unlists it; false when no buffer took them.
    bool eraseSegmentAt(segment_iterator_t position);
    // Moves an address by delta bytes of one channel, passing over other channels; END_OF_CHANNEL as start
    // stands for the end of the channel. Null when the walk leaves the channel's bytes.
    uint8_t* seekOnChannel(int32_t channel, uint8_t* start, int32_t delta);

    segment_iterator_t beginSegment() { return mSegments.begin(); }
    segment_iterator_t endSegment() { return mSegments.end(); }
    segment_iterator_t segmentsEnd() { return mSegments.end(); }

    // Every byte listed on a channel, in order (for tests and diagnostics).
    std::vector<uint8_t> channelBytes(int32_t channel) const;
    size_t bufferCount() const { return mBuffers.size(); }
    const VXBuffer* buffer(size_t index) const { return mBuffers[index].get(); }
    size_t segmentCount() const { return mSegments.size(); }

private:
    bool carveAndCopy(int32_t channel, const uint8_t* src, int32_t len, segment_list_t& segments);

    int32_t mNextBaseChannel = 0;
    std::vector<std::unique_ptr<VXBuffer>> mBuffers;
    segment_list_t mSegments;
    std::unique_ptr<VXMutex> mMutex;
};
