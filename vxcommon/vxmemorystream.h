// Read-only streams over a block of memory that is not copied.
#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>

// The block must outlive the buffer; lengths are 32-bit, callers pass smaller blocks.
class VXMemoryStreamBuf : public std::streambuf
{
public:
    VXMemoryStreamBuf(const char* start, int32_t length);
    ~VXMemoryStreamBuf() override;

    void reset(const char* start, int32_t length);

protected:
    int_type underflow() override;
    // Positions within the block, so readers may go back to bytes they examined.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

class VXMemoryStream : public std::istream
{
public:
    VXMemoryStream(const char* start, int32_t length);
    ~VXMemoryStream() override;

private:
    VXMemoryStreamBuf mStreamBuf;
};
