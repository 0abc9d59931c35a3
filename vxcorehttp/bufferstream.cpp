// Stream buffer over a body buffer: byte-wise reads across blocks, put-back, appending writes and seeks.
#include "bufferstream.h"

#include <algorithm>

namespace VXCore
{
BufferArrayStreamBuf::BufferArrayStreamBuf(BufferArray* array)
    : mBufferArray(array), mWriteCurPos(array ? array->size() : 0)
{
    if (mBufferArray)
    {
        mBufferArray->addRef();
    }
}

BufferArrayStreamBuf::~BufferArrayStreamBuf()
{
    if (mBufferArray)
    {
        mBufferArray->release();
    }
}

void BufferArrayStreamBuf::setReadBlock(int index, size_t offset)
{
    mReadCurBlock = index;
    mBufferArray->getBlockStartEnd(index, &mReadBegin, &mReadEnd);
    mReadCur = mReadBegin + offset;
}

BufferArrayStreamBuf::int_type BufferArrayStreamBuf::underflow()
{
    if (!mBufferArray)
    {
        return traits_type::eof();
    }
    if (mReadCur && mReadCur < mReadEnd)
    {
        return traits_type::to_int_type(*mReadCur);
    }
    const char* start = nullptr;
    const char* end = nullptr;
    for (int next = mReadCurBlock + 1; mBufferArray->getBlockStartEnd(next, &start, &end); ++next)
    {
        if (start < end)
        {
            setReadBlock(next, 0);
            return traits_type::to_int_type(*mReadCur);
        }
    }
    return traits_type::eof();
}

BufferArrayStreamBuf::int_type BufferArrayStreamBuf::uflow()
{
    const int_type c = underflow();
    if (c != traits_type::eof())
    {
        ++mReadCur;
        ++mReadCurPos;
    }
    return c;
}

BufferArrayStreamBuf::int_type BufferArrayStreamBuf::pbackfail(int_type c)
{
    if (!mBufferArray)
    {
        return traits_type::eof();
    }
    if (!mReadCur || mReadCur == mReadBegin)
    {
        const char* start = nullptr;
        const char* end = nullptr;
        int prev = mReadCurBlock - 1;
        while (prev >= 0 && mBufferArray->getBlockStartEnd(prev, &start, &end) && start == end)
        {
            --prev;
        }
        if (prev < 0)
        {
            return traits_type::eof();
        }
        setReadBlock(prev, size_t(end - start));
    }
    const char* back = mReadCur - 1;
    if (!traits_type::eq_int_type(c, traits_type::eof()) &&
        traits_type::to_char_type(c) != *back)
    {
        return traits_type::eof();
    }
    mReadCur = back;
    --mReadCurPos;
    return traits_type::to_int_type(*mReadCur);
}

std::streamsize BufferArrayStreamBuf::showmanyc()
{
    if (!mBufferArray)
    {
        return -1;
    }
    return std::streamsize(mBufferArray->size() - mReadCurPos);
}

BufferArrayStreamBuf::int_type BufferArrayStreamBuf::overflow(int_type c)
{
    if (!mBufferArray || mWriteCurPos > mBufferArray->size())
    {
        return traits_type::eof();
    }
    const char byte = traits_type::to_char_type(c);
    const size_t written = mBufferArray->write(mWriteCurPos, &byte, 1);
    mWriteCurPos += written;
    return written ? c : traits_type::eof();
}

std::streamsize BufferArrayStreamBuf::xsputn(const char_type* src, std::streamsize count)
{
    if (!mBufferArray || mWriteCurPos > mBufferArray->size())
    {
        return 0;
    }
    const size_t written = mBufferArray->write(mWriteCurPos, src, size_t(count));
    mWriteCurPos += written;
    return std::streamsize(written);
}

BufferArrayStreamBuf::pos_type BufferArrayStreamBuf::seekoff(off_type off, std::ios_base::seekdir way,
                                                             std::ios_base::openmode which)
{
    const pos_type failed(off_type(-1));
    if (!mBufferArray)
    {
        return failed;
    }
    const off_type length = off_type(mBufferArray->size());
    if (which == std::ios_base::in)
    {
        off_type pos;
        if (way == std::ios_base::beg)
        {
            pos = off;
        }
        else if (way == std::ios_base::cur)
        {
            pos = off_type(mReadCurPos) + off;
            mReadCurPos = size_t(pos);
        }
        else if (way == std::ios_base::end)
        {
            pos = length - off;
        }
        else
        {
            return failed;
        }
        if (pos < 0)
        {
            return failed;
        }
        if (pos >= length)
        {
            pos = length - 1;
        }
        size_t offset = 0;
        const int block = pos < 0 ? -1 : mBufferArray->findBlock(size_t(pos), &offset);
        if (block < 0)
        {
            return failed;
        }
        setReadBlock(block, offset);
        mReadCurPos = size_t(pos);
        return pos_type(pos);
    }
    if (which == std::ios_base::out)
    {
        off_type pos;
        if (way == std::ios_base::beg)
        {
            pos = off;
        }
        else if (way == std::ios_base::cur)
        {
            pos = off_type(mWriteCurPos) + off;
        }
        else if (way == std::ios_base::end)
        {
            pos = length - off;
        }
        else
        {
            return failed;
        }
        if (pos < 0)
        {
            return failed;
        }
        pos = std::min(pos, length);
        mWriteCurPos = size_t(pos);
        return pos_type(pos);
    }
    return failed;
}

BufferArrayStream::BufferArrayStream(BufferArray* ba) : std::iostream(nullptr), mStreamBuf(ba)
{
    rdbuf(&mStreamBuf);
}
} // namespace VXCore
