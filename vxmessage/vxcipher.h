// VXCipher: the interface of ciphers that transform one byte buffer into another.
#pragma once

#include <cstdint>

class VXCipher
{
public:
    virtual ~VXCipher() = default;
    // Each returns the number of bytes written to dst, 0 when nothing could be done.
    virtual uint32_t encipher(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen) = 0;
    virtual uint32_t decipher(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen) = 0;
    // The output length needed for an input of len bytes.
    virtual uint32_t outputSpace(uint32_t len) = 0;
};
