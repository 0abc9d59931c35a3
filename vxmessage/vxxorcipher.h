// VXXORCipher: XOR with a repeating key whose position carries over from one call to the next.
#pragma once

#include "vxcipher.h"

#include <memory>

class VXXORCipher : public VXCipher
{
public:
    VXXORCipher(const uint8_t* key, uint32_t keyLen);
    ~VXXORCipher() override;
    VXXORCipher(const VXXORCipher&) = delete;
    VXXORCipher& operator=(const VXXORCipher&) = delete;

    // An output shorter than the input is refused (0): writing past it would overrun the caller's buffer.
    uint32_t encipher(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen) override;
    // XOR is its own inverse: the same transformation on the same key position.
    uint32_t decipher(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen) override;
    uint32_t outputSpace(uint32_t len) override { return len; }
    // The names the inventory records use for the same operation.
    uint32_t encrypt(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen)
    {
        return encipher(src, srcLen, dst, dstLen);
    }
    uint32_t decrypt(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen)
    {
        return decipher(src, srcLen, dst, dstLen);
    }

private:
    std::unique_ptr<uint8_t[]> mKeyBytes;
    uint32_t mKeyLength = 0;
    uint8_t* mCursor = nullptr;
    // The key repeated to about 4 KB plus one more key length, so that a run starting at any key position
    // reads one contiguous stretch of key bytes.
    std::unique_ptr<uint8_t[]> mExpanded;
    uint32_t mRunLength = 0; // a whole number of key lengths
};
