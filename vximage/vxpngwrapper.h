// Reads PNG data from memory into raw images and writes raw images as PNG into memory, over libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VXImageRaw;
struct png_struct_def;
struct png_info_def;

// Lives for one read or one write: every call creates and destroys its own libpng handles.
class VXPngWrapper
{
public:
    struct ImageInfo
    {
        uint16_t mWidth = 0;
        uint16_t mHeight = 0;
        int8_t mComponents = 0;
    };

    VXPngWrapper();
    virtual ~VXPngWrapper();
    VXPngWrapper(const VXPngWrapper&) = delete;
    VXPngWrapper& operator=(const VXPngWrapper&) = delete;

    // Tests the 8-byte signature; the caller guarantees 8 readable bytes.
    bool isValidPng(const uint8_t* src);
    // Reads the header (and the pixels when a raw image is given, bottom row first). Either output may be null.
    bool readPng(const uint8_t* src, uint32_t dataSize, VXImageRaw* rawImage, ImageInfo* infop);
    // Writes the raw image as an 8-bit PNG into the destination; fails when the result does not fit.
    bool writePng(const VXImageRaw* rawImage, uint8_t* dest, uint32_t destSize);

    uint32_t getFinalSize() const { return mFinalSize; }
    const std::string& getErrorMessage() const { return mErrorMessage; }

    // libpng's error routine: never returns, raises the failure as an exception with the message.
    static void errorHandler(png_struct_def* png, const char* msg);

private:
    void releaseResources();

    png_struct_def* mReadPngPtr = nullptr;
    png_info_def* mReadInfoPtr = nullptr;
    png_struct_def* mWritePngPtr = nullptr;
    png_info_def* mWriteInfoPtr = nullptr;
    std::vector<uint8_t*> mRowPointers;

    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    int32_t mBitDepth = 0;
    int32_t mColorType = 0;
    int32_t mChannels = 0;
    int32_t mInterlaceType = 0;
    int32_t mCompressionType = 0;
    int32_t mFilterMethod = 0;
    uint32_t mFinalSize = 0;
    double mGamma = 0.0;
    std::string mErrorMessage;
};
