// PNG codec: header parsing, decoding into raw images and encoding from them through VXPngWrapper.
#include "vximagepng.h"

#include "vxerror.h"
#include "vxexception.h"
#include "vxpngwrapper.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int32_t PNG_SIGNATURE_SIZE = 8;
// Room for the chunks around the pixels when a PNG comes out larger than the raw image.
constexpr uint64_t ENCODE_SLACK = 8192;
} // namespace

VXImagePNG::VXImagePNG() : VXImageFormatted(IMAGE_CODEC_PNG) {}

VXImagePNG::~VXImagePNG() = default;

bool VXImagePNG::updateData()
{
    clearLastError();
    VXImageDataLock lock(this);
    try
    {
        if (!mData || mDataSize == 0)
        {
            recordLastError("Uninitialized instance of VXImagePNG");
            return false;
        }
        VXPngWrapper pngWrapper;
        if (mDataSize < PNG_SIGNATURE_SIZE || !pngWrapper.isValidPng(mData))
        {
            recordLastError("VXImagePNG data does not have a valid PNG header!");
            return false;
        }
        VXPngWrapper::ImageInfo info;
        if (!pngWrapper.readPng(mData, uint32_t(mDataSize), nullptr, &info))
        {
            recordLastError(pngWrapper.getErrorMessage());
            return false;
        }
        setDimensions(info.mWidth, info.mHeight, info.mComponents);
        return true;
    }
    catch (const VXContinueError& e)
    {
        recordLastError(e.what());
        VX_LOG_UNHANDLED_EXCEPTION("");
    }
    catch (...)
    {
        recordLastError("VXImagePNG");
        VX_LOG_UNHANDLED_EXCEPTION("");
    }
    return false;
}

bool VXImagePNG::decode(VXImageRaw* raw_image, float decodeTime)
{
    vx_assert(raw_image);
    clearLastError();
    VXImageDataSharedLock lock(this);
    VXImageDataLock rawLock(raw_image);

    if (!mData || mDataSize == 0)
    {
        recordLastError("VXImagePNG trying to decode an image with no data!");
        return false;
    }
    VXPngWrapper pngWrapper;
    if (mDataSize < PNG_SIGNATURE_SIZE || !pngWrapper.isValidPng(mData))
    {
        recordLastError("VXImagePNG data does not have a valid PNG header!");
        return false;
    }
    if (!pngWrapper.readPng(mData, uint32_t(mDataSize), raw_image, nullptr))
    {
        recordLastError(pngWrapper.getErrorMessage());
        return false;
    }
    return true;
}

bool VXImagePNG::encode(const VXImageRaw* raw_image, float encodeTime)
{
    vx_assert(raw_image);
    clearLastError();
    VXImageDataSharedLock rawLock(raw_image);
    VXImageDataLock lock(this);

    setDimensions(raw_image->getWidth(), raw_image->getHeight(), raw_image->getComponents());
    // The writer reads every row the dimensions promise: a raw image without them is refused here.
    const uint64_t rawBytes = uint64_t(raw_image->getWidth()) * raw_image->getHeight() * raw_image->getComponents();
    if (raw_image->hasInvalidBuffer() || rawBytes > uint64_t(raw_image->getDataSize()))
    {
        recordLastError("Invalid input, no buffer");
        return false;
    }
    const uint64_t scratchSize = rawBytes + ENCODE_SLACK;
    uint8_t* scratch = scratchSize <= UINT32_MAX ? static_cast<uint8_t*>(malloc(size_t(scratchSize))) : nullptr;
    if (!scratch)
    {
        recordLastError("VXImagePNG::out of memory");
        return false;
    }
    VXPngWrapper pngWrapper;
    if (!pngWrapper.writePng(raw_image, scratch, uint32_t(scratchSize)))
    {
        recordLastError(pngWrapper.getErrorMessage());
        free(scratch);
        return false;
    }
    const uint32_t finalSize = pngWrapper.getFinalSize();
    if (uint8_t* data = allocateData(int32_t(finalSize)))
    {
        memcpy(data, scratch, finalSize);
    }
    else
    {
        VX_WARNS() << "allocateData() failed." << VX_ENDL;
    }
    free(scratch);
    return mData != nullptr && !mBadBufferAllocation;
}
