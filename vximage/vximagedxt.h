// Mip containers: one image with all its levels, smallest first, behind a DDS-style or short header; levels
// uncompressed or block-compressed (the latter are sized but not decoded here).
#pragma once

#include "vximageformatted.h"

#include <cstdint>

class VXImageDXT : public VXImageFormatted
{
public:
    enum EFileFormat
    {
        FORMAT_UNKNOWN = 0,
        FORMAT_I8 = 1,
        FORMAT_A8,
        FORMAT_RGB8,
        FORMAT_RGBA8,
        FORMAT_DXT1,
        FORMAT_DXT2,
        FORMAT_DXT3,
        FORMAT_DXT4,
        FORMAT_DXT5,
        FORMAT_DXR1,
        FORMAT_DXR2,
        FORMAT_DXR3,
        FORMAT_DXR4,
        FORMAT_DXR5,
        FORMAT_NOFILE = 0xff,
    };

    VXImageDXT();

    std::string preferredExtension() const override { return "dxt"; }
    int32_t maxHeaderSize() override { return 128; }
    int32_t calcDataSize(int32_t discardLevel) override;
    bool updateData() override;
    bool decode(VXImageRaw* rawImage, float decodeTime) override;
    bool encode(const VXImageRaw* rawImage, float encodeTime) override;

    bool encodeDXT(const VXImageRaw* rawImage, float encodeTime);
    // Offset of a level in the data; the level is clamped to the levels the image has.
    int32_t getMipOffset(int32_t discardLevel);

    EFileFormat getFileFormat() const { return mFileFormat; }
    int32_t getHeaderSize() const { return mHeaderSize; }

    static int32_t formatBits(EFileFormat format);
    static int32_t formatComponents(EFileFormat format);
    static EFileFormat formatFromFourCC(uint32_t fourcc);
    static uint32_t formatToFourCC(EFileFormat format);

protected:
    ~VXImageDXT() override;

private:
    // Bytes of one level, padded to a multiple of 4; 0 for a format without a bit count.
    int64_t levelSize(int32_t discardLevel) const;
    int32_t levelCount() const;

    EFileFormat mFileFormat = FORMAT_UNKNOWN;
    int32_t mHeaderSize = 0;
};
