// One datagram and its sender.
#include "vxpacketbuffer.h"

#include "vxerror.h"

#include <cstring>

VXPacketBuffer::VXPacketBuffer(const VXHost& host, const char* data, int32_t size) : mHost(host)
{
    mData[0] = '!';
    if (size > NET_BUFFER_SIZE)
    {
        VX_ERRS() << "Constructing packet with size=" << size << " > " << NET_BUFFER_SIZE << VX_ENDL;
        return;
    }
    if (data && size > 0)
    {
        memcpy(mData, data, size_t(size));
        mSize = size;
    }
}

VXPacketBuffer::VXPacketBuffer(const VXPacketBuffer& other) : VXPacketBuffer(other.mHost, nullptr, 0)
{
    *this = other;
}

VXPacketBuffer& VXPacketBuffer::operator=(const VXPacketBuffer& other)
{
    if (this != &other)
    {
        // Only the valid bytes: a queue copies every datagram twice and most are far below the buffer size.
        if (other.mSize > 0)
        {
            memcpy(mData, other.mData, size_t(other.mSize));
        }
        mSize = other.mSize;
        mHost = other.mHost;
        mSequenceChecked = other.mSequenceChecked;
    }
    return *this;
}

void VXPacketBuffer::init(const char* data, int32_t size, const VXHost& host)
{
    if (size > NET_BUFFER_SIZE)
    {
        VX_ERRS() << "Initializing packet with size=" << size << " > " << NET_BUFFER_SIZE << VX_ENDL;
        return;
    }
    if (size > 0)
    {
        memcpy(mData, data, size_t(size));
    }
    mSize = size;
    mHost = host;
}

void VXPacketBuffer::readFrom(int32_t socket)
{
    mSize = receive_packet(socket, mData);
    mHost = get_last_sender();
}
