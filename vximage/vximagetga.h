// The Truevision TGA codec: uncompressed and run-length true-colour, grey and colour-mapped images.
#pragma once

#include "vximageformatted.h"

#include <memory>

class VXImageTGA : public VXImageFormatted
{
public:
    VXImageTGA();
    explicit VXImageTGA(const std::string& filename);

    std::string preferredExtension() const override { return "tga"; }
    bool updateData() override;
    // The time budget is ignored.
    bool decode(VXImageRaw* raw_image, float decodeTime) override;
    // Writes an uncompressed image: grey for 1 component, true colour otherwise.
    bool encode(const VXImageRaw* raw_image, float encodeTime) override;
    // Turns a one-channel run-length mask into an alpha map by a gradient threshold.
    bool decodeAndProcess(VXImageRaw* raw_image, float domain, float weight);
    // Reads a file whose extension is "tga" (in any case) and parses its header.
    bool loadFile(const std::string& filename);

    uint8_t getImageType() const { return mImageType; }

protected:
    ~VXImageTGA() override;

private:
    bool decodeTruecolor(VXImageRaw* raw_image, bool rle);
    bool decodeColorMapped(VXImageRaw* raw_image, bool rle);

    uint32_t mDataOffset = 0;
    uint8_t mIDLength = 0;
    uint8_t mColorMapType = 0;
    uint8_t mImageType = 0;
    uint8_t mColorMapIndexLo = 0;
    uint8_t mColorMapIndexHi = 0;
    uint8_t mColorMapLengthLo = 0;
    uint8_t mColorMapLengthHi = 0;
    uint8_t mColorMapDepth = 0;
    uint8_t mXOffsetLo = 0;
    uint8_t mXOffsetHi = 0;
    uint8_t mYOffsetLo = 0;
    uint8_t mYOffsetHi = 0;
    uint8_t mWidthLo = 0;
    uint8_t mWidthHi = 0;
    uint8_t mHeightLo = 0;
    uint8_t mHeightHi = 0;
    uint8_t mPixelSize = 0;
    uint8_t mAttributeBits = 0;
    uint8_t mOriginRightBit = 0;
    uint8_t mOriginTopBit = 0;
    uint8_t mInterleave = 0;

    std::unique_ptr<uint8_t[]> mColorMap;
    int32_t mColorMapStart = 0;
    int32_t mColorMapLength = 0;
    int32_t mColorMapBytesPerEntry = 0;
    bool mIs15Bit = false;
};
