// Standard streams over a body buffer, so serialisers write request bodies and parsers read reply bodies.
#pragma once

#include "bufferarray.h"

#include <iostream>
#include <streambuf>

namespace VXCore
{
// Reads and writes the array directly, without the standard get and put areas; writing appends.
class BufferArrayStreamBuf : public std::streambuf
{
public:
    explicit BufferArrayStreamBuf(BufferArray* array);
    ~BufferArrayStreamBuf() override;
    BufferArrayStreamBuf(const BufferArrayStreamBuf&) = delete;
    BufferArrayStreamBuf& operator=(const BufferArrayStreamBuf&) = delete;

protected:
    int_type underflow() override;
    int_type uflow() override;
    int_type pbackfail(int_type c) override;
    std::streamsize showmanyc() override;
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char_type* src, std::streamsize count) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;

private:
    // Makes the block current with the read pointer at offset.
    void setReadBlock(int index, size_t offset);

    BufferArray* mBufferArray;
    size_t mReadCurPos = 0;
    int mReadCurBlock = -1;
    const char* mReadBegin = nullptr;
    const char* mReadCur = nullptr;
    const char* mReadEnd = nullptr;
    size_t mWriteCurPos;
};

class BufferArrayStream : public std::iostream
{
public:
    explicit BufferArrayStream(BufferArray* ba);
    ~BufferArrayStream() override = default;

private:
    BufferArrayStreamBuf mStreamBuf;
};
} // namespace VXCore
