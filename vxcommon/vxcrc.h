// VXCRC: the common CRC-32 (zlib, gzip, PNG) accumulated over buffers and whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VXCRC
{
public:
    VXCRC() = default;

    void update(const unsigned char* buffer, size_t length);
    // Feeds the whole contents of the file (UTF-8 path); a missing or empty file changes nothing.
    void update(const std::string& filename);

    // The checksum so far; accumulation may go on afterwards.
    uint32_t getCRC() const { return ~mCRC; }

private:
    uint32_t mCRC = 0xFFFFFFFF;
};
