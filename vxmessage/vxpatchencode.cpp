// Layer-data writer: the bit order, headers and coefficient codes that the patch decoder reads.
#include "vxpatchencode.h"

#include <cstring>

void VXPatchBitWriter::writeBit(uint32_t bit)
{
    if ((mBitCount & 7) == 0)
    {
        mBytes.push_back(0);
    }
    if (bit)
    {
        mBytes.back() |= uint8_t(0x80u >> (mBitCount & 7));
    }
    ++mBitCount;
}

void VXPatchBitWriter::writeBits(uint32_t value, int32_t bits)
{
    while (bits > 0)
    {
        const int32_t chunk = bits < 8 ? bits : 8;
        const uint32_t byte = value & 0xffu;
        for (int32_t i = chunk - 1; i >= 0; --i)
        {
            writeBit((byte >> i) & 1u);
        }
        value >>= 8;
        bits -= chunk;
    }
}

void VXPatchBitWriter::writeGroupHeader(const VXPatchGroupHeader& header)
{
    writeBits(header.stride, 16);
    writeBits(header.patchSize, 8);
    writeBits(header.layerType, 8);
}

void VXPatchBitWriter::writePatchHeader(const VXPatchHeader& header, bool largeIds)
{
    writeBits(header.quantWord, 8);
    if (header.quantWord == VX_PATCH_END_OF_PATCHES)
    {
        return;
    }
    uint32_t bits = 0;
    std::memcpy(&bits, &header.dcOffset, sizeof(bits));
    writeBits(bits, 32);
    writeBits(header.range, 16);
    writeBits(header.patchIds, largeIds ? 32 : 10);
}

void VXPatchBitWriter::writePatchCoefficients(const int32_t* coefficients, uint32_t count, uint8_t quantWord)
{
    const int32_t width = (quantWord & 0x0f) + 2;
    uint32_t last = count;
    while (last > 0 && coefficients[last - 1] == 0)
    {
        --last;
    }
    for (uint32_t i = 0; i < last; ++i)
    {
        const int32_t value = coefficients[i];
        if (value == 0)
        {
            writeBit(0);
            continue;
        }
        writeBit(1);
        writeBit(1);
        writeBit(value < 0 ? 1 : 0);
        writeBits(uint32_t(value < 0 ? -value : value), width);
    }
    if (last < count)
    {
        writeBit(1);
        writeBit(0);
    }
}
