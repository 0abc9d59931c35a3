// The memory block as the whole get area of a stream buffer.
#include "vxmemorystream.h"

VXMemoryStreamBuf::VXMemoryStreamBuf(const char* start, int32_t length)
{
    reset(start, length);
}

VXMemoryStreamBuf::~VXMemoryStreamBuf() = default;

void VXMemoryStreamBuf::reset(const char* start, int32_t length)
{
    // The get area is read-only in practice; the standard interface only wants non-const pointers.
    char* begin = const_cast<char*>(start);
    const int32_t size = (start && length > 0) ? length : 0;
    setg(begin, begin, begin + size);
}

VXMemoryStreamBuf::int_type VXMemoryStreamBuf::underflow()
{
    if (gptr() && gptr() < egptr())
    {
        return traits_type::to_int_type(*gptr());
    }
    return traits_type::eof();
}

VXMemoryStreamBuf::pos_type VXMemoryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                       std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in) || (which & std::ios_base::out))
    {
        return pos_type(off_type(-1));
    }
    off_type base = 0;
    if (dir == std::ios_base::cur)
    {
        base = gptr() - eback();
    }
    else if (dir == std::ios_base::end)
    {
        base = egptr() - eback();
    }
    const off_type target = base + off;
    if (target < 0 || target > egptr() - eback())
    {
        return pos_type(off_type(-1));
    }
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

VXMemoryStreamBuf::pos_type VXMemoryStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

VXMemoryStream::VXMemoryStream(const char* start, int32_t length) : std::istream(nullptr), mStreamBuf(start, length)
{
    rdbuf(&mStreamBuf);
}

VXMemoryStream::~VXMemoryStream() = default;
