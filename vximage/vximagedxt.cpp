// Mip containers: header reading, level sizes and offsets, decoding of uncompressed levels, encoding with a
// box-filtered mip chain.
#include "vximagedxt.h"

#include "vxerror.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

constexpr uint32_t kMagic = fourCC('D', 'D', 'S', ' ');
constexpr int32_t kDDSHeaderSize = 128;
constexpr int32_t kShortHeaderSize = 16;
constexpr int32_t kMaxLevel = 12;

struct FormatInfo
{
    uint32_t fourcc;
    int32_t bits;
    int32_t components;
    int32_t minSide;
};

// Indexed by VXImageDXT::EFileFormat.
const FormatInfo kFormats[] = {
    {0, 0, 0, 1},
    {fourCC('I', '8', ' ', ' '), 8, 1, 1},
    {fourCC('A', '8', ' ', ' '), 8, 1, 1},
    {fourCC('R', 'G', 'B', ' '), 24, 3, 1},
    {fourCC('R', 'G', 'B', 'A'), 32, 4, 1},
    {fourCC('D', 'X', 'T', '1'), 4, 3, 4},
    {fourCC('D', 'X', 'T', '2'), 0, 0, 4},
    {fourCC('D', 'X', 'T', '3'), 8, 4, 4},
    {fourCC('D', 'X', 'T', '4'), 0, 0, 4},
    {fourCC('D', 'X', 'T', '5'), 8, 4, 4},
    {fourCC('D', 'X', 'R', '1'), 4, 3, 4},
    {fourCC('D', 'X', 'R', '2'), 0, 0, 4},
    {fourCC('D', 'X', 'R', '3'), 8, 4, 4},
    {fourCC('D', 'X', 'R', '4'), 0, 0, 4},
    {fourCC('D', 'X', 'R', '5'), 8, 4, 4},
};
constexpr int32_t kFormatCount = int32_t(sizeof(kFormats) / sizeof(kFormats[0]));

// Codes come from file headers: any 32-bit value may arrive here.
const FormatInfo* info(int64_t code)
{
    return (code >= 0 && code < kFormatCount) ? &kFormats[code] : nullptr;
}

uint32_t readWord(const uint8_t* data, int32_t offset)
{
    return uint32_t(data[offset]) | (uint32_t(data[offset + 1]) << 8) | (uint32_t(data[offset + 2]) << 16) |
           (uint32_t(data[offset + 3]) << 24);
}

void writeWord(uint8_t* data, int32_t offset, uint32_t value)
{
    data[offset] = uint8_t(value);
    data[offset + 1] = uint8_t(value >> 8);
    data[offset + 2] = uint8_t(value >> 16);
    data[offset + 3] = uint8_t(value >> 24);
}

int32_t floorLog2(int32_t value)
{
    int32_t log = 0;
    while (value > 1)
    {
        value >>= 1;
        ++log;
    }
    return log;
}

bool blockCompressed(VXImageDXT::EFileFormat format)
{
    return format >= VXImageDXT::FORMAT_DXT1 && format <= VXImageDXT::FORMAT_DXR5;
}

bool oldLevelOrder(VXImageDXT::EFileFormat format)
{
    return format >= VXImageDXT::FORMAT_DXT1 && format <= VXImageDXT::FORMAT_DXT5;
}
} // namespace

VXImageDXT::VXImageDXT() : VXImageFormatted(IMAGE_CODEC_DXT) {}

VXImageDXT::~VXImageDXT() = default;

int32_t VXImageDXT::formatBits(EFileFormat format)
{
    const FormatInfo* i = info(format);
    return i ? i->bits : 0;
}

int32_t VXImageDXT::formatComponents(EFileFormat format)
{
    const FormatInfo* i = info(format);
    return i ? i->components : 0;
}

VXImageDXT::EFileFormat VXImageDXT::formatFromFourCC(uint32_t fourcc)
{
    for (int32_t f = 1; f < kFormatCount; ++f)
    {
        if (kFormats[f].fourcc == fourcc)
        {
            return EFileFormat(f);
        }
    }
    return FORMAT_UNKNOWN;
}

uint32_t VXImageDXT::formatToFourCC(EFileFormat format)
{
    const FormatInfo* i = info(format);
    return i ? i->fourcc : 0;
}

int32_t VXImageDXT::levelCount() const
{
    if (mWidth == 0 || mHeight == 0)
    {
        return 0;
    }
    return 1 + std::min(floorLog2(mWidth), floorLog2(mHeight));
}

int64_t VXImageDXT::levelSize(int32_t discardLevel) const
{
    const FormatInfo* i = info(mFileFormat);
    if (!i || discardLevel < 0 || discardLevel > 31)
    {
        return 0;
    }
    const int64_t width = std::max<int64_t>(int64_t(mWidth) >> discardLevel, i->minSide);
    const int64_t height = std::max<int64_t>(int64_t(mHeight) >> discardLevel, i->minSide);
    const int64_t bytes = (int64_t(i->bits) * width * height + 7) >> 3;
    return (bytes + 3) & ~int64_t(3);
}

int32_t VXImageDXT::getMipOffset(int32_t discardLevel)
{
    const int32_t levels = levelCount();
    if (levels == 0)
    {
        return mHeaderSize;
    }
    discardLevel = std::clamp(discardLevel, 0, levels - 1);
    int64_t offset = mHeaderSize;
    for (int32_t level = levels - 1; level > discardLevel; --level)
    {
        offset += levelSize(level);
    }
    return int32_t(std::min<int64_t>(offset, INT32_MAX));
}

int32_t VXImageDXT::calcDataSize(int32_t discardLevel)
{
    if (mFileFormat == FORMAT_UNKNOWN)
    {
        VX_WARNS() << "calcDataSize called with unloaded VXImageDXT" << VX_ENDL;
        return 0;
    }
    if (discardLevel < 0)
    {
        discardLevel = mDiscardLevel;
    }
    const int64_t bytes = int64_t(getMipOffset(discardLevel)) + levelSize(discardLevel);
    return int32_t(std::min<int64_t>(bytes, INT32_MAX));
}

bool VXImageDXT::updateData()
{
    clearLastError();
    VXImageDataLock lock(this);
    if (!mData || mDataSize == 0)
    {
        recordLastError("VXImageDXT uninitialized");
        return false;
    }
    const bool dds = mDataSize >= 4 && readWord(mData, 0) == kMagic;
    if (mDataSize < kShortHeaderSize || (dds && mDataSize < kDDSHeaderSize))
    {
        VX_WARNS() << "VXImageDXT: not enough data" << VX_ENDL;
        return false;
    }

    int64_t code = FORMAT_UNKNOWN;
    int64_t highest = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t headerSize = 0;
    if (dds)
    {
        headerSize = kDDSHeaderSize;
        code = formatFromFourCC(readWord(mData, 84));
        highest = std::min<int64_t>(int64_t(readWord(mData, 28)) - 1, kMaxLevel);
        width = readWord(mData, 16);
        height = readWord(mData, 12);
    }
    else
    {
        headerSize = kShortHeaderSize;
        code = readWord(mData, 0);
        highest = std::min<int64_t>(int64_t(readWord(mData, 4)), kMaxLevel);
        width = readWord(mData, 8);
        height = readWord(mData, 12);
    }

    const FormatInfo* known = info(code);
    if (!known || known->components == 0 || known->bits == 0)
    {
        VX_WARNS() << "VXImageDXT::Unknown format: " << code << VX_ENDL;
        return false;
    }
    const EFileFormat format = EFileFormat(code);
    if (oldLevelOrder(format))
    {
        VX_WARNS() << "getMipOffset called with old (unsupported) format" << VX_ENDL;
        return false;
    }
    // Sides are stored in 16 bits; a header claiming more describes no image this program can hold.
    if (!dimensionsStorable(width, height, formatComponents(format)))
    {
        recordLastError("VXImageDXT dimensions out of range");
        return false;
    }

    mFileFormat = format;
    mHeaderSize = headerSize;
    setDimensions(uint16_t(width), uint16_t(height), int8_t(formatComponents(format)));
    const int32_t available = discardLevelForBytes(mDataSize);
    mDiscardLevel = int8_t(available < 0 ? -1 : std::min<int64_t>(available, highest));
    return true;
}

bool VXImageDXT::decode(VXImageRaw* rawImage, float)
{
    vx_assert(rawImage);
    if (blockCompressed(mFileFormat))
    {
        VX_WARNS() << "Attempt to decode compressed VXImageDXT to Raw (unsupported)" << VX_ENDL;
        return false;
    }
    VXImageDataSharedLock lock(this);
    VXImageDataLock rawLock(rawImage);

    const int32_t level = std::max<int32_t>(mDiscardLevel, 0);
    int32_t width = mWidth;
    int32_t height = mHeight;
    for (int32_t i = 0; i < level && width > 1 && height > 1; ++i)
    {
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }
    const int64_t offset = getMipOffset(level);
    const int64_t bytes = int64_t(width) * height * mComponents;
    if (!mData || mComponents <= 0 || offset + bytes > mDataSize)
    {
        recordLastError("VXImageDXT trying to decode an image with not enough data!");
        return false;
    }
    if (!rawImage->reshape(width, height, mComponents))
    {
        recordLastError("vxImageDXT failed to resize image!");
        return false;
    }
    std::memcpy(rawImage->getData(), mData + offset, size_t(bytes));
    return true;
}

bool VXImageDXT::encode(const VXImageRaw* rawImage, float encodeTime)
{
    return encodeDXT(rawImage, encodeTime);
}

bool VXImageDXT::encodeDXT(const VXImageRaw* rawImage, float)
{
    vx_assert(rawImage);
    if (rawImage->isBufferInvalid())
    {
        recordLastError("Invalid input, no buffer");
        return false;
    }
    EFileFormat format = FORMAT_UNKNOWN;
    switch (rawImage->getComponents())
    {
    case 1:
        format = FORMAT_A8;
        break;
    case 3:
        format = FORMAT_RGB8;
        break;
    case 4:
        format = FORMAT_RGBA8;
        break;
    default:
        VX_WARNS() << "VXImageDXT::encode: Unhandled channel number: " << int(rawImage->getComponents()) << VX_ENDL;
        return false;
    }

    VXImageDataLock lock(this);
    setDimensions(rawImage->getWidth(), rawImage->getHeight(), rawImage->getComponents());
    mHeaderSize = kDDSHeaderSize;
    mFileFormat = format;

    const int32_t levels = levelCount();
    int64_t total = kDDSHeaderSize;
    for (int32_t level = 0; level < levels; ++level)
    {
        total += levelSize(level);
    }
    if (total > INT32_MAX)
    {
        recordLastError("VXImageDXT image too large");
        return false;
    }
    uint8_t* data = allocateData(int32_t(total));
    if (!data)
    {
        return false;
    }
    std::memset(data, 0, size_t(total));
    writeWord(data, 0, kMagic);
    writeWord(data, 84, formatToFourCC(format));
    writeWord(data, 28, uint32_t(levels));
    writeWord(data, 16, mWidth);
    writeWord(data, 12, mHeight);

    const int32_t components = mComponents;
    int32_t width = mWidth;
    int32_t height = mHeight;
    const uint8_t* previous = nullptr;
    for (int32_t level = 0; level < levels; ++level)
    {
        uint8_t* target = data + getMipOffset(level);
        if (level == 0)
        {
            std::memcpy(target, rawImage->getData(), size_t(width) * height * components);
        }
        else
        {
            const int32_t nextWidth = std::max(width >> 1, 1);
            const int32_t nextHeight = std::max(height >> 1, 1);
            generateMip(previous, target, nextWidth, nextHeight, components);
            width = nextWidth;
            height = nextHeight;
        }
        previous = target;
    }
    mDiscardLevel = 0;
    return true;
}
