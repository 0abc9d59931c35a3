// A repeating-key exclusive-or cipher: encrypting and decrypting are the same operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VXXORCipher
{
public:
    VXXORCipher(const uint8_t* key, uint32_t length);

    // Each byte is combined with the next key byte; the key position carries over between calls. The count of
    // bytes processed, 0 when an argument is null or zero or the destination is too small.
    uint32_t encrypt(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen);
    uint32_t decrypt(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen)
    {
        return encrypt(src, srcLen, dst, dstLen);
    }

private:
    std::vector<uint8_t> mKey;
    size_t mPosition = 0;
};
