// A repeating-key exclusive-or cipher: encrypting and decrypting are the same operation.
#include "vxxorcipher.h"

VXXORCipher::VXXORCipher(const uint8_t* key, uint32_t length)
{
    if (key && length)
    {
        mKey.assign(key, key + length);
    }
}

uint32_t VXXORCipher::encrypt(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen)
{
    if (!src || !srcLen || !dst || !dstLen || mKey.empty() || dstLen < srcLen)
    {
        return 0;
    }
    for (uint32_t i = 0; i < srcLen; ++i)
    {
        dst[i] = src[i] ^ mKey[mPosition];
        mPosition = (mPosition + 1) % mKey.size();
    }
    return srcLen;
}
