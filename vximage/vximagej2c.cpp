// JPEG 2000 codestreams: size estimates, decodes through the codec engine, encodes and upload checks.
#include "vximagej2c.h"

#include "vxerror.h"
#include "vxtimer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
std::atomic<VXImageJ2C::ImplFactory> sImplFactory{nullptr};

const char* const kTesterName = "ImageCompressionTester";

VXImageCompressionTester* compressionTester()
{
    return static_cast<VXImageCompressionTester*>(VXMetricPerformanceTesterBasic::getTester(kTesterName));
}

int64_t roundHalfAway(double value)
{
    return static_cast<int64_t>(std::llround(value));
}
} // namespace

void VXImageJ2C::setImplFactory(ImplFactory factory)
{
    sImplFactory.store(factory);
}

VXImageJ2C::VXImageJ2C() : VXImageFormatted(IMAGE_CODEC_J2C)
{
    if (ImplFactory factory = sImplFactory.load())
    {
        mImpl = factory();
    }
    if (VXMetricPerformanceTesterBasic::isMetricLogRequested(kTesterName) && !compressionTester())
    {
        auto* tester = new VXImageCompressionTester();
        if (!tester->isValid())
        {
            delete tester;
        }
    }
}

VXImageJ2C::~VXImageJ2C()
{
    delete mImpl;
}

int32_t VXImageJ2C::estimateBytes(int32_t width, int32_t height, int32_t discardLevel, float rate)
{
    const double r = rate;
    int64_t bits = roundHalfAway(r * 131072.0);
    if (width > 0 && height > 0)
    {
        const int32_t layersWanted = std::max(5 - discardLevel, 0);
        const int64_t area = int64_t(width) * int64_t(height);
        int64_t blockArea = 4096; // one 64 x 64 code block
        int32_t layer = 1;
        while (area > blockArea && layer < 12)
        {
            if (layer <= layersWanted)
            {
                bits += roundHalfAway(double(blockArea) * 32.0 * r);
            }
            ++layer;
            blockArea *= 4;
        }
        const double blocksAcross = double(std::max(width, height)) / 64.0;
        int32_t levels = blocksAcross > 0.0 ? int32_t(std::floor(std::log2(blocksAcross))) + 1 : 1;
        levels = std::max(levels, 1);
        while (layer < std::min(levels, 12))
        {
            if (layer <= layersWanted)
            {
                bits += roundHalfAway(double(blockArea) * 32.0 * r);
            }
            ++layer;
            blockArea *= 4;
        }
    }
    const int64_t bytes = bits / 8 + 600;
    return int32_t(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}

int32_t VXImageJ2C::calcDataSize(int32_t discardLevel)
{
    discardLevel = std::clamp(discardLevel, 0, 5);
    const int32_t area = int32_t(mWidth) * int32_t(mHeight);
    if (area != mDataSizesArea || mDataSizes[0] == 0)
    {
        for (int32_t level = 5; level >= 0; --level)
        {
            mDataSizes[level] = estimateBytes(mWidth, mHeight, level, mRate);
        }
        mDataSizesArea = area;
    }
    return mDataSizes[discardLevel];
}

int32_t VXImageJ2C::discardLevelForBytes(int32_t bytes)
{
    if (bytes == 0)
    {
        return 5;
    }
    const int64_t percent = minimalReverseByteRangePercent();
    for (int32_t level = 0; level < 5; ++level)
    {
        if (int64_t(bytes) >= int64_t(calcDataSize(level)) * percent / 100)
        {
            return level;
        }
    }
    return 5;
}

bool VXImageJ2C::updateData()
{
    clearLastError();
    bool ok = false;
    {
        VXImageDataLock lock(this);
        if (mData && mDataSize >= 16)
        {
            if (!mImpl)
            {
                recordLastError("No JPEG 2000 codec");
            }
            else
            {
                ok = mImpl->readMetadata(*this);
                if (ok)
                {
                    mDiscardLevel = int8_t(discardLevelForBytes(mDataSize));
                }
            }
        }
        else
        {
            recordLastError("VXImageJ2C uninitialized");
        }
    }
    publishLastError();
    return ok;
}

bool VXImageJ2C::decode(VXImageRaw* rawImage, float decodeTime)
{
    return decodeChannels(rawImage, decodeTime, 0, 4);
}

bool VXImageJ2C::decodeChannels(VXImageRaw* rawImage, float decodeTime, int firstChannel, int maxChannel)
{
    VXTimer timer;
    clearLastError();
    bool result = true;
    {
        VXImageDataLock lock(this);
        mDecoding = true;
        if (mData && mDataSize >= 16 && rawImage)
        {
            mRawDiscardLevel = int8_t(mMaxBytes ? discardLevelForBytes(mMaxBytes) : mDiscardLevel);
            if (!mImpl)
            {
                recordLastError("No JPEG 2000 codec");
                markDecodeFailed();
            }
            else
            {
                result = mImpl->decodeImpl(*this, *rawImage, decodeTime, firstChannel, maxChannel);
            }
        }
        else
        {
            recordLastError("VXImageJ2C uninitialized");
        }
    }

    if (result)
    {
        if (mDecoding)
        {
            mDecoding = false;
        }
        else
        {
            // The engine gave up on this codestream.
            if (rawImage)
            {
                rawImage->deleteData();
            }
            result = false;
        }
    }
    else
    {
        if (mDecoding)
        {
            VX_WARNS() << "decodeImpl failed but mDecoding is true" << VX_ENDL;
        }
        mDecoding = false;
    }

    publishLastError();
    if (VXImageCompressionTester* tester = compressionTester())
    {
        tester->updateDecompressionStats(timer.getElapsedSeconds());
        if (result && rawImage)
        {
            tester->updateDecompressionStats(getDataSize(), rawImage->getDataSize());
        }
    }
    return result;
}

bool VXImageJ2C::encode(const VXImageRaw* rawImage, float encodeTime)
{
    return encodeWithComment(rawImage, nullptr, encodeTime);
}

bool VXImageJ2C::encodeWithComment(const VXImageRaw* rawImage, const char* comment, float encodeTime)
{
    VXTimer timer;
    clearLastError();
    bool result = false;
    if (!rawImage)
    {
        recordLastError("Invalid input, no buffer");
    }
    else if (!mImpl)
    {
        recordLastError("No JPEG 2000 codec");
    }
    else
    {
        result = mImpl->encodeImpl(*this, *rawImage, comment, encodeTime, mReversible);
    }
    publishLastError();
    if (VXImageCompressionTester* tester = compressionTester())
    {
        tester->updateCompressionStats(timer.getElapsedSeconds());
        if (result)
        {
            tester->updateCompressionStats(getDataSize(), rawImage->getDataSize());
        }
    }
    return result;
}

bool VXImageJ2C::prepareEncode(const VXImageRaw* rawImage, int32_t blocksSize, int32_t precinctsSize, int32_t levels)
{
    return mImpl && rawImage && mImpl->prepareEncode(*this, *rawImage, blocksSize, precinctsSize, levels);
}

std::string VXImageJ2C::engineInfo()
{
    ImplFactory factory = sImplFactory.load();
    if (!factory)
    {
        return "none";
    }
    VXImageJ2CImpl* impl = factory();
    std::string info = impl ? impl->engineInfo() : std::string("none");
    delete impl;
    return info;
}

void VXImageJ2C::clearLastError()
{
    mLastError.clear();
}

void VXImageJ2C::recordLastError(const std::string& message, const std::string& filename)
{
    mLastError = message;
    if (!filename.empty())
    {
        mLastError += " FILE: ";
        mLastError += filename;
    }
}

void VXImageJ2C::publishLastError() const
{
    if (!mLastError.empty())
    {
        setThreadLastError(mLastError);
    }
}

bool VXImageJ2C::loadFileAndCheck(const std::string& filename)
{
    clearLastError();
    std::ifstream in(filename, std::ios::binary);
    if (!in)
    {
        recordLastError("Unable to open file for reading", filename);
        publishLastError();
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size <= 0)
    {
        recordLastError("File is empty", filename);
        publishLastError();
        return false;
    }
    if (size > VX_IMAGE_MAX_ALLOCATION)
    {
        // Uploads are checked whole; a file beyond what an image may hold is not one.
        recordLastError("Out of memory", filename);
        publishLastError();
        return false;
    }
    auto* data = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!data)
    {
        recordLastError("Out of memory", filename);
        publishLastError();
        return false;
    }
    in.read(reinterpret_cast<char*>(data), size);
    if (!in || in.gcount() != size)
    {
        std::free(data);
        recordLastError("Unable to read entire file");
        publishLastError();
        return false;
    }
    return checkData(data, int32_t(size));
}

bool VXImageJ2C::checkData(uint8_t* data, int32_t size)
{
    clearLastError();
    bool ok = false;
    {
        VXImageDataLock lock(this);
        takeData(data, size);
        if (updateData() && mData)
        {
            ok = mImpl && mImpl->readMetadata(*this);
        }
        else if (!mData)
        {
            recordLastError("VXImageJ2C uninitialized");
        }
    }
    publishLastError();
    return ok;
}

// ---------------------------------------------------------------------------------------------------------------

VXImageCompressionTester::VXImageCompressionTester() : VXMetricPerformanceTesterBasic(kTesterName)
{
    addMetric("Time Decompression (s)");
    addMetric("Volume In Decompression (kB)");
    addMetric("Volume Out Decompression (kB)");
    addMetric("Decompression Ratio (x:1)");
    addMetric("Perf Decompression (kB/s)");
    addMetric("Time Compression (s)");
    addMetric("Volume In Compression (kB)");
    addMetric("Volume Out Compression (kB)");
    addMetric("Compression Ratio (x:1)");
    addMetric("Perf Compression (kB/s)");
}

VXImageCompressionTester::~VXImageCompressionTester()
{
    outputTestResults();
}

namespace
{
float safeRatio(float numerator, float divisor)
{
    return (divisor > -0.00001f && divisor < 0.00001f) ? 0.f : numerator / divisor;
}
} // namespace

void VXImageCompressionTester::outputTestRecord(VXSD* sd)
{
    const std::string label = getCurrentLabelName();
    const float decompIn = float(mTotalBytesInDecompression) / 1000.f;
    const float decompOut = float(mTotalBytesOutDecompression) / 1000.f;
    const float compIn = float(mTotalBytesInCompression) / 1000.f;
    const float compOut = float(mTotalBytesOutCompression) / 1000.f;
    VXSD& record = (*sd)[label];
    record["Time Decompression (s)"] = double(mTotalTimeDecompression);
    record["Volume In Decompression (kB)"] = double(decompIn);
    record["Volume Out Decompression (kB)"] = double(decompOut);
    record["Decompression Ratio (x:1)"] = double(safeRatio(decompOut, decompIn));
    record["Perf Decompression (kB/s)"] = double(safeRatio(decompIn, mTotalTimeDecompression));
    record["Time Compression (s)"] = double(mTotalTimeCompression);
    record["Volume In Compression (kB)"] = double(compIn);
    record["Volume Out Compression (kB)"] = double(compOut);
    record["Compression Ratio (x:1)"] = double(safeRatio(compIn, compOut));
    record["Perf Compression (kB/s)"] = double(safeRatio(compIn, mTotalTimeCompression));
}

void VXImageCompressionTester::updateDecompressionStats(float deltaTime)
{
    mTotalTimeDecompression += deltaTime;
}

void VXImageCompressionTester::updateDecompressionStats(int32_t bytesCompressed, int32_t bytesUncompressed)
{
    mTotalBytesInDecompression += uint32_t(bytesCompressed);
    mRunBytesInDecompression += uint32_t(bytesCompressed);
    mTotalBytesOutDecompression += uint32_t(bytesUncompressed);
    mRunBytesOutDecompression += uint32_t(bytesUncompressed);
    if (mRunBytesOutDecompression > 10000000)
    {
        outputTestResults();
        mRunBytesInDecompression = 0;
        mRunBytesOutDecompression = 0;
    }
}

void VXImageCompressionTester::updateCompressionStats(float deltaTime)
{
    mTotalTimeCompression += deltaTime;
}

void VXImageCompressionTester::updateCompressionStats(int32_t bytesCompressed, int32_t bytesUncompressed)
{
    mTotalBytesInCompression += uint32_t(bytesUncompressed);
    mRunBytesInCompression += uint32_t(bytesUncompressed);
    mTotalBytesOutCompression += uint32_t(bytesCompressed);
    if (mRunBytesInCompression > 1000000)
    {
        outputTestResults();
        mRunBytesInCompression = 0;
    }
}
