// VXBufferStreamBuf and VXBufferStream: standard streams that read one channel of a buffer array from the
// front (consuming it) and append to another.
#pragma once

#include "vxbuffer.h"

#include <iostream>
#include <streambuf>

class VXBufferArray;

// Holds no memory of its own: the get and put areas always point into segments of the array.
class VXBufferStreamBuf : public std::streambuf
{
public:
    VXBufferStreamBuf(const VXChannelPair& channels, VXBufferArray* buffer);
    ~VXBufferStreamBuf() override;

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios::seekdir way, std::ios::openmode which) override;
    int sync() override;

private:
    int finishPutArea();

    VXChannelPair mChannels;
    VXBufferArray* mBuffer;
};

class VXBufferStream : public std::iostream
{
public:
    VXBufferStream(const VXChannelPair& channels, VXBufferArray* buffer);
    ~VXBufferStream() override;

private:
    VXBufferStreamBuf mStreamBuf;
};
