// The Windows bitmap codec: uncompressed 8-bit palette, 24-bit and 32-bit images.
#pragma once

#include "vximageformatted.h"

#include <memory>

class VXImageBMP : public VXImageFormatted
{
public:
    VXImageBMP();

    std::string preferredExtension() const override { return "bmp"; }
    bool updateData() override;
    // The time budget is ignored.
    bool decode(VXImageRaw* raw_image, float decodeTime) override;
    // Writes an 8-bit grey bitmap for 1 or 2 components, a 24-bit one otherwise; alpha is dropped.
    bool encode(const VXImageRaw* raw_image, float encodeTime) override;

protected:
    ~VXImageBMP() override;

private:
    int32_t mColorPaletteColors = 0;
    std::unique_ptr<uint8_t[]> mColorPalette;
    int32_t mBitmapOffset = 0;
    int32_t mBitsPerPixel = 0;
    uint32_t mBitfieldMask[4] = {0, 0, 0, 0};
    bool mOriginAtTop = false;
};
