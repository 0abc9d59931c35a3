// PNG reading and writing on libpng with in-memory streams; libpng failures become exceptions with its text.
#include "vxpngwrapper.h"

#include "vxerror.h"
#include "vxexception.h"
#include "vximage.h"

#include <png.h>

#include <cstring>
#include <new>

namespace
{
// libpng's failures, carried out of its code as an exception.
class PngError : public VXContinueError
{
public:
    explicit PngError(const char* msg) : VXContinueError(msg) {}
};

struct PngDataInfo
{
    uint8_t* mData;
    uint32_t mOffset;
    uint32_t mDataSize;
};

// Gamma of the files that do not say theirs (1 / 2.2).
constexpr double DEFAULT_FILE_GAMMA = 0.45454545454545453;
constexpr double SCREEN_GAMMA = 2.2;
constexpr png_alloc_size_t MAX_CHUNK_BYTES = 8 * 1024 * 1024;

void readDataCallback(png_structp png, png_bytep dest, png_size_t length)
{
    PngDataInfo* info = static_cast<PngDataInfo*>(png_get_io_ptr(png));
    if (uint64_t(info->mOffset) + length > info->mDataSize)
    {
        png_error(png, "Data read error. Requested data size exceeds available data size.");
    }
    memcpy(dest, info->mData + info->mOffset, length);
    info->mOffset += uint32_t(length);
}

void writeDataCallback(png_structp png, png_bytep src, png_size_t length)
{
    PngDataInfo* info = static_cast<PngDataInfo*>(png_get_io_ptr(png));
    if (uint64_t(info->mOffset) + length > info->mDataSize)
    {
        png_error(png, "Data write error. Requested data size exceeds available data size.");
    }
    memcpy(info->mData + info->mOffset, src, length);
    info->mOffset += uint32_t(length);
}

void flushDataCallback(png_structp) {}

// libpng's own warnings (unknown chunks, odd gamma values) say nothing the program acts on.
void warningCallback(png_structp, png_const_charp msg)
{
    VX_DEBUGS("PNG") << "libpng warning: " << msg << VX_ENDL;
}
} // namespace

VXPngWrapper::VXPngWrapper() = default;

VXPngWrapper::~VXPngWrapper()
{
    releaseResources();
}

void VXPngWrapper::errorHandler(png_struct_def* png, const char* msg)
{
    vx_throw_with_trace(PngError(msg), BOOST_CURRENT_LOCATION);
}

bool VXPngWrapper::isValidPng(const uint8_t* src)
{
    if (png_sig_cmp(src, 0, 8) != 0)
    {
        mErrorMessage = "Invalid or corrupt PNG file";
        return false;
    }
    return true;
}

bool VXPngWrapper::readPng(const uint8_t* src, uint32_t dataSize, VXImageRaw* rawImage, ImageInfo* infop)
{
    try
    {
        mReadPngPtr =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &VXPngWrapper::errorHandler, &warningCallback);
        if (!mReadPngPtr)
        {
            throw PngError("Problem creating png read structure");
        }
        mReadInfoPtr = png_create_info_struct(mReadPngPtr);
        if (!mReadInfoPtr)
        {
            throw PngError("Problem creating png read structure");
        }
        // Sides are stored as 16-bit values: anything wider is refused by libpng before any allocation.
        png_set_user_limits(mReadPngPtr, VX_IMAGE_MAX_STORED_SIDE, VX_IMAGE_MAX_STORED_SIDE);
        // Only the gamma and transparency chunks matter to the image; the others (text, profiles, palettes of
        // suggestions...) are skipped unread, so that a length they merely claim is never allocated.
        png_set_keep_unknown_chunks(mReadPngPtr, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        static const png_byte KEPT_CHUNKS[] = {'g', 'A', 'M', 'A', '\0'};
        png_set_keep_unknown_chunks(mReadPngPtr, PNG_HANDLE_CHUNK_AS_DEFAULT, KEPT_CHUNKS, 1);
        png_set_chunk_malloc_max(mReadPngPtr, MAX_CHUNK_BYTES);

        PngDataInfo dataPtr{const_cast<uint8_t*>(src), 0, dataSize};
        png_set_read_fn(mReadPngPtr, &dataPtr, &readDataCallback);
        png_set_sig_bytes(mReadPngPtr, 0);
        png_read_info(mReadPngPtr, mReadInfoPtr);

        png_uint_32 width = 0;
        png_uint_32 height = 0;
        int bitDepth = 0;
        int colorType = 0;
        png_get_IHDR(mReadPngPtr, mReadInfoPtr, &width, &height, &bitDepth, &colorType, &mInterlaceType,
                     &mCompressionType, &mFilterMethod);
        mWidth = width;
        mHeight = height;
        mBitDepth = bitDepth;
        mColorType = colorType;

        if (mColorType == PNG_COLOR_TYPE_PALETTE)
        {
            png_set_palette_to_rgb(mReadPngPtr);
        }
        if (mColorType == PNG_COLOR_TYPE_GRAY && mBitDepth < 8)
        {
            png_set_expand_gray_1_2_4_to_8(mReadPngPtr);
        }
        if (mColorType == PNG_COLOR_TYPE_GRAY || mColorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        {
            png_set_gray_to_rgb(mReadPngPtr);
        }
        if (png_get_valid(mReadPngPtr, mReadInfoPtr, PNG_INFO_tRNS))
        {
            png_set_tRNS_to_alpha(mReadPngPtr);
        }
        if (mBitDepth < 8)
        {
            png_set_packing(mReadPngPtr);
        }
        else if (mBitDepth == 16)
        {
            png_set_strip_16(mReadPngPtr);
        }
        if (!png_get_gAMA(mReadPngPtr, mReadInfoPtr, &mGamma))
        {
            mGamma = DEFAULT_FILE_GAMMA;
        }
        png_set_gamma(mReadPngPtr, SCREEN_GAMMA, mGamma);
        png_set_interlace_handling(mReadPngPtr);

        png_read_update_info(mReadPngPtr, mReadInfoPtr);
        png_get_IHDR(mReadPngPtr, mReadInfoPtr, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
        mWidth = width;
        mHeight = height;
        mBitDepth = bitDepth;
        mColorType = colorType;
        mChannels = png_get_channels(mReadPngPtr, mReadInfoPtr);

        if (rawImage)
        {
            VXImageDataLock lock(rawImage);
            if (!rawImage->reshape(int32_t(mWidth), int32_t(mHeight), mChannels))
            {
                throw PngError("Failed to resize image");
            }
            uint8_t* base = rawImage->getData();
            const size_t rowBytes = size_t(mWidth) * mChannels;
            mRowPointers.resize(mHeight);
            for (uint32_t i = 0; i < mHeight; ++i)
            {
                mRowPointers[i] = base + rowBytes * (mHeight - 1 - i);
            }
            png_read_image(mReadPngPtr, mRowPointers.data());
            png_read_end(mReadPngPtr, nullptr);
        }

        if (infop)
        {
            infop->mWidth = uint16_t(mWidth);
            infop->mHeight = uint16_t(mHeight);
            infop->mComponents = int8_t(mChannels);
        }
        mFinalSize = dataPtr.mOffset;
    }
    catch (const PngError& e)
    {
        mErrorMessage = e.what();
        releaseResources();
        return false;
    }
    catch (const std::bad_alloc&)
    {
        mErrorMessage = "VXPngWrapper";
        releaseResources();
        return false;
    }
    catch (...)
    {
        mErrorMessage = "VXPngWrapper";
        VX_LOG_UNHANDLED_EXCEPTION("");
        releaseResources();
        return false;
    }
    releaseResources();
    return true;
}

bool VXPngWrapper::writePng(const VXImageRaw* rawImage, uint8_t* dest, uint32_t destSize)
{
    try
    {
        const int8_t components = rawImage->getComponents();
        switch (components)
        {
        case 1:
            mColorType = PNG_COLOR_TYPE_GRAY;
            break;
        case 2:
            mColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
            break;
        case 3:
            mColorType = PNG_COLOR_TYPE_RGB;
            break;
        case 4:
            mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
            break;
        default:
            mColorType = -1;
            throw PngError("Unsupported image: unexpected number of channels");
        }

        mWritePngPtr =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &VXPngWrapper::errorHandler, &warningCallback);
        if (!mWritePngPtr)
        {
            throw PngError("Problem creating png write structure");
        }
        mWriteInfoPtr = png_create_info_struct(mWritePngPtr);
        if (!mWriteInfoPtr)
        {
            throw PngError("Problem creating png write structure");
        }

        PngDataInfo dataPtr{dest, 0, destSize};
        png_set_write_fn(mWritePngPtr, &dataPtr, &writeDataCallback, &flushDataCallback);

        mWidth = rawImage->getWidth();
        mHeight = rawImage->getHeight();
        mBitDepth = 8;
        mInterlaceType = PNG_INTERLACE_NONE;
        mCompressionType = PNG_COMPRESSION_TYPE_DEFAULT;
        mFilterMethod = PNG_FILTER_TYPE_DEFAULT;
        png_set_IHDR(mWritePngPtr, mWriteInfoPtr, mWidth, mHeight, mBitDepth, mColorType, mInterlaceType,
                     mCompressionType, mFilterMethod);

        const uint8_t* base = rawImage->getData();
        const size_t rowBytes = size_t(mWidth) * components;
        png_write_info(mWritePngPtr, mWriteInfoPtr);
        for (uint32_t i = 0; i < mHeight; ++i)
        {
            png_write_row(mWritePngPtr, const_cast<png_bytep>(base + rowBytes * (mHeight - 1 - i)));
        }
        png_write_end(mWritePngPtr, mWriteInfoPtr);
        mFinalSize = dataPtr.mOffset;
    }
    catch (const PngError& e)
    {
        mErrorMessage = e.what();
        releaseResources();
        return false;
    }
    releaseResources();
    return true;
}

void VXPngWrapper::releaseResources()
{
    if (mReadPngPtr || mReadInfoPtr)
    {
        png_destroy_read_struct(&mReadPngPtr, &mReadInfoPtr, nullptr);
        mReadPngPtr = nullptr;
        mReadInfoPtr = nullptr;
    }
    if (mWritePngPtr || mWriteInfoPtr)
    {
        png_destroy_write_struct(&mWritePngPtr, &mWriteInfoPtr);
        mWritePngPtr = nullptr;
        mWriteInfoPtr = nullptr;
    }
    mRowPointers.clear();
}
