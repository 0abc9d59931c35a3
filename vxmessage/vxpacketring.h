// VXPacketRing: a growable queue of datagrams pulled from the socket ahead of the receive loop.
#pragma once

#include "vxpacketbuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

// Starts with 256 slots and grows by 512 up to 8192; a full ring of 8192 overwrites its oldest datagram. Slots
// keep their buffers for reuse, so the queue allocates only when it grows.
class VXPacketRing
{
public:
    static constexpr int32_t INITIAL_SIZE = 256;
    static constexpr int32_t GROW_STEP = 512;
    static constexpr int32_t MAX_SIZE = 8192;

    VXPacketRing();
    ~VXPacketRing();
    VXPacketRing(const VXPacketRing&) = delete;
    VXPacketRing& operator=(const VXPacketRing&) = delete;

    void pushPacket(const VXPacketBuffer& packet);
    // False when the ring is empty.
    bool popPacket(VXPacketBuffer& packet);
    // Datagrams held relative to the initial size: 1.0 is as many as a new ring holds.
    float getLoad() const { return float(mCount) / float(INITIAL_SIZE); }
    // Adds GROW_STEP slots (at most up to MAX_SIZE), oldest datagram first; false when it cannot grow.
    bool grow();

    int32_t getNumSlots() const { return int32_t(mSlots.size()); }
    int16_t getCount() const { return mCount; }
    int32_t getBytes() const { return mBytes; }
    int16_t getWriteIndex() const { return mWriteIndex; }

private:
    std::vector<std::unique_ptr<VXPacketBuffer>> mSlots;
    int16_t mWriteIndex = 0;
    int16_t mCount = 0;
    int32_t mBytes = 0;
};
