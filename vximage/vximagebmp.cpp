// BMP codec: file and info headers, colour tables, bit-field masks, decoding to RGB and 8/24-bit encoding.
#include "vximagebmp.h"

#include "vxerror.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr int32_t FILE_HEADER_SIZE = 14;
constexpr int32_t INFO_HEADER_SIZE = 40;
constexpr int32_t HEADERS_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
// Smallest info header that holds its own colour masks (version 4 and later).
constexpr uint32_t EXTENDED_HEADER_SIZE = 108;
constexpr int32_t GREY_HEADERS_SIZE = HEADERS_SIZE + 256 * 4;

constexpr uint16_t COMPRESSION_NONE = 0;
constexpr uint16_t COMPRESSION_RLE8 = 1;
constexpr uint16_t COMPRESSION_RLE4 = 2;
constexpr uint16_t COMPRESSION_BITFIELDS = 3;

inline uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline void put32(uint8_t*& p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
    p += 4;
}

inline void put16(uint8_t*& p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p += 2;
}

int32_t trailingZeros(uint32_t mask)
{
    if (mask == 0)
    {
        return 0;
    }
    int32_t shift = 0;
    while ((mask & 1u) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

VXImageBMP::VXImageBMP() : VXImageFormatted(IMAGE_CODEC_BMP) {}

VXImageBMP::~VXImageBMP() = default;

bool VXImageBMP::updateData()
{
    clearLastError();
    VXImageDataLock lock(this);
    if (!mData || mDataSize == 0)
    {
        recordLastError("Uninitialized instance of VXImageBMP");
        return false;
    }
    const uint8_t* mem = mData;
    if (mDataSize >= 2 && mem[0] == 'B' && mem[1] == 'A')
    {
        recordLastError("OS/2 bitmap array BMP files are not supported");
        return false;
    }
    if (mDataSize < 2 || mem[0] != 'B' || mem[1] != 'M')
    {
        recordLastError("Does not appear to be a bitmap file");
        return false;
    }
    if (mDataSize < HEADERS_SIZE)
    {
        recordLastError("BMP file is shorter than its headers");
        return false;
    }

    mBitmapOffset = int32_t(le32(mem + 10));
    const uint8_t* info = mem + FILE_HEADER_SIZE;
    const uint32_t headerSize = le32(info);
    const int64_t width = int32_t(le32(info + 4));
    int64_t height = int32_t(le32(info + 8));
    const uint16_t bitsPerPixel = le16(info + 14);
    const uint16_t compression = uint16_t(le32(info + 16) & 0xFFFF);
    const uint32_t colorsUsed = le32(info + 32);

    bool windowsBitfields = false;
    bool extendedHeader = false;
    if (headerSize == 12)
    {
        recordLastError("Windows 2.x and OS/2 1.x BMP files are not supported");
        return false;
    }
    if (headerSize == uint32_t(INFO_HEADER_SIZE))
    {
        windowsBitfields = compression == COMPRESSION_BITFIELDS;
    }
    else if (headerSize >= 13 && headerSize <= 64)
    {
        recordLastError("OS/2 2.x BMP files are not supported");
        return false;
    }
    else
    {
        extendedHeader = headerSize >= EXTENDED_HEADER_SIZE;
    }

    mOriginAtTop = height < 0;
    if (height < 0)
    {
        height = -height;
    }
    int8_t components = 0;
    switch (bitsPerPixel)
    {
    case 1:
    case 4:
    case 16:
        recordLastError("Unsupported bit depth");
        return false;
    case 8:
        components = 1;
        break;
    case 24:
    case 32:
        components = 3;
        break;
    default:
        recordLastError("Unrecognized bit depth");
        return false;
    }
    mBitsPerPixel = bitsPerPixel;
    if (!dimensionsStorable(width, height, components))
    {
        recordLastError("Unsupported bitmap dimensions");
        return false;
    }
    setDimensions(uint16_t(width), uint16_t(height), components);

    switch (compression)
    {
    case COMPRESSION_NONE:
    case COMPRESSION_BITFIELDS:
        break;
    case COMPRESSION_RLE8:
        recordLastError("8 bit RLE compression not supported.");
        return false;
    case COMPRESSION_RLE4:
        recordLastError("4 bit RLE compression not supported.");
        return false;
    default:
        recordLastError("Unsupported compression format.");
        return false;
    }

    memset(mBitfieldMask, 0, sizeof(mBitfieldMask));
    uint64_t tableOffset = HEADERS_SIZE;
    if (windowsBitfields)
    {
        if (bitsPerPixel != 16 && bitsPerPixel != 32)
        {
            recordLastError("Bitfield encoding requires 16 or 32 bits per pixel.");
            return false;
        }
        if (colorsUsed != 0)
        {
            recordLastError("Bitfield encoding is not compatible with a color table.");
            return false;
        }
        if (mDataSize < HEADERS_SIZE + 12)
        {
            recordLastError("BMP file is shorter than its colour masks");
            return false;
        }
        for (int i = 0; i < 3; ++i)
        {
            mBitfieldMask[i] = le32(mem + HEADERS_SIZE + 4 * i);
        }
        tableOffset = HEADERS_SIZE + 12;
    }
    else if (extendedHeader)
    {
        if (compression == COMPRESSION_BITFIELDS)
        {
            if (mDataSize < HEADERS_SIZE + 16)
            {
                recordLastError("BMP file is shorter than its colour masks");
                return false;
            }
            for (int i = 0; i < 4; ++i)
            {
                mBitfieldMask[i] = le32(mem + HEADERS_SIZE + 4 * i);
            }
        }
        tableOffset = uint64_t(FILE_HEADER_SIZE) + headerSize;
    }

    mColorPalette.reset();
    mColorPaletteColors = 0;
    if (bitsPerPixel < 16)
    {
        const uint64_t colors = colorsUsed ? colorsUsed : (1u << bitsPerPixel);
        if (tableOffset + colors * 4 > uint64_t(mDataSize))
        {
            recordLastError("BMP file is shorter than its colour table");
            return false;
        }
        mColorPalette.reset(new (std::nothrow) uint8_t[colors * 4]);
        if (!mColorPalette)
        {
            VXError::showOutOfMemoryWarning();
            VX_WARNS() << "Out of memory in VXImageBMP::updateData(), size: " << colors * 4 << VX_ENDL;
            return false;
        }
        memcpy(mColorPalette.get(), mem + tableOffset, size_t(colors * 4));
        mColorPaletteColors = int32_t(colors);
    }
    return true;
}

bool VXImageBMP::decode(VXImageRaw* raw_image, float decodeTime)
{
    vx_assert(raw_image);
    clearLastError();
    VXImageDataLock lock(this);
    VXImageDataLock rawLock(raw_image);

    if (!mData || mDataSize == 0)
    {
        recordLastError("vximagebmp trying to decode an image with no data!");
        return false;
    }
    if (!raw_image->reshape(getWidth(), getHeight(), 3))
    {
        recordLastError("vximagebmp failed to resize image!");
        return false;
    }
    if (mBitmapOffset < 0 || mBitmapOffset > mDataSize)
    {
        return false;
    }
    const uint8_t* src = mData + mBitmapOffset;
    const uint64_t available = uint64_t(mDataSize - mBitmapOffset);
    const int32_t width = getWidth();
    const int32_t height = getHeight();
    uint8_t* dst = raw_image->getData();

    switch (mBitsPerPixel)
    {
    case 8:
    {
        if (mColorPaletteColors < 256 || !mColorPalette)
        {
            return false;
        }
        const uint64_t rowLength = uint64_t(width) + ((4 - width % 4) % 4);
        if (rowLength * height > available)
        {
            return false;
        }
        const uint8_t* palette = mColorPalette.get();
        for (int32_t row = 0; row < height; ++row)
        {
            const uint8_t* in = src + rowLength * row;
            for (int32_t x = 0; x < width; ++x)
            {
                const uint8_t* entry = palette + in[x] * 4;
                *dst++ = entry[2];
                *dst++ = entry[1];
                *dst++ = entry[0];
            }
        }
        break;
    }
    case 24:
    {
        const uint64_t rowLength = uint64_t(width) * 3 + (width % 4);
        if (rowLength * height > available)
        {
            return false;
        }
        for (int32_t row = 0; row < height; ++row)
        {
            const uint8_t* in = src + rowLength * row;
            for (int32_t x = 0; x < width; ++x)
            {
                *dst++ = in[2];
                *dst++ = in[1];
                *dst++ = in[0];
                in += 3;
            }
        }
        break;
    }
    case 32:
    {
        if (mBitfieldMask[0] == 0 && mBitfieldMask[1] == 0 && mBitfieldMask[2] == 0)
        {
            mBitfieldMask[0] = 0xFF0000;
            mBitfieldMask[1] = 0xFF00;
            mBitfieldMask[2] = 0xFF;
        }
        if (uint64_t(width) * height * 4 > available)
        {
            return false;
        }
        const int32_t shift[3] = {trailingZeros(mBitfieldMask[0]), trailingZeros(mBitfieldMask[1]),
                                  trailingZeros(mBitfieldMask[2])};
        const size_t pixels = size_t(width) * height;
        for (size_t i = 0; i < pixels; ++i)
        {
            const uint32_t p = le32(src + i * 4);
            for (int c = 0; c < 3; ++c)
            {
                *dst++ = uint8_t((p & mBitfieldMask[c]) >> shift[c]);
            }
        }
        break;
    }
    default:
        return false;
    }

    if (mOriginAtTop)
    {
        raw_image->flipVertically();
    }
    return true;
}

bool VXImageBMP::encode(const VXImageRaw* raw_image, float encodeTime)
{
    vx_assert(raw_image);
    clearLastError();
    VXImageDataSharedLock rawLock(raw_image);
    VXImageDataLock lock(this);

    const int32_t rawComponents = raw_image->getComponents();
    if (rawComponents == 2 || rawComponents == 4)
    {
        VX_INFOS() << "Dropping alpha information during BMP encoding" << VX_ENDL;
    }
    const int64_t rawBytes = int64_t(raw_image->getWidth()) * raw_image->getHeight() * rawComponents;
    if (raw_image->hasInvalidBuffer() || rawComponents < 1 || rawComponents > 4 || rawBytes > raw_image->getDataSize())
    {
        recordLastError("Invalid input, no buffer");
        return false;
    }

    const int32_t components = rawComponents <= 2 ? 1 : 3;
    const int32_t width = raw_image->getWidth();
    const int32_t height = raw_image->getHeight();
    setDimensions(uint16_t(width), uint16_t(height), int8_t(components));

    const int32_t rowBytes = components * width;
    const int32_t pad = (3 * rowBytes) % 4;
    const int32_t headerSize = components == 1 ? GREY_HEADERS_SIZE : HEADERS_SIZE;
    const int64_t fileSize = int64_t(rowBytes + pad) * height + headerSize;
    uint8_t* out = fileSize <= INT32_MAX ? allocateData(int32_t(fileSize)) : nullptr;
    if (!out)
    {
        return false;
    }

    uint8_t* p = out;
    *p++ = 'B';
    *p++ = 'M';
    put32(p, uint32_t(fileSize));
    put32(p, 0);
    put32(p, uint32_t(headerSize));
    put32(p, INFO_HEADER_SIZE);
    put32(p, uint32_t(width));
    put32(p, uint32_t(height));
    put16(p, 1);
    put16(p, uint16_t(components * 8));
    for (int i = 0; i < 6; ++i)
    {
        put32(p, 0);
    }
    if (components == 1)
    {
        for (int i = 0; i < 256; ++i)
        {
            *p++ = uint8_t(i);
            *p++ = uint8_t(i);
            *p++ = uint8_t(i);
            *p++ = 0;
        }
    }

    const uint8_t* src = raw_image->getData();
    for (int32_t row = 0; row < height; ++row)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint8_t* in = src + (size_t(row) * width + x) * rawComponents;
            switch (rawComponents)
            {
            case 1:
                *p++ = in[0];
                break;
            case 2:
                *p++ = uint8_t(uint32_t(in[0]) * in[1] / 255);
                break;
            default:
                *p++ = in[2];
                *p++ = in[1];
                *p++ = in[0];
                break;
            }
        }
        for (int32_t i = 0; i < pad; ++i)
        {
            *p++ = 0;
        }
    }
    return true;
}
