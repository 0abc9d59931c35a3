// Width and height of BMP, TGA, PNG and JPEG files read from their headers alone.
#pragma once

#include "vxapr.h"

#include <cstdint>
#include <string>

// One object per probe; destroying it closes the file.
class VXImageDimensionsInfo
{
public:
    VXImageDimensionsInfo();
    ~VXImageDimensionsInfo();
    VXImageDimensionsInfo(const VXImageDimensionsInfo&) = delete;
    VXImageDimensionsInfo& operator=(const VXImageDimensionsInfo&) = delete;

    // Opens the file and reads the header of the codec's format (BMP, TGA, JPEG or PNG; other codes give false).
    bool openAndProbe(const std::string& filename, int8_t codec);

    int32_t getWidth() const { return mWidth; }
    // Negative for a BMP stored top row first.
    int32_t getHeight() const { return mHeight; }
    const std::string& getLastError() const { return mLastError; }
    // Key of the user message: "texture_load_format_error", "texture_load_empty_file" or empty.
    const std::string& getWarning() const { return mWarning; }

    bool getImageDimensionsBmp();
    bool getImageDimensionsTga();
    bool getImageDimensionsPng();
    bool getImageDimensionsJpeg();

private:
    void clean();
    void setLastError(const std::string& message, const std::string& filename);
    // Reads the first count bytes and goes back to the start of the file; false (with a warning) when fewer exist.
    bool readHeader(uint8_t* buffer, int32_t count);

    VXAPRFile mInfile;
    std::string mSrcFilename;
    std::string mLastError;
    std::string mWarning;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};
