// VXPacketBuffer: one datagram of at most 8192 bytes with its sender.
#pragma once

#include "vxhost.h"
#include "vxnet.h"

#include <cstdint>

class VXPacketBuffer
{
public:
    // A size above NET_BUFFER_SIZE is a programming error.
    VXPacketBuffer(const VXHost& host, const char* data, int32_t size);
    VXPacketBuffer(const VXPacketBuffer& other);
    // Copies the valid bytes, the size, the sender and the sequence-checked flag.
    VXPacketBuffer& operator=(const VXPacketBuffer& other);

    // Keeps the sequence-checked flag.
    void init(const char* data, int32_t size, const VXHost& host);
    // Reads one datagram from the socket (size 0 when none is waiting, negative on an error).
    void readFrom(int32_t socket);

    const char* getData() const { return mData; }
    char* getData() { return mData; }
    int32_t getSize() const { return mSize; }
    const VXHost& getHost() const { return mHost; }
    bool isSequenceChecked() const { return mSequenceChecked; }
    void setSequenceChecked(bool checked) { mSequenceChecked = checked; }

private:
    char mData[NET_BUFFER_SIZE];
    int32_t mSize = 0;
    VXHost mHost;
    bool mSequenceChecked = false;
};
