// VXMD5 block transform, padding and digest output.
#include "vxmd5.h"

#include <cstdio>
#include <cstring>

namespace
{
inline uint32_t rotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void writeLE32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The sine-derived additive constants, one per step.
constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int SHIFT[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void report(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}
} // namespace

VXMD5::VXMD5()
    : mState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, mCount(0), mBuffer{}, mDigest{}, mFinalized(false)
{
}

VXMD5::VXMD5(const unsigned char* text) : VXMD5()
{
    const size_t length = text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
    update(text, static_cast<uint32_t>(length));
    finalize();
}

void VXMD5::update(const std::string& input)
{
    update(reinterpret_cast<const unsigned char*>(input.data()), input.size());
}

void VXMD5::update(const unsigned char* input, size_t length)
{
    if (mFinalized)
    {
        report("VXMD5::update:  Can't update a finalized digest!");
        return;
    }
    if (!input || length == 0)
    {
        report("VXMD5::update:  Invalid input!");
        return;
    }
    size_t index = static_cast<size_t>((mCount >> 3) & 0x3f);
    mCount += static_cast<uint64_t>(length) << 3;
    const size_t space = 64 - index;
    size_t consumed = 0;
    if (length >= space)
    {
        std::memcpy(mBuffer + index, input, space);
        transform(mBuffer);
        // Whole blocks straight from the caller's bytes.
        for (consumed = space; consumed + 63 < length; consumed += 64)
        {
            transform(input + consumed);
        }
        index = 0;
    }
    std::memcpy(mBuffer + index, input + consumed, length - consumed);
}

void VXMD5::finalize()
{
    if (mFinalized)
    {
        report("VXMD5::finalize:  Already finalized this digest!");
        return;
    }
    unsigned char bits[8];
    for (int i = 0; i < 8; ++i)
    {
        bits[i] = static_cast<unsigned char>(mCount >> (8 * i));
    }
    static const unsigned char padding[64] = {0x80};
    const size_t index = static_cast<size_t>((mCount >> 3) & 0x3f);
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    update(padding, padLength);
    update(bits, 8);
    for (int i = 0; i < 4; ++i)
    {
        writeLE32(mDigest + 4 * i, mState[i]);
    }
    std::memset(mBuffer, 0, sizeof(mBuffer));
    mFinalized = true;
}

void VXMD5::hex_digest(char* out) const
{
    if (!out)
    {
        return;
    }
    if (!mFinalized)
    {
        report("VXMD5::hex_digest:  Can't get digest if you haven't finalized the digest!");
        out[0] = '\0';
        return;
    }
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
    {
        out[2 * i] = hex[mDigest[i] >> 4];
        out[2 * i + 1] = hex[mDigest[i] & 0x0f];
    }
    out[32] = '\0';
}

void VXMD5::raw_digest(unsigned char* out) const
{
    if (!out)
    {
        return;
    }
    if (!mFinalized)
    {
        report("VXMD5::raw_digest:  Can't get digest if you haven't finalized the digest!");
        out[0] = 0;
        return;
    }
    std::memcpy(out, mDigest, sizeof(mDigest));
}

void VXMD5::transform(const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
    {
        x[i] = readLE32(block + 4 * i);
    }
    uint32_t a = mState[0];
    uint32_t b = mState[1];
    uint32_t c = mState[2];
    uint32_t d = mState[3];
    for (int step = 0; step < 64; ++step)
    {
        const int round = step / 16;
        uint32_t f;
        int g;
        switch (round)
        {
        case 0:
            f = (b & c) | (~b & d);
            g = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            g = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * step) % 16;
            break;
        }
        const uint32_t rotated = rotateLeft(a + f + K[step] + x[g], SHIFT[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    mState[0] += a;
    mState[1] += b;
    mState[2] += c;
    mState[3] += d;
}
