// The PNG codec of compressed images.
#pragma once

#include "vximageformatted.h"

class VXImagePNG : public VXImageFormatted
{
public:
    VXImagePNG();

    std::string preferredExtension() const override { return "png"; }
    bool updateData() override;
    // The time budget is ignored: every call runs to completion.
    bool decode(VXImageRaw* raw_image, float decodeTime) override;
    bool encode(const VXImageRaw* raw_image, float encodeTime) override;

protected:
    ~VXImagePNG() override;
};
