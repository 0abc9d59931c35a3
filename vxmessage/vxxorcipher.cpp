#include "vxxorcipher.h"

#include <cstring>

VXXORCipher::VXXORCipher(const uint8_t* key, uint32_t keyLen)
{
    if (key && keyLen > 0)
    {
        mKeyBytes = std::make_unique<uint8_t[]>(keyLen);
        std::memcpy(mKeyBytes.get(), key, keyLen);
        mKeyLength = keyLen;
        const uint32_t copies = keyLen >= 4096 ? 1 : (4096 + keyLen - 1) / keyLen;
        mRunLength = copies * keyLen;
        const size_t expandedLength = static_cast<size_t>(mRunLength) + keyLen;
        mExpanded = std::make_unique<uint8_t[]>(expandedLength);
        for (size_t i = 0; i < expandedLength; i += keyLen)
        {
            std::memcpy(mExpanded.get() + i, key, keyLen);
        }
    }
    mCursor = mKeyBytes.get();
}

VXXORCipher::~VXXORCipher()
{
    mCursor = nullptr;
    mKeyLength = 0;
}

uint32_t VXXORCipher::encipher(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen)
{
    if (!src || srcLen == 0 || !dst || dstLen == 0 || !mKeyBytes || dstLen < srcLen)
    {
        return 0;
    }
    uint32_t offset = static_cast<uint32_t>(mCursor - mKeyBytes.get());
    uint32_t done = 0;
    // Runs of whole key lengths leave the key position where it was; only the last, short run moves it.
    while (done < srcLen)
    {
        const uint32_t n = (srcLen - done) < mRunLength ? (srcLen - done) : mRunLength;
        const uint8_t* k = mExpanded.get() + offset;
        const uint8_t* s = src + done;
        uint8_t* d = dst + done;
        for (uint32_t i = 0; i < n; ++i)
        {
            d[i] = static_cast<uint8_t>(s[i] ^ k[i]);
        }
        done += n;
        offset = static_cast<uint32_t>((offset + static_cast<uint64_t>(n)) % mKeyLength);
    }
    mCursor = mKeyBytes.get() + offset;
    return srcLen;
}

uint32_t VXXORCipher::decipher(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen)
{
    return encipher(src, srcLen, dst, dstLen);
}
