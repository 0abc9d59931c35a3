// The JPEG 2000 engine over OpenJPEG: header reads, reduced-resolution decodes and encodes in memory.
#pragma once

#include "vximagej2c.h"

#include <string>

class VXImageJ2COJ : public VXImageJ2CImpl
{
public:
    // Makes this the engine of every JPEG 2000 image created from now on, and registers the JPEG 2000 codec
    // with the image library. Called once at start-up.
    static void registerCodec();

    bool readMetadata(VXImageJ2C& base) override;
    bool decodeImpl(VXImageJ2C& base, VXImageRaw& rawImage, float decodeTime, int32_t firstChannel,
                    int32_t maxChannelCount) override;
    bool encodeImpl(VXImageJ2C& base, const VXImageRaw& rawImage, const char* comment, float encodeTime,
                    bool reversible) override;
    bool prepareDecode(VXImageJ2C& base, VXImageRaw& rawImage, int32_t discardLevel,
                       const int32_t* region = nullptr) override;
    bool prepareEncode(VXImageJ2C& base, const VXImageRaw& rawImage, int32_t blocksSize = -1,
                       int32_t precinctsSize = -1, int32_t levels = 0) override;
    std::string engineInfo() const override;

    // The comment of a codestream's first COM segment within its first kilobyte, empty when there is none.
    static std::string findComment(const uint8_t* data, int32_t size);
};
