// Zero-code encoding and expansion, searching for zeros a word at a time and copying the runs between them.
#include "vxzerocode.h"

#include <cstring>

uint32_t vx_zero_code_encode(const uint8_t* in, uint32_t size, uint8_t* out)
{
    const uint8_t* p = in;
    const uint8_t* end = in + size;
    uint8_t* o = out;
    while (p < end)
    {
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (!zero)
        {
            std::memcpy(o, p, static_cast<size_t>(end - p));
            o += end - p;
            break;
        }
        std::memcpy(o, p, static_cast<size_t>(zero - p));
        o += zero - p;
        p = zero;
        uint32_t run = 0;
        while (p < end && *p == 0)
        {
            ++p;
            if (++run == 255)
            {
                *o++ = 0;
                *o++ = 255;
                run = 0;
            }
        }
        if (run)
        {
            *o++ = 0;
            *o++ = static_cast<uint8_t>(run);
        }
    }
    return static_cast<uint32_t>(o - out);
}

int32_t vx_zero_code_expand(const uint8_t* in, int32_t size, uint8_t* out, int32_t outStart)
{
    constexpr int32_t limit = VX_ZERO_CODE_MAX_PACKET;
    int32_t pos = outStart;
    int32_t i = 0;
    while (i < size)
    {
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(in + i, 0, static_cast<size_t>(size - i)));
        int32_t literal = zero ? static_cast<int32_t>(zero - (in + i)) : size - i;
        // Each copied byte, and the zero that starts a run, needs a free byte.
        if (literal > limit - pos)
        {
            return -1;
        }
        std::memcpy(out + pos, in + i, static_cast<size_t>(literal));
        pos += literal;
        i += literal;
        if (i >= size)
        {
            break;
        }
        if (pos > limit - 1)
        {
            return -1;
        }
        out[pos++] = 0;
        ++i;
        // Count bytes of 0 add 256 zeros each; a final count c adds c - 1 more.
        while (i < size)
        {
            uint8_t count = in[i++];
            if (count == 0)
            {
                if (pos > limit - 256)
                {
                    return -1;
                }
                std::memset(out + pos, 0, 256);
                pos += 256;
                continue;
            }
            if (pos > limit - count)
            {
                return -1;
            }
            std::memset(out + pos, 0, static_cast<size_t>(count - 1));
            pos += count - 1;
            break;
        }
    }
    return pos;
}

uint32_t vx_zero_code_encode_packet(const uint8_t* packet, uint32_t size, uint8_t* out)
{
    if (size <= static_cast<uint32_t>(VX_PACKET_HEADER_SIZE))
    {
        std::memcpy(out, packet, size);
        return size;
    }
    std::memcpy(out, packet, VX_PACKET_HEADER_SIZE);
    return VX_PACKET_HEADER_SIZE +
           vx_zero_code_encode(packet + VX_PACKET_HEADER_SIZE, size - VX_PACKET_HEADER_SIZE, out + VX_PACKET_HEADER_SIZE);
}

int32_t vx_zero_code_expand_packet(const uint8_t* packet, int32_t size, uint8_t* out)
{
    if (size < VX_PACKET_HEADER_SIZE)
    {
        return 0;
    }
    std::memcpy(out, packet, VX_PACKET_HEADER_SIZE);
    out[0] = static_cast<uint8_t>(out[0] & ~VX_ZERO_CODE_FLAG);
    return vx_zero_code_expand(packet + VX_PACKET_HEADER_SIZE, size - VX_PACKET_HEADER_SIZE, out,
                               VX_PACKET_HEADER_SIZE);
}
