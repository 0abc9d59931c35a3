// Decoder of layer data: the bit reader, group and patch headers, patch coefficients and the inverse transform
// that turns one quantised patch back into a grid of floats.
#pragma once

#include <cstdint>

// The stream is bounded by size: past its end the reader yields zero bits and sets overrun, so a truncated
// layer decodes to zeros instead of reading beyond the caller's buffer.
struct VXPatchBitReader
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t nextByte = 0;
    uint8_t currentByte = 0;
    int32_t bitsLeft = 0;
    bool overrun = false;

    VXPatchBitReader() = default;
    VXPatchBitReader(const uint8_t* bytes, uint32_t length)
        : data(bytes)
        , size(length)
    {
    }

    // A field of at most 32 bits: 8-bit chunks, each most significant bit first, the first chunk being the
    // least significant byte.
    uint32_t readBits(int32_t bits);
    uint32_t readBit();

private:
    // 1 to 8 bits, the first taken being the most significant.
    uint32_t readChunk(int32_t bits);
    void loadByte();
};

struct VXPatchGroupHeader
{
    uint16_t stride = 0;
    uint8_t patchSize = 0;
    uint8_t layerType = 0;
};

struct VXPatchHeader
{
    uint8_t quantWord = 0;
    float dcOffset = 0.f;
    uint16_t range = 0;
    uint32_t patchIds = 0;
};

// Quant word of the marker that ends the patches of a layer.
constexpr uint8_t VX_PATCH_END_OF_PATCHES = 97;
// The tables are sized for this edge length; larger patches are refused.
constexpr int32_t VX_PATCH_MAX_SIZE = 32;

// Reads the group header and takes its patch size as the coefficient count basis. False (and a basis of 0,
// so that no coefficients are read) when the patch size is 0 or above the largest size the tables hold.
bool readPatchGroupHeader(VXPatchBitReader& reader, VXPatchGroupHeader& header);
// Builds the dequantisation, cosine and zig-zag tables for an edge length; nothing when it is already
// prepared. False for a size outside 1 to 32.
bool preparePatchDecoder(uint32_t patchSize);
// The header whose patch size and stride reconstructPatch uses; it must stay valid while patches are rebuilt.
void setPatchGroupHeader(const VXPatchGroupHeader* header);
// Reads one patch header; a quant word of 97 is the end marker, which reads 8 bits only and zeroes the rest.
void readPatchHeader(VXPatchBitReader& reader, VXPatchHeader& header, bool largeIds);
// Fills patchSize x patchSize coefficients in stream order (the count basis of the last group header).
void readPatchCoefficients(VXPatchBitReader& reader, int32_t* coefficients);
// Writes patchSize rows of patchSize floats, row r starting at output[r * stride].
void reconstructPatch(float* output, const int32_t* coefficients, const VXPatchHeader& header);
// The same, refusing (false, nothing written) when the rows would not fit in outputCapacity floats or the
// remembered header's patch size is not the prepared one.
bool reconstructPatch(float* output, uint32_t outputCapacity, const int32_t* coefficients,
                      const VXPatchHeader& header);

// The prepared zig-zag table: the stream position of each cell, row-major.
const int32_t* getPatchZigzag();
// Counts table builds, so callers can tell that preparing the same size twice builds once.
uint32_t getPatchDecoderPrepareCount();
