// Writer of layer data, the inverse of the patch decoder: bit fields, headers and coefficient runs. Tests,
// benchmarks and fuzz seeds build their streams with it.
#pragma once

#include "vxpatchdecode.h"

#include <cstdint>
#include <vector>

class VXPatchBitWriter
{
public:
    // A field of bits (at most 32) in the order the reader takes it: 8-bit chunks from the least significant
    // byte, each chunk most significant bit first.
    void writeBits(uint32_t value, int32_t bits);
    void writeBit(uint32_t bit);

    void writeGroupHeader(const VXPatchGroupHeader& header);
    // The end marker is written as its 8-bit quant word alone.
    void writePatchHeader(const VXPatchHeader& header, bool largeIds);
    // count coefficients in stream order; trailing zeros become the end-of-block code. Values are written
    // with (quant word & 0x0f) + 2 bits of magnitude, the width the decoder expects after that header.
    void writePatchCoefficients(const int32_t* coefficients, uint32_t count, uint8_t quantWord);

    // The bytes written so far, the last one padded with zero bits.
    const std::vector<uint8_t>& bytes() const { return mBytes; }
    uint32_t bitCount() const { return mBitCount; }

private:
    std::vector<uint8_t> mBytes;
    uint32_t mBitCount = 0;
};
