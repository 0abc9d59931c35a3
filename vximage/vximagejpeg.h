// The JPEG codec of compressed images, on libjpeg-turbo with memory sources and destinations.
#pragma once

#include "vximageformatted.h"

struct jpeg_compress_struct;
struct jpeg_common_struct;

class VXImageJPEG : public VXImageFormatted
{
public:
    // Quality 0 to 100 of the images this object encodes.
    explicit VXImageJPEG(int quality = 75);

    std::string preferredExtension() const override { return "jpg"; }
    // Reads the header; components are always reported as 3.
    bool updateData() override;
    // Always true ("done"): failures are told only through the last-error text. The time budget is ignored.
    bool decode(VXImageRaw* raw_image, float decodeTime) override;
    // Encodes 1- or 3-component images. An output buffer that cannot grow raises VXContinueError.
    bool encode(const VXImageRaw* raw_image, float encodeTime) override;

    int getEncodeQuality() const { return mEncodeQuality; }
    int32_t getOutputBufferSize() const { return mOutputBufferSize; }

    // Routines given to the library (their context comes through the library object).
    static void errorOutputMessage(jpeg_common_struct* cinfo);
    static void encodeStartDestination(jpeg_compress_struct* cinfo);
    static int encodeEmptyOutputBuffer(jpeg_compress_struct* cinfo);
    static void encodeTermDestination(jpeg_compress_struct* cinfo);

protected:
    ~VXImageJPEG() override;

private:
    void freeOutputBuffer();

    uint8_t* mOutputBuffer = nullptr;
    int32_t mOutputBufferSize = 0;
    int32_t mEncodeQuality;
};
