// JPEG 2000 codestreams, the texture format: size estimates per discard level, partial decodes and the
// interface of the codec engine that does the work.
#pragma once

#include "vximageformatted.h"
#include "vxmetricperformancetester.h"

#include <cstdint>
#include <string>

class VXImageJ2C;

// The codec engine behind a JPEG 2000 image; one object per image.
class VXImageJ2CImpl
{
public:
    virtual ~VXImageJ2CImpl() = default;
    // Parses the codestream header of the image's data: width, height, components and discard level.
    virtual bool readMetadata(VXImageJ2C& base) = 0;
    // True when done; a failure is reported by clearing the image's decoding flag (markDecodeFailed).
    virtual bool decodeImpl(VXImageJ2C& base, VXImageRaw& rawImage, float decodeTime, int32_t firstChannel,
                            int32_t maxChannelCount) = 0;
    virtual bool encodeImpl(VXImageJ2C& base, const VXImageRaw& rawImage, const char* comment, float encodeTime,
                            bool reversible) = 0;
    virtual bool prepareDecode(VXImageJ2C& base, VXImageRaw& rawImage, int32_t discardLevel,
                               const int32_t* region = nullptr) = 0;
    virtual bool prepareEncode(VXImageJ2C& base, const VXImageRaw& rawImage, int32_t blocksSize = -1,
                               int32_t precinctsSize = -1, int32_t levels = 0) = 0;
    virtual std::string engineInfo() const = 0;
};

class VXImageJ2C : public VXImageFormatted
{
public:
    // The engine is supplied by a library above this one at start-up; without one every decode fails.
    typedef VXImageJ2CImpl* (*ImplFactory)();
    static void setImplFactory(ImplFactory factory);

    VXImageJ2C();

    std::string preferredExtension() const override { return "j2c"; }
    int32_t maxHeaderSize() override { return 600; }
    int32_t calcDataSize(int32_t discardLevel) override;
    int32_t discardLevelForBytes(int32_t bytes) override;
    int8_t getRawDiscardLevel() override { return mRawDiscardLevel; }
    bool updateData() override;
    bool decode(VXImageRaw* rawImage, float decodeTime) override;
    bool decodeChannels(VXImageRaw* rawImage, float decodeTime, int firstChannel, int maxChannel) override;
    bool encode(const VXImageRaw* rawImage, float encodeTime) override;
    void clearLastError() override;
    void recordLastError(const std::string& message, const std::string& filename = std::string()) override;

    bool encodeWithComment(const VXImageRaw* rawImage, const char* comment, float encodeTime = 0.f);
    bool prepareEncode(const VXImageRaw* rawImage, int32_t blocksSize = -1, int32_t precinctsSize = -1,
                       int32_t levels = 0);
    static std::string engineInfo();

    // Called by the engine when a decode fails.
    void markDecodeFailed() { mDecoding = false; }

    // Reads a whole file and checks that it is a codestream whose header parses.
    bool loadFileAndCheck(const std::string& filename);
    // Takes over the malloc'd buffer and checks it the same way.
    bool checkData(uint8_t* data, int32_t size);

    void setReversible(bool reversible) { mReversible = reversible; }
    void setMaxBytes(int32_t maxBytes) { mMaxBytes = maxBytes; }
    int32_t getMaxBytes() const { return mMaxBytes; }
    void setRate(float rate) { mRate = rate; }
    const std::string& getLastError() const { return mLastError; }

    // Bytes of a codestream needed for a discard level of a width x height image at a compression rate.
    static int32_t estimateBytes(int32_t width, int32_t height, int32_t discardLevel, float rate);

protected:
    ~VXImageJ2C() override;

private:
    void publishLastError() const;

    int32_t mMaxBytes = 0;
    int32_t mDataSizes[6] = {0, 0, 0, 0, 0, 0};
    int32_t mDataSizesArea = 0;
    int8_t mRawDiscardLevel = -1;
    float mRate = 0.125f;
    bool mReversible = false;
    VXImageJ2CImpl* mImpl = nullptr;
    std::string mLastError;
};

// Throughput of the JPEG 2000 codec, written to the metrics log when it asks for "ImageCompressionTester".
class VXImageCompressionTester : public VXMetricPerformanceTesterBasic
{
public:
    VXImageCompressionTester();
    ~VXImageCompressionTester() override;

    void outputTestRecord(VXSD* sd) override;

    void updateDecompressionStats(float deltaTime);
    void updateDecompressionStats(int32_t bytesCompressed, int32_t bytesUncompressed);
    void updateCompressionStats(float deltaTime);
    void updateCompressionStats(int32_t bytesCompressed, int32_t bytesUncompressed);

private:
    uint32_t mTotalBytesInDecompression = 0;
    uint32_t mTotalBytesOutDecompression = 0;
    uint32_t mTotalBytesInCompression = 0;
    uint32_t mTotalBytesOutCompression = 0;
    uint32_t mRunBytesInDecompression = 0;
    uint32_t mRunBytesOutDecompression = 0;
    uint32_t mRunBytesInCompression = 0;
    float mTotalTimeDecompression = 0.f;
    float mTotalTimeCompression = 0.f;
};
