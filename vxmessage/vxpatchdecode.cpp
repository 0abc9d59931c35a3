// Layer-data patch decoding: bit fields, headers, coefficients and the separable inverse cosine transform.
#include "vxpatchdecode.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kMaxCells = VX_PATCH_MAX_SIZE * VX_PATCH_MAX_SIZE;
constexpr float kOoSqrt2 = 0.70710677f;
constexpr float kHalfPi = 1.5707964f;

// One process-wide decoder: layer data is decoded on the main thread only.
struct DecoderState
{
    uint32_t preparedSize = 0;
    uint32_t coefficientCount = 0;
    const VXPatchGroupHeader* groupHeader = nullptr;
    int32_t wordBits = 2;
    uint32_t prepareCount = 0;
    float dequantize[kMaxCells];
    float cosines[kMaxCells];
    int32_t zigzag[kMaxCells];
    // basis[n * N + u]: the cosine of row u at column n, with the constant term already scaled by 1/sqrt(2);
    // the transform reads it by output index so both passes walk memory in order.
    alignas(32) float basis[kMaxCells];
};

DecoderState gState;

void buildZigzag(int32_t size)
{
    bool moveRight = true;
    bool diagonal = false;
    int32_t column = 0;
    int32_t row = 0;
    int32_t count = 0;
    while (row < size && column < size)
    {
        gState.zigzag[row * size + column] = count++;
        if (!diagonal)
        {
            if (moveRight)
            {
                if (column < size - 1)
                {
                    ++column;
                }
                else
                {
                    ++row;
                }
                moveRight = false;
                diagonal = true;
            }
            else
            {
                if (row < size - 1)
                {
                    ++row;
                }
                else
                {
                    ++column;
                }
                moveRight = true;
                diagonal = true;
            }
        }
        else if (moveRight)
        {
            ++column;
            --row;
            if (column == size - 1 || row == 0)
            {
                diagonal = false;
            }
        }
        else
        {
            --column;
            ++row;
            if (column == 0 || row == size - 1)
            {
                diagonal = false;
            }
        }
    }
}

// out[n][c] = sum over u of basis[n][u] * in[u][c], for all n and c; the cosines are symmetric about the
// middle row (row N-1-n is row n with the odd terms negated), so each pair of output rows costs one row.
template <int N>
void inversePassFixed(const float* basis, const float* in, float* out)
{
    constexpr int H = N / 2;
    for (int n = 0; n < H; ++n)
    {
        float even[N];
        float odd[N];
        const float* w = basis + n * N;
        for (int c = 0; c < N; ++c)
        {
            even[c] = w[0] * in[c];
            odd[c] = w[1] * in[N + c];
        }
        for (int u = 2; u < N; u += 2)
        {
            const float we = w[u];
            const float wo = w[u + 1];
            const float* re = in + u * N;
            const float* ro = in + (u + 1) * N;
            for (int c = 0; c < N; ++c)
            {
                even[c] += we * re[c];
                odd[c] += wo * ro[c];
            }
        }
        float* top = out + n * N;
        float* bottom = out + (N - 1 - n) * N;
        for (int c = 0; c < N; ++c)
        {
            top[c] = even[c] + odd[c];
            bottom[c] = even[c] - odd[c];
        }
    }
}

void inversePassGeneric(int32_t size, const float* basis, const float* in, float* out)
{
    for (int32_t n = 0; n < size; ++n)
    {
        float* row = out + n * size;
        for (int32_t c = 0; c < size; ++c)
        {
            row[c] = 0.f;
        }
        for (int32_t u = 0; u < size; ++u)
        {
            const float w = basis[n * size + u];
            const float* src = in + u * size;
            for (int32_t c = 0; c < size; ++c)
            {
                row[c] += w * src[c];
            }
        }
    }
}

void transpose(int32_t size, const float* in, float* out)
{
    for (int32_t r = 0; r < size; ++r)
    {
        for (int32_t c = 0; c < size; ++c)
        {
            out[c * size + r] = in[r * size + c];
        }
    }
}

// The 2-D inverse transform as two passes over columns, with a transpose between them so that the second
// pass is the first applied to the rows: block = (2/N) * B * in * B^T, B the scaled cosine basis.
void inverseTransform(int32_t size, float* block)
{
    alignas(32) float t[kMaxCells];
    alignas(32) float u[kMaxCells];
    if (size == 16)
    {
        inversePassFixed<16>(gState.basis, block, t);
        transpose(16, t, u);
        inversePassFixed<16>(gState.basis, u, t);
    }
    else if (size == 32)
    {
        inversePassFixed<32>(gState.basis, block, t);
        transpose(32, t, u);
        inversePassFixed<32>(gState.basis, u, t);
    }
    else
    {
        inversePassGeneric(size, gState.basis, block, t);
        transpose(size, t, u);
        inversePassGeneric(size, gState.basis, u, t);
    }
    const float scale = size == 16 ? 0.125f : (size == 32 ? 0.0625f : 2.f / float(size));
    // t holds the result transposed; the scale of the second pass is applied on the way back.
    for (int32_t r = 0; r < size; ++r)
    {
        for (int32_t c = 0; c < size; ++c)
        {
            block[r * size + c] = t[c * size + r] * scale;
        }
    }
}
} // namespace

void VXPatchBitReader::loadByte()
{
    if (nextByte < size)
    {
        currentByte = data[nextByte];
    }
    else
    {
        currentByte = 0;
        overrun = true;
    }
    ++nextByte;
    bitsLeft = 8;
}

uint32_t VXPatchBitReader::readBit()
{
    if (bitsLeft == 0)
    {
        loadByte();
    }
    const uint32_t bit = (currentByte & 0x80) ? 1u : 0u;
    currentByte = uint8_t(currentByte << 1);
    --bitsLeft;
    return bit;
}

uint32_t VXPatchBitReader::readChunk(int32_t bits)
{
    if (bitsLeft == 0)
    {
        loadByte();
    }
    if (bits <= bitsLeft)
    {
        const uint32_t value = uint32_t(currentByte) >> (8 - bits);
        currentByte = uint8_t(currentByte << bits);
        bitsLeft -= bits;
        return value;
    }
    // The chunk straddles two bytes: the rest of this one, then the top of the next.
    uint32_t value = uint32_t(currentByte) >> (8 - bitsLeft);
    const int32_t rest = bits - bitsLeft;
    loadByte();
    value = (value << rest) | (uint32_t(currentByte) >> (8 - rest));
    currentByte = uint8_t(currentByte << rest);
    bitsLeft -= rest;
    return value;
}

uint32_t VXPatchBitReader::readBits(int32_t bits)
{
    uint32_t result = 0;
    int32_t shift = 0;
    while (bits > 0 && shift < 32)
    {
        const int32_t chunk = bits < 8 ? bits : 8;
        result |= readChunk(chunk) << shift;
        shift += 8;
        bits -= chunk;
    }
    return result;
}

bool readPatchGroupHeader(VXPatchBitReader& reader, VXPatchGroupHeader& header)
{
    header.stride = uint16_t(reader.readBits(16));
    header.patchSize = uint8_t(reader.readBits(8));
    header.layerType = uint8_t(reader.readBits(8));
    if (header.patchSize == 0 || header.patchSize > VX_PATCH_MAX_SIZE)
    {
        gState.coefficientCount = 0;
        return false;
    }
    gState.coefficientCount = uint32_t(header.patchSize) * header.patchSize;
    return true;
}

bool preparePatchDecoder(uint32_t patchSize)
{
    if (patchSize == 0 || patchSize > uint32_t(VX_PATCH_MAX_SIZE))
    {
        return false;
    }
    if (patchSize == gState.preparedSize)
    {
        return true;
    }
    const int32_t size = int32_t(patchSize);
    for (int32_t j = 0; j < size; ++j)
    {
        for (int32_t i = 0; i < size; ++i)
        {
            gState.dequantize[j * size + i] = 1.f + 2.f * float(i + j);
        }
    }
    const float oosob = kHalfPi / float(size);
    for (int32_t u = 0; u < size; ++u)
    {
        for (int32_t n = 0; n < size; ++n)
        {
            gState.cosines[u * size + n] = std::cos(float(2 * n + 1) * float(u) * oosob);
        }
    }
    // The first row of cosines is all ones, so the scaled constant term is 1/sqrt(2) itself.
    for (int32_t n = 0; n < size; ++n)
    {
        gState.basis[n * size] = kOoSqrt2;
        for (int32_t u = 1; u < size; ++u)
        {
            gState.basis[n * size + u] = gState.cosines[u * size + n];
        }
    }
    buildZigzag(size);
    gState.preparedSize = patchSize;
    ++gState.prepareCount;
    return true;
}

void setPatchGroupHeader(const VXPatchGroupHeader* header)
{
    gState.groupHeader = header;
}

void readPatchHeader(VXPatchBitReader& reader, VXPatchHeader& header, bool largeIds)
{
    header.quantWord = uint8_t(reader.readBits(8));
    if (header.quantWord == VX_PATCH_END_OF_PATCHES)
    {
        header.dcOffset = 0.f;
        header.range = 0;
        header.patchIds = 0;
        return;
    }
    const uint32_t bits = reader.readBits(32);
    std::memcpy(&header.dcOffset, &bits, sizeof(bits));
    header.range = uint16_t(reader.readBits(16));
    header.patchIds = reader.readBits(largeIds ? 32 : 10);
    gState.wordBits = (header.quantWord & 0x0f) + 2;
}

void readPatchCoefficients(VXPatchBitReader& reader, int32_t* coefficients)
{
    const uint32_t count = gState.coefficientCount;
    uint32_t i = 0;
    for (; i < count; ++i)
    {
        if (!reader.readBit())
        {
            coefficients[i] = 0;
            continue;
        }
        if (!reader.readBit())
        {
            break;
        }
        const uint32_t negative = reader.readBit();
        const int32_t value = int32_t(reader.readBits(gState.wordBits));
        coefficients[i] = negative ? -value : value;
        // A stream that ran out reads as zeros, which would otherwise go on as a run of zero coefficients.
        if (reader.overrun)
        {
            ++i;
            break;
        }
    }
    for (; i < count; ++i)
    {
        coefficients[i] = 0;
    }
}

void reconstructPatch(float* output, const int32_t* coefficients, const VXPatchHeader& header)
{
    const VXPatchGroupHeader* group = gState.groupHeader;
    if (!group || group->patchSize == 0 || group->patchSize != gState.preparedSize)
    {
        return;
    }
    const int32_t size = group->patchSize;
    const int32_t stride = group->stride;
    const int32_t cells = size * size;

    const int32_t q = (header.quantWord >> 4) + 2;
    const float step = float(1u << q);
    const float mult = (1.f / step) * float(header.range);
    const float add = float(1u << (q - 1)) * mult + header.dcOffset;

    alignas(32) float block[kMaxCells];
    for (int32_t k = 0; k < cells; ++k)
    {
        block[k] = float(coefficients[gState.zigzag[k]]) * gState.dequantize[k];
    }
    inverseTransform(size, block);
    for (int32_t r = 0; r < size; ++r)
    {
        float* row = output + r * stride;
        const float* src = block + r * size;
        for (int32_t i = 0; i < size; ++i)
        {
            row[i] = src[i] * mult + add;
        }
    }
}

bool reconstructPatch(float* output, uint32_t outputCapacity, const int32_t* coefficients,
                      const VXPatchHeader& header)
{
    const VXPatchGroupHeader* group = gState.groupHeader;
    if (!output || !group || group->patchSize == 0 || group->patchSize != gState.preparedSize)
    {
        return false;
    }
    const uint64_t needed = uint64_t(group->patchSize - 1) * group->stride + group->patchSize;
    if (needed > outputCapacity)
    {
        return false;
    }
    reconstructPatch(output, coefficients, header);
    return true;
}

uint32_t getPatchDecoderPrepareCount()
{
    return gState.prepareCount;
}

const int32_t* getPatchZigzag()
{
    return gState.zigzag;
}
