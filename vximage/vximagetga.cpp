// TGA codec: header parsing, decoding of uncompressed and run-length data, encoding and the alpha-gradient mask.
#include "vximagetga.h"

#include "vxdir.h"
#include "vxerror.h"
#include "vxfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
constexpr uint32_t TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_OPAQUE = 255;

// 5-bit values widened to 8 bits: i x 255 / 31, rounded to the nearest.
const uint8_t* fiveBitTable()
{
    static const auto table = []()
    {
        static uint8_t values[32];
        for (int i = 0; i < 32; ++i)
        {
            values[i] = uint8_t((i * 255 + 15) / 31);
        }
        return values;
    }();
    return table;
}

// A little-endian 16-bit pixel (red in bits 10-14, green 5-9, blue 0-4) as red, green, blue.
inline void widen15(const uint8_t* in, uint8_t* out)
{
    const uint8_t* table = fiveBitTable();
    const uint32_t v = uint32_t(in[0]) | (uint32_t(in[1]) << 8);
    out[0] = table[(v >> 10) & 0x1F];
    out[1] = table[(v >> 5) & 0x1F];
    out[2] = table[v & 0x1F];
}

// One stored pixel (or colour-map entry) of bytesPerPixel bytes into components output bytes.
inline void convertPixel(const uint8_t* in, uint8_t* out, int32_t bytesPerPixel, int32_t components)
{
    switch (bytesPerPixel)
    {
    case 1:
        out[0] = in[0];
        break;
    case 2:
        widen15(in, out);
        break;
    case 3:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        break;
    default:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        break;
    }
}

// Walks run-length packets, giving each pixel's stored bytes in file order; stops at the last pixel. False when
// the data ends first.
template <class Emit>
bool readRunLength(const uint8_t* src, size_t available, int32_t bytesPerPixel, size_t totalPixels, Emit emit)
{
    size_t pos = 0;
    size_t pixel = 0;
    while (pixel < totalPixels)
    {
        if (pos >= available)
        {
            return false;
        }
        const uint8_t header = src[pos++];
        const size_t count = size_t(header & 0x7F) + 1;
        if (header & 0x80)
        {
            if (pos + bytesPerPixel > available)
            {
                return false;
            }
            const uint8_t* value = src + pos;
            pos += bytesPerPixel;
            for (size_t k = 0; k < count && pixel < totalPixels; ++k)
            {
                emit(pixel++, value);
            }
        }
        else
        {
            for (size_t k = 0; k < count && pixel < totalPixels; ++k)
            {
                if (pos + bytesPerPixel > available)
                {
                    return false;
                }
                emit(pixel++, src + pos);
                pos += bytesPerPixel;
            }
        }
    }
    return true;
}
} // namespace

VXImageTGA::VXImageTGA() : VXImageFormatted(IMAGE_CODEC_TGA) {}

VXImageTGA::VXImageTGA(const std::string& filename) : VXImageFormatted(IMAGE_CODEC_TGA)
{
    loadFile(filename);
}

VXImageTGA::~VXImageTGA() = default;

bool VXImageTGA::updateData()
{
    clearLastError();
    VXImageDataLock lock(this);
    if (!mData || mDataSize == 0)
    {
        recordLastError("VXImageTGA uninitialized");
        return false;
    }
    if (uint32_t(mDataSize) < TGA_HEADER_SIZE)
    {
        recordLastError("Unable to load file.  TGA file is shorter than its header.");
        return false;
    }

    const uint8_t* header = mData;
    mIDLength = header[0];
    mColorMapType = header[1];
    mImageType = header[2];
    mColorMapIndexLo = header[3];
    mColorMapIndexHi = header[4];
    mColorMapLengthLo = header[5];
    mColorMapLengthHi = header[6];
    mColorMapDepth = header[7];
    mXOffsetLo = header[8];
    mXOffsetHi = header[9];
    mYOffsetLo = header[10];
    mYOffsetHi = header[11];
    mWidthLo = header[12];
    mWidthHi = header[13];
    mHeightLo = header[14];
    mHeightHi = header[15];
    mPixelSize = header[16];
    const uint8_t flags = header[17];
    mAttributeBits = flags & 0x0F;
    mOriginRightBit = (flags & 0x10) >> 4;
    mOriginTopBit = (flags & 0x20) >> 5;
    mInterleave = (flags & 0xC0) >> 6;
    mDataOffset = TGA_HEADER_SIZE;

    switch (mImageType)
    {
    case 0:
        recordLastError("Unable to load file.  TGA file contains no image data.");
        return false;
    case 1:
        if (mPixelSize != 8)
        {
            recordLastError("Unable to load file.  Colormapped images must have 8 bits per pixel.");
            return false;
        }
        break;
    case 2:
    case 9:
    case 10:
        break;
    case 3:
    case 11:
        if (mPixelSize != 8)
        {
            recordLastError("Unable to load file.  Monochrome images must have 8 bits per pixel.");
            return false;
        }
        break;
    default:
        recordLastError("Unable to load file.  Unrecoginzed TGA image type.");
        return false;
    }

    mDataOffset += mIDLength;

    mColorMap.reset();
    mIs15Bit = false;
    if (mColorMapType == 1 && mColorMapDepth != 0)
    {
        mColorMapStart = mColorMapIndexLo | (mColorMapIndexHi << 8);
        mColorMapLength = mColorMapLengthLo | (mColorMapLengthHi << 8);
        if (mColorMapDepth > 24)
        {
            mColorMapBytesPerEntry = 4;
        }
        else if (mColorMapDepth > 16)
        {
            mColorMapBytesPerEntry = 3;
        }
        else if (mColorMapDepth > 8)
        {
            mColorMapBytesPerEntry = 2;
        }
        else
        {
            mColorMapBytesPerEntry = 1;
        }
        const uint32_t mapBytes = uint32_t(mColorMapLength) * uint32_t(mColorMapBytesPerEntry);
        if (uint64_t(mDataOffset) + mapBytes > uint64_t(mDataSize))
        {
            recordLastError("Unable to load file.  TGA file is shorter than its colour map.");
            return false;
        }
        if (mImageType == 1 || mImageType == 9)
        {
            mColorMap.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(mapBytes, 1)]);
            if (!mColorMap)
            {
                VXError::showOutOfMemoryWarning();
                VX_WARNS() << "Out of Memory in bool VXImageTGA::updateData(), size: " << mapBytes << VX_ENDL;
                return false;
            }
            memcpy(mColorMap.get(), mData + mDataOffset, mapBytes);
        }
        mDataOffset += mapBytes;
    }
    if (mDataOffset > uint32_t(mDataSize))
    {
        recordLastError("Unable to load file.  TGA file is shorter than its header.");
        return false;
    }

    int8_t components = 0;
    const uint8_t bits = mColorMap ? mColorMapDepth : mPixelSize;
    switch (bits)
    {
    case 8:
        components = 1;
        break;
    case 15:
    case 16:
        components = 3;
        mIs15Bit = true;
        break;
    case 24:
        components = 3;
        break;
    case 32:
        components = 4;
        mAttributeBits = 8;
        break;
    default:
        recordLastError("Unable to load file. Unknown pixel size.");
        return false;
    }
    setDimensions(uint16_t(mWidthLo | (mWidthHi << 8)), uint16_t(mHeightLo | (mHeightHi << 8)), components);
    return true;
}

bool VXImageTGA::decode(VXImageRaw* raw_image, float decodeTime)
{
    vx_assert(raw_image);
    VXImageDataSharedLock lock(this);
    VXImageDataLock rawLock(raw_image);

    if (!mData || mDataSize == 0)
    {
        recordLastError("VXImageTGA trying to decode an image with no data!");
        return false;
    }
    if (!raw_image->reshape(getWidth(), getHeight(), getComponents()))
    {
        recordLastError("VXImageTGA::out of memory");
        return false;
    }
    if (raw_image->isBufferInvalid())
    {
        return false;
    }
    if (getComponents() != 1 && getComponents() != 3 && getComponents() != 4)
    {
        recordLastError("TGA images with a number of components other than 1, 3, and 4 are not supported.");
        return false;
    }
    if (mOriginRightBit)
    {
        recordLastError("TGA images with origin on right side are not supported.");
        return false;
    }
    // The header was parsed from other data than the image now holds.
    if (mDataOffset > uint32_t(mDataSize))
    {
        return false;
    }
    const bool rle = (mImageType & 0x08) != 0;
    if (mColorMap)
    {
        return decodeColorMapped(raw_image, rle);
    }
    return decodeTruecolor(raw_image, rle);
}

bool VXImageTGA::decodeTruecolor(VXImageRaw* raw_image, bool rle)
{
    const int32_t components = getComponents();
    const int32_t bytesPerPixel = mIs15Bit ? 2 : components;
    if (bytesPerPixel * 8 > mPixelSize + 7 || (mIs15Bit && components != 3))
    {
        // The stored pixel is smaller than the layout its size promises.
        return false;
    }
    const size_t pixels = size_t(getWidth()) * getHeight();
    const uint8_t* src = mData + mDataOffset;
    const size_t available = size_t(mDataSize) - mDataOffset;
    uint8_t* dst = raw_image->getData();

    bool ok = true;
    if (rle)
    {
        ok = readRunLength(src, available, bytesPerPixel, pixels,
                           [&](size_t i, const uint8_t* in)
                           { convertPixel(in, dst + i * components, bytesPerPixel, components); });
    }
    else
    {
        if (available < pixels * bytesPerPixel)
        {
            return false;
        }
        for (size_t i = 0; i < pixels; ++i)
        {
            convertPixel(src + i * bytesPerPixel, dst + i * components, bytesPerPixel, components);
        }
    }
    if (!ok)
    {
        return false;
    }
    if (components == 4)
    {
        // An alpha channel that is opaque everywhere is dropped.
        raw_image->dropOpaqueAlpha();
    }
    if (mOriginTopBit)
    {
        raw_image->flipVertically();
    }
    return true;
}

bool VXImageTGA::decodeColorMapped(VXImageRaw* raw_image, bool rle)
{
    if (mPixelSize != 8 || mColorMapLength <= 0)
    {
        return false;
    }
    const int32_t components = getComponents();
    const int32_t entryBytes = mColorMapBytesPerEntry;
    const uint8_t* map = mColorMap.get();
    const int32_t start = mColorMapStart;
    const int32_t last = mColorMapLength - 1;
    auto lookup = [&](uint8_t index, uint8_t* out)
    {
        const int32_t entry = std::clamp(int32_t(index) - start, 0, last);
        convertPixel(map + entry * entryBytes, out, entryBytes, components);
    };

    const int32_t width = getWidth();
    const int32_t height = getHeight();
    const size_t pixels = size_t(width) * height;
    const uint8_t* src = mData + mDataOffset;
    const size_t available = size_t(mDataSize) - mDataOffset;
    uint8_t* dst = raw_image->getData();

    if (rle)
    {
        if (!readRunLength(src, available, 1, pixels,
                           [&](size_t i, const uint8_t* in) { lookup(in[0], dst + i * components); }))
        {
            return false;
        }
        if (mOriginTopBit)
        {
            raw_image->flipVertically();
        }
        return true;
    }

    if (available < pixels)
    {
        return false;
    }
    for (int32_t row = 0; row < height; ++row)
    {
        // Rows stored from the top go to the raw image from its last row down.
        const int32_t rawRow = mOriginTopBit ? height - 1 - row : row;
        const uint8_t* in = src + size_t(row) * width;
        uint8_t* out = dst + size_t(rawRow) * width * components;
        for (int32_t x = 0; x < width; ++x)
        {
            lookup(in[x], out + x * components);
        }
    }
    return true;
}

bool VXImageTGA::decodeAndProcess(VXImageRaw* raw_image, float domain, float weight)
{
    vx_assert(raw_image);
    VXImageDataSharedLock lock(this);
    VXImageDataLock rawLock(raw_image);
    if (!mData || mDataSize == 0)
    {
        recordLastError("VXImageTGA trying to decode an image with no data!");
        return false;
    }
    if (getComponents() != 1 || mImageType != 11 || mOriginTopBit != 0 || mOriginRightBit != 0)
    {
        VX_WARNS() << "VXImageTGA trying to alpha-gradient process an image that's not a standard RLE, one component "
                      "image"
                   << VX_ENDL;
        VX_WARNS() << "getComponents(): " << int(getComponents()) << " mImageType: " << int(mImageType)
                   << " mOriginTopBit:" << int(mOriginTopBit) << " mOriginRightBit: " << int(mOriginRightBit)
                   << VX_ENDL;
        return false;
    }
    if (!raw_image->reshape(getWidth(), getHeight(), 1))
    {
        VX_WARNS() << "VXImageTGA: Failed to resize image" << VX_ENDL;
        return false;
    }
    if (mDataOffset > uint32_t(mDataSize))
    {
        return false;
    }

    uint8_t table[256];
    const float c = std::clamp(1.f - weight, 0.f, 1.f);
    if (domain > 0.f)
    {
        const float scale = 1.f / domain;
        const float bias = -(c * (1.f - domain) * scale);
        for (int i = 0; i < 256; ++i)
        {
            const float value = ((float(i) / 255.f) * scale + bias) * 255.f;
            table[i] = uint8_t(std::trunc(std::clamp(value, 0.f, 255.f)));
        }
    }
    else
    {
        const int32_t threshold = int32_t(std::trunc(c * 255.f));
        for (int i = 0; i < 256; ++i)
        {
            table[i] = i >= threshold ? 255 : 0;
        }
    }

    uint8_t* dst = raw_image->getData();
    const size_t pixels = size_t(getWidth()) * getHeight();
    return readRunLength(mData + mDataOffset, size_t(mDataSize) - mDataOffset, 1, pixels,
                         [&](size_t i, const uint8_t* in) { dst[i] = table[in[0]]; });
}

bool VXImageTGA::encode(const VXImageRaw* raw_image, float encodeTime)
{
    vx_assert(raw_image);
    VXImageDataSharedLock rawLock(raw_image);
    VXImageDataLock lock(this);

    deleteData();
    const int32_t components = raw_image->getComponents();
    setDimensions(raw_image->getWidth(), raw_image->getHeight(), int8_t(components));

    int32_t bytesPerPixel = 0;
    switch (components)
    {
    case 1:
        mImageType = 3;
        bytesPerPixel = 1;
        break;
    case 2:
        mImageType = 2;
        bytesPerPixel = 4;
        break;
    case 3:
        mImageType = 2;
        bytesPerPixel = 3;
        break;
    case 4:
        mImageType = 2;
        bytesPerPixel = 4;
        break;
    default:
        return false;
    }
    const size_t pixels = size_t(getWidth()) * getHeight();
    // The pixels are read for every position the dimensions promise.
    if (raw_image->hasInvalidBuffer() || pixels * components > size_t(raw_image->getDataSize()))
    {
        recordLastError("Invalid input, no buffer");
        return false;
    }

    mIDLength = 0;
    mColorMapType = 0;
    mColorMapIndexLo = mColorMapIndexHi = 0;
    mColorMapLengthLo = mColorMapLengthHi = 0;
    mColorMapDepth = 0;
    mXOffsetLo = mXOffsetHi = mYOffsetLo = mYOffsetHi = 0;
    mWidthLo = uint8_t(getWidth() & 0xFF);
    mWidthHi = uint8_t(getWidth() >> 8);
    mHeightLo = uint8_t(getHeight() & 0xFF);
    mHeightHi = uint8_t(getHeight() >> 8);
    mPixelSize = uint8_t(bytesPerPixel * 8);
    mAttributeBits = bytesPerPixel == 4 ? 8 : 0;
    mOriginRightBit = 0;
    mOriginTopBit = 0;
    mInterleave = 0;
    mDataOffset = TGA_HEADER_SIZE;

    const int64_t size = int64_t(TGA_HEADER_SIZE) + int64_t(pixels) * bytesPerPixel;
    uint8_t* dst = size <= INT32_MAX ? allocateData(int32_t(size)) : nullptr;
    if (!dst)
    {
        return false;
    }
    const uint8_t header[TGA_HEADER_SIZE] = {
        mIDLength,         mColorMapType,  mImageType, mColorMapIndexLo, mColorMapIndexHi, mColorMapLengthLo,
        mColorMapLengthHi, mColorMapDepth, mXOffsetLo, mXOffsetHi,       mYOffsetLo,       mYOffsetHi,
        mWidthLo,          mWidthHi,       mHeightLo,  mHeightHi,        mPixelSize,       mAttributeBits};
    memcpy(dst, header, TGA_HEADER_SIZE);
    dst += TGA_HEADER_SIZE;

    const uint8_t* src = raw_image->getData();
    for (size_t i = 0; i < pixels; ++i)
    {
        const uint8_t* in = src + i * components;
        switch (components)
        {
        case 1:
            *dst++ = in[0];
            break;
        case 2:
            *dst++ = in[0];
            *dst++ = in[0];
            *dst++ = in[0];
            *dst++ = in[1];
            break;
        case 3:
            *dst++ = in[2];
            *dst++ = in[1];
            *dst++ = in[0];
            break;
        default:
            *dst++ = in[2];
            *dst++ = in[1];
            *dst++ = in[0];
            *dst++ = in[3];
            break;
        }
    }
    return true;
}

bool VXImageTGA::loadFile(const std::string& filename)
{
    if (filename.size() <= 4 || !gDirService)
    {
        return false;
    }
    if (gDirService->getExtension(filename) != "tga")
    {
        return false;
    }
    FILE* file = VXFile::fopen(filename, "rb");
    if (!file)
    {
        VX_WARNS() << "Couldn't open file " << filename << VX_ENDL;
        return false;
    }
    int64_t fileSize = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
    {
        fileSize = ftello(file);
        fseeko(file, 0, SEEK_SET);
    }
    uint8_t* buffer = fileSize > 0 && fileSize <= INT32_MAX ? allocateData(int32_t(fileSize)) : nullptr;
    if (!buffer)
    {
        VX_WARNS() << "could not allocate memory for image loading, size: " << fileSize << VX_ENDL;
        fclose(file);
        return false;
    }
    const size_t got = fread(buffer, 1, size_t(fileSize), file);
    fclose(file);
    if (got != size_t(fileSize))
    {
        deleteData();
        VX_WARNS() << "Couldn't read file " << filename << VX_ENDL;
        return false;
    }
    if (!updateData())
    {
        VX_WARNS() << "Couldn't decode file " << filename << VX_ENDL;
        deleteData();
        return false;
    }
    return true;
}
