// The growable queue of inbound datagrams.
#include "vxpacketring.h"

#include "vxerror.h"

#include <algorithm>

VXPacketRing::VXPacketRing()
{
    mSlots.reserve(INITIAL_SIZE);
    for (int32_t i = 0; i < INITIAL_SIZE; ++i)
    {
        mSlots.push_back(std::make_unique<VXPacketBuffer>(VXHost(), nullptr, 0));
    }
}

VXPacketRing::~VXPacketRing()
{
    mSlots.clear();
    mWriteIndex = 0;
    mCount = 0;
    mBytes = 0;
}

void VXPacketRing::pushPacket(const VXPacketBuffer& packet)
{
    int32_t slots = getNumSlots();
    if (mCount >= slots && slots < MAX_SIZE)
    {
        grow();
        slots = getNumSlots();
    }
    VXPacketBuffer& slot = *mSlots[size_t(mWriteIndex)];
    int32_t overwrittenSize = slot.getSize();
    slot = packet;
    mWriteIndex = int16_t((mWriteIndex + 1) % slots);
    if (mCount < slots)
    {
        ++mCount;
        mBytes += packet.getSize();
    }
    else
    {
        VX_WARNS("PacketRing") << "buffer overflow at " << mCount << " packets" << VX_ENDL;
        mBytes += packet.getSize() - overwrittenSize;
    }
}

bool VXPacketRing::popPacket(VXPacketBuffer& packet)
{
    if (mCount < 1)
    {
        return false;
    }
    int32_t slots = getNumSlots();
    const VXPacketBuffer& oldest = *mSlots[size_t((mWriteIndex + slots - mCount) % slots)];
    packet = oldest;
    --mCount;
    mBytes -= oldest.getSize();
    return true;
}

bool VXPacketRing::grow()
{
    int32_t slots = getNumSlots();
    int32_t newSize = std::min(slots + GROW_STEP, MAX_SIZE);
    if (newSize == slots)
    {
        return false;
    }
    std::vector<std::unique_ptr<VXPacketBuffer>> grown;
    grown.reserve(size_t(newSize));
    // Held datagrams first, oldest first, so that the write index can follow them. Starting from the oldest held
    // datagram (the write index itself only when the ring is full) keeps a partly filled ring intact too.
    int32_t oldest = (mWriteIndex + slots - mCount) % slots;
    for (int32_t i = 0; i < slots; ++i)
    {
        grown.push_back(std::move(mSlots[size_t((oldest + i) % slots)]));
    }
    for (int32_t i = slots; i < newSize; ++i)
    {
        grown.push_back(std::make_unique<VXPacketBuffer>(VXHost(), nullptr, 0));
    }
    mSlots.swap(grown);
    mWriteIndex = mCount;
    return true;
}
