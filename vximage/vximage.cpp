// Image buffers: allocation within limits, the fixed-point resampler, copies, flips, mips and alpha tests.
#include "vximage.h"

#include "vxerror.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::atomic<int32_t> sBadAllocationCount{0};
std::atomic<int32_t> sRawImageCount{0};
thread_local bool tFailNextAllocation = false;

// Below this size the user is told about the shortage: a refusal of a small buffer means the process is truly
// out of memory, not that one image was absurd.
constexpr int32_t OOM_USER_WARNING_LIMIT = 4 * 1024 * 1024;

const char* bufferState(const VXImageRaw* image)
{
    if (!image)
    {
        return "Null pointer";
    }
    return image->hasInvalidBuffer() ? "Invalid buffer" : "OK";
}
} // namespace

//----------------------------------------------------------------------------
// VXImageBase

VXImageBase::VXImageBase() = default;

VXImageBase::~VXImageBase()
{
    free(mData);
    mData = nullptr;
}

void VXImageBase::deleteData()
{
    free(mData);
    mData = nullptr;
    mDataSize = 0;
}

uint8_t* VXImageBase::allocateData(int32_t size)
{
    mBadBufferAllocation = false;
    bool refused = false;
    if (size < 0)
    {
        const int64_t product = int64_t(mWidth) * int64_t(mHeight) * int64_t(mComponents);
        if (product < 1)
        {
            VX_WARNS() << "VXImageBase::allocateData called with bad dimensions: " << mWidth << "x" << mHeight << "x"
                       << int(mComponents) << VX_ENDL;
            refused = true;
        }
        else if (product > INT32_MAX)
        {
            // Cannot be held in the size field at all.
            VX_WARNS() << "VXImageBase::allocateData: bad size: " << product << VX_ENDL;
            refused = true;
        }
        else
        {
            size = int32_t(product);
        }
    }
    if (!refused && (size < 1 || size > VX_IMAGE_MAX_ALLOCATION))
    {
        VX_INFOS() << "width: " << mWidth << " height: " << mHeight << " components: " << int(mComponents) << VX_ENDL;
        if (mAllowOversize)
        {
            VX_INFOS() << "Oversize: " << size << VX_ENDL;
        }
        else
        {
            VX_WARNS() << "VXImageBase::allocateData: bad size: " << size << VX_ENDL;
            refused = true;
        }
    }

    if (!refused && (!mData || size != mDataSize))
    {
        deleteData();
        uint8_t* buffer = nullptr;
        if (tFailNextAllocation)
        {
            tFailNextAllocation = false;
        }
        else
        {
            // An accepted empty buffer is still a buffer (the oversize permission lets 0 through).
            buffer = static_cast<uint8_t*>(malloc(size_t(std::max(size, 1))));
        }
        if (!buffer)
        {
            if (size <= OOM_USER_WARNING_LIMIT)
            {
                VXError::showOutOfMemoryWarning();
            }
            VX_WARNS() << "Failed to allocate image data size [" << size << "]" << VX_ENDL;
            refused = true;
        }
        else
        {
            mData = buffer;
        }
    }

    if (refused)
    {
        mWidth = 0;
        mHeight = 0;
        deleteData();
        mBadBufferAllocation = true;
        sBadAllocationCount.fetch_add(1, std::memory_order_relaxed);
        mDataSize = 0;
        return nullptr;
    }
    mDataSize = size;
    return mData;
}

uint8_t* VXImageBase::reallocateData(int32_t size)
{
    uint8_t* buffer = size > 0 ? static_cast<uint8_t*>(malloc(size_t(size))) : nullptr;
    if (!buffer)
    {
        VX_WARNS() << "Out of memory in VXImageBase::reallocateData, size: " << size << VX_ENDL;
        return nullptr;
    }
    if (mData)
    {
        memcpy(buffer, mData, size_t(std::min(mDataSize, size)));
        free(mData);
    }
    mData = buffer;
    mDataSize = size;
    mBadBufferAllocation = false;
    return mData;
}

uint8_t* VXImageBase::getData()
{
    if (mBadBufferAllocation)
    {
        VX_WARNS() << "Bad memory allocation for the image buffer!" << VX_ENDL;
        return nullptr;
    }
    return mData;
}

const uint8_t* VXImageBase::getData() const
{
    if (mBadBufferAllocation)
    {
        VX_WARNS() << "Bad memory allocation for the image buffer!" << VX_ENDL;
        return nullptr;
    }
    return mData;
}

void VXImageBase::setDimensions(uint16_t width, uint16_t height, int8_t components)
{
    mWidth = width;
    mHeight = height;
    mComponents = components;
}

uint8_t* VXImageBase::allocateForDimensions(uint16_t width, uint16_t height, int8_t components, int32_t size)
{
    setDimensions(width, height, components);
    return allocateData(size);
}

bool VXImageBase::dimensionsStorable(int64_t width, int64_t height, int64_t components)
{
    return width >= 0 && width <= VX_IMAGE_MAX_STORED_SIDE && height >= 0 && height <= VX_IMAGE_MAX_STORED_SIDE &&
           components >= 1 && components <= 127;
}

void VXImageBase::dump()
{
    VX_INFOS() << "VXImageBase mComponents " << int(mComponents) << " mData " << static_cast<const void*>(mData)
               << " mDataSize " << mDataSize << " mWidth " << mWidth << " mHeight " << mHeight << VX_ENDL;
}

void VXImageBase::sanityCheck()
{
    if (mWidth > VX_IMAGE_MAX_DIMENSION || mHeight > VX_IMAGE_MAX_DIMENSION || mDataSize > (1 << 27) || mComponents > 8)
    {
        VX_WARNS() << "Failed VXImageBase::sanityCheck "
                   << "width " << mWidth << "height " << mHeight << "datasize " << mDataSize << "components "
                   << int(mComponents) << "data " << static_cast<const void*>(mData) << VX_ENDL;
    }
}

void VXImageBase::generateMip(const uint8_t* indata, uint8_t* mipdata, int width, int height, int nchannels)
{
    if (nchannels < 1 || nchannels > 4)
    {
        VX_WARNS() << "generateMmip called with bad num channels: " << nchannels << VX_ENDL;
        return;
    }
    const int inRow = width * 2 * nchannels;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row0 = indata + size_t(2 * y) * inRow;
        const uint8_t* row1 = row0 + inRow;
        uint8_t* out = mipdata + size_t(y) * width * nchannels;
        for (int x = 0; x < width; ++x)
        {
            for (int c = 0; c < nchannels; ++c)
            {
                const int a = row0[(2 * x) * nchannels + c];
                const int b = row0[(2 * x + 1) * nchannels + c];
                const int d = row1[(2 * x) * nchannels + c];
                const int e = row1[(2 * x + 1) * nchannels + c];
                out[x * nchannels + c] = uint8_t((a + b + d + e) >> 2);
            }
        }
    }
}

int32_t VXImageBase::badAllocationCount()
{
    return sBadAllocationCount.load(std::memory_order_relaxed);
}

void VXImageBase::failNextAllocation()
{
    tFailNextAllocation = true;
}

//----------------------------------------------------------------------------
// Scoped locks

VXImageDataLock::VXImageDataLock(const VXImageBase* image) : mImage(image)
{
    if (mImage)
    {
        mImage->getDataLock().lockExclusive();
    }
}

VXImageDataLock::~VXImageDataLock()
{
    if (mImage)
    {
        mImage->getDataLock().unlockExclusive();
    }
}

VXImageDataSharedLock::VXImageDataSharedLock(const VXImageBase* image) : mImage(image)
{
    if (mImage)
    {
        mImage->getDataLock().lockShared();
    }
}

VXImageDataSharedLock::~VXImageDataSharedLock()
{
    if (mImage)
    {
        mImage->getDataLock().unlockShared();
    }
}

//----------------------------------------------------------------------------
// Resampler

namespace
{
// Weight of one whole output sample along an axis, in the box sums of a shrinking axis.
constexpr int32_t BOX_TOTAL = 16384;

// Offsets and weights of one axis, built once per resample.
struct ResampleAxis
{
    bool mUp = true;
    int32_t mSource = 0;
    // Per output index: first source index; the 8-bit weight of the next sample (growing axis) or the weight of
    // the first sample of the box (shrinking axis).
    std::vector<int32_t> mFirst;
    std::vector<int32_t> mWeight;
    // Weight of each further source sample in a box (shrinking axis).
    int32_t mSampleWeight = 0;

    ResampleAxis(int32_t s, int32_t d)
    {
        mSource = s;
        mUp = d >= s;
        const uint32_t q = uint32_t((uint64_t(uint32_t(s)) * 65536u) / uint32_t(d));
        const int64_t p0 = mUp ? int64_t(s) * 32768 / d - 32768 : 0;
        mFirst.resize(size_t(d) + 1);
        mWeight.resize(size_t(d) + 1);
        mSampleWeight = int32_t(int64_t(d) * BOX_TOTAL / s + 1);
        for (int32_t i = 0; i <= d; ++i)
        {
            const int64_t p = p0 + int64_t(i) * q;
            mFirst[i] = p < 0 ? 0 : int32_t(std::min<int64_t>(p >> 16, s - 1));
            if (mUp)
            {
                mWeight[i] = (p < 0 || (p >> 16) >= s - 1) ? 0 : int32_t((p >> 8) & 0xFF);
            }
            else
            {
                const uint32_t f = (uint32_t(i) * q) & 0xFFFFu;
                mWeight[i] = ((256 - int32_t(f / 256)) * mSampleWeight) >> 8;
            }
        }
    }

    // Box sum along a shrinking axis for output index i; value(k) reads source sample k (never past the end).
    template <class Value>
    int32_t box(int32_t i, Value value) const
    {
        int32_t k = mFirst[i];
        const int32_t e = mWeight[i];
        int32_t sum = e * value(k);
        int32_t rest = BOX_TOTAL - e;
        ++k;
        while (rest > mSampleWeight)
        {
            sum += mSampleWeight * value(std::min(k, mSource - 1));
            rest -= mSampleWeight;
            ++k;
        }
        if (rest > 0)
        {
            sum += rest * value(std::min(k, mSource - 1));
        }
        return sum;
    }
};
} // namespace

void VXImageRaw::resampleInto(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                              int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t components)
{
    if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1)
    {
        return;
    }
    const ResampleAxis ax(srcWidth, dstWidth);
    const ResampleAxis ay(srcHeight, dstHeight);
    std::vector<const uint8_t*> rows(static_cast<size_t>(srcHeight));
    for (int32_t y = 0; y < srcHeight; ++y)
    {
        rows[y] = src + size_t(y) * srcStride;
    }

    for (int32_t oy = 0; oy < dstHeight; ++oy)
    {
        uint8_t* out = dst + size_t(oy) * dstStride;
        const int32_t ny = ay.mFirst[oy];
        const int32_t wy = ay.mWeight[oy];
        for (int32_t ox = 0; ox < dstWidth; ++ox)
        {
            const int32_t nx = ax.mFirst[ox];
            const int32_t wx = ax.mWeight[ox];
            for (int32_t c = 0; c < components; ++c)
            {
                auto sample = [&](int32_t x, int32_t y) -> int32_t { return rows[y][x * components + c]; };
                int32_t result;
                if (ax.mUp && ay.mUp)
                {
                    if (wy > 0 && wx > 0)
                    {
                        result = ((sample(nx, ny) * (256 - wx) + sample(nx + 1, ny) * wx) * (256 - wy) +
                                  (sample(nx, ny + 1) * (256 - wx) + sample(nx + 1, ny + 1) * wx) * wy) >>
                                 16;
                    }
                    else if (wy > 0)
                    {
                        result = (sample(nx, ny) * (256 - wy) + sample(nx, ny + 1) * wy) >> 8;
                    }
                    else if (wx > 0)
                    {
                        result = (sample(nx, ny) * (256 - wx) + sample(nx + 1, ny) * wx) >> 8;
                    }
                    else
                    {
                        result = sample(nx, ny);
                    }
                }
                else if (!ax.mUp && !ay.mUp)
                {
                    const int32_t t =
                        ay.box(oy, [&](int32_t y) { return ax.box(ox, [&](int32_t x) { return sample(x, y); }) >> 5; });
                    result = t >> 23;
                }
                else if (ax.mUp)
                {
                    auto column = [&](int32_t x) { return ay.box(oy, [&](int32_t y) { return sample(x, y); }); };
                    if (wx <= 0)
                    {
                        result = (column(nx) >> 4) >> 10;
                    }
                    else
                    {
                        result = ((wx * column(nx + 1) + (256 - wx) * column(nx)) >> 12) >> 10;
                    }
                }
                else
                {
                    auto row = [&](int32_t y) { return ax.box(ox, [&](int32_t x) { return sample(x, y); }); };
                    if (wy <= 0)
                    {
                        result = (row(ny) >> 4) >> 10;
                    }
                    else
                    {
                        result = ((wy * row(ny + 1) + (256 - wy) * row(ny)) >> 12) >> 10;
                    }
                }
                out[ox * components + c] = uint8_t(result);
            }
        }
    }
}

//----------------------------------------------------------------------------
// VXImageRaw

VXImageRaw::VXImageRaw()
{
    sRawImageCount.fetch_add(1, std::memory_order_relaxed);
}

VXImageRaw::VXImageRaw(uint16_t width, uint16_t height, int8_t components)
{
    sRawImageCount.fetch_add(1, std::memory_order_relaxed);
    allocateForDimensions(width, height, components);
}

VXImageRaw::VXImageRaw(uint8_t* data, uint16_t width, uint16_t height, int8_t components, bool adopt)
{
    sRawImageCount.fetch_add(1, std::memory_order_relaxed);
    if (adopt)
    {
        adoptBuffer(data, width, height, components);
    }
    else if (allocateForDimensions(width, height, components) && data)
    {
        memcpy(mData, data, size_t(mDataSize));
    }
}

VXImageRaw::VXImageRaw(const uint8_t* data, uint16_t width, uint16_t height, int8_t components)
{
    sRawImageCount.fetch_add(1, std::memory_order_relaxed);
    if (allocateForDimensions(width, height, components) && data)
    {
        memcpy(mData, data, size_t(mDataSize));
    }
}

VXImageRaw::~VXImageRaw()
{
    sRawImageCount.fetch_sub(1, std::memory_order_relaxed);
}

int32_t VXImageRaw::rawImageCount()
{
    return sRawImageCount.load(std::memory_order_relaxed);
}

void VXImageRaw::deleteData()
{
    VXImageDataLock lock(this);
    VXImageBase::deleteData();
}

uint8_t* VXImageRaw::allocateData(int32_t size)
{
    VXImageDataLock lock(this);
    return VXImageBase::allocateData(size);
}

uint8_t* VXImageRaw::reallocateData(int32_t size)
{
    VXImageDataLock lock(this);
    return VXImageBase::reallocateData(size);
}

namespace
{
// The buffer holds every pixel the dimensions promise.
bool pixelsPresent(const VXImageBase* image)
{
    return !image->hasInvalidBuffer() &&
           int64_t(image->getWidth()) * image->getHeight() * image->getComponents() <= image->getDataSize();
}
} // namespace

bool VXImageRaw::reshape(int32_t width, int32_t height, int32_t components)
{
    VXImageDataLock lock(this);
    if (width == mWidth && height == mHeight && components == mComponents && !hasInvalidBuffer())
    {
        return true;
    }
    VXImageBase::deleteData();
    if (!dimensionsStorable(width, height, components))
    {
        VX_WARNS() << "VXImageRaw::reshape: unsupported dimensions " << width << "x" << height << "x" << components
                   << VX_ENDL;
        mWidth = 0;
        mHeight = 0;
        mComponents = 0;
        mBadBufferAllocation = true;
        sBadAllocationCount.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    setDimensions(uint16_t(width), uint16_t(height), int8_t(components));
    allocateData();
    return !hasInvalidBuffer();
}

void VXImageRaw::adoptBuffer(uint8_t* data, uint16_t width, uint16_t height, int8_t components)
{
    VXImageDataLock lock(this);
    if (data != mData)
    {
        VXImageBase::deleteData();
        mData = data;
    }
    setDimensions(width, height, components);
    mDataSize = mData ? int32_t(width) * height * components : 0;
    mBadBufferAllocation = false;
}

void VXImageRaw::detachBuffer()
{
    VXImageDataLock lock(this);
    mData = nullptr;
    mDataSize = 0;
    mWidth = 0;
    mHeight = 0;
    mComponents = 0;
}

void VXImageRaw::clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    VXImageDataLock lock(this);
    if (!pixelsPresent(this))
    {
        VX_WARNS() << "Invalid image buffer" << VX_ENDL;
        return;
    }
    const uint8_t values[4] = {r, g, b, a};
    const int32_t components = std::min<int32_t>(mComponents, 4);
    const size_t pixels = size_t(mWidth) * mHeight;
    uint8_t* pos = mData;
    for (size_t i = 0; i < pixels; ++i)
    {
        for (int32_t c = 0; c < components; ++c)
        {
            pos[c] = values[c];
        }
        pos += mComponents;
    }
}

void VXImageRaw::flipVertically()
{
    VXImageDataLock lock(this);
    if (!pixelsPresent(this) || mHeight < 2)
    {
        return;
    }
    const size_t rowBytes = size_t(mWidth) * mComponents;
    std::vector<uint8_t> temp(rowBytes);
    for (int32_t i = 0; i < mHeight / 2; ++i)
    {
        uint8_t* top = mData + size_t(i) * rowBytes;
        uint8_t* bottom = mData + size_t(mHeight - 1 - i) * rowBytes;
        memcpy(temp.data(), top, rowBytes);
        memcpy(top, bottom, rowBytes);
        memcpy(bottom, temp.data(), rowBytes);
    }
}

bool VXImageRaw::hasTranslucentPixels()
{
    VXImageDataSharedLock lock(this);
    if (mComponents != 4 || !pixelsPresent(this))
    {
        return false;
    }
    const size_t pixels = size_t(mWidth) * mHeight;
    for (size_t i = 0; i < pixels; ++i)
    {
        if (mData[i * 4 + 3] != 255)
        {
            return true;
        }
    }
    return false;
}

bool VXImageRaw::dropOpaqueAlpha()
{
    VXImageDataLock lock(this);
    if (mComponents != 4 || !pixelsPresent(this))
    {
        return false;
    }
    const size_t pixels = size_t(mWidth) * mHeight;
    for (size_t i = 0; i < pixels; ++i)
    {
        if (mData[i * 4 + 3] != 255)
        {
            return false;
        }
    }
    uint8_t* buffer = static_cast<uint8_t*>(malloc(pixels * 3));
    if (!buffer)
    {
        return false;
    }
    for (size_t i = 0; i < pixels; ++i)
    {
        buffer[i * 3] = mData[i * 4];
        buffer[i * 3 + 1] = mData[i * 4 + 1];
        buffer[i * 3 + 2] = mData[i * 4 + 2];
    }
    adoptBuffer(buffer, mWidth, mHeight, 3);
    return true;
}

int32_t VXImageRaw::powerOfTwoAtLeast(int32_t size, int32_t maxDim)
{
    int32_t answer = VX_IMAGE_MIN_DIMENSION;
    if (size > VX_IMAGE_MIN_DIMENSION)
    {
        while (answer < maxDim)
        {
            answer <<= 1;
            if (answer >= size)
            {
                break;
            }
        }
    }
    return answer;
}

int32_t VXImageRaw::powerOfTwoAtMost(int32_t size, int32_t minDim)
{
    int32_t answer = VX_IMAGE_MAX_DIMENSION;
    while (answer > size && answer > minDim)
    {
        answer >>= 1;
    }
    return answer;
}

int32_t VXImageRaw::biasedPowerOfTwo(int32_t size, int32_t maxDim)
{
    int32_t lower = maxDim;
    int32_t larger = maxDim;
    while (lower > size && lower > VX_IMAGE_MIN_DIMENSION)
    {
        larger = lower;
        lower >>= 1;
    }
    // Round down unless the size exceeds the lower power by more than 1.75 times.
    return double(size) / double(lower) > 1.75 ? larger : lower;
}

void VXImageRaw::growToPowerOfTwo(int32_t maxDim, bool scaleData)
{
    scale(powerOfTwoAtLeast(mWidth, maxDim), powerOfTwoAtLeast(mHeight, maxDim), scaleData);
}

void VXImageRaw::roundToPowerOfTwo(int32_t maxDim)
{
    scale(biasedPowerOfTwo(mWidth, maxDim), biasedPowerOfTwo(mHeight, maxDim), true);
}

bool VXImageRaw::scale(int32_t newWidth, int32_t newHeight, bool scaleData)
{
    VXImageDataLock lock(this);
    const int32_t components = mComponents;
    if (components != 1 && components != 3 && components != 4)
    {
        VX_WARNS() << "Invalid getComponents value (" << components << ")" << VX_ENDL;
        return false;
    }
    if (!pixelsPresent(this))
    {
        VX_WARNS() << "Invalid image buffer" << VX_ENDL;
        return false;
    }
    if (newWidth == mWidth && newHeight == mHeight)
    {
        return true;
    }
    const int64_t newSize = int64_t(newWidth) * components * newHeight;
    if (scaleData)
    {
        if (newWidth < 1 || newHeight < 1 || newSize < 1)
        {
            return true;
        }
        if (!dimensionsStorable(newWidth, newHeight, components) || newSize > VX_IMAGE_MAX_ALLOCATION)
        {
            VX_WARNS() << "VXImageRaw::scale: unsupported size " << newWidth << "x" << newHeight << VX_ENDL;
            return false;
        }
        uint8_t* buffer = static_cast<uint8_t*>(malloc(size_t(newSize)));
        if (!buffer)
        {
            return false;
        }
        resampleInto(mData, mWidth, mHeight, components * mWidth, buffer, newWidth, newHeight, components * newWidth,
                     components);
        adoptBuffer(buffer, uint16_t(newWidth), uint16_t(newHeight), int8_t(components));
        return true;
    }

    if (!dimensionsStorable(newWidth, newHeight, components))
    {
        VX_WARNS() << "VXImageRaw::scale: unsupported size " << newWidth << "x" << newHeight << VX_ENDL;
        return false;
    }
    const int32_t oldWidth = mWidth;
    const int32_t oldHeight = mHeight;
    std::vector<uint8_t> old(mData, mData + size_t(oldWidth) * oldHeight * components);
    setDimensions(uint16_t(newWidth), uint16_t(newHeight), int8_t(components));
    if (!allocateData(-1))
    {
        VX_WARNS() << "Failed to allocate new image data buffer" << VX_ENDL;
        return false;
    }
    const size_t newRow = size_t(newWidth) * components;
    const size_t keep = size_t(std::min(oldWidth, newWidth)) * components;
    for (int32_t i = 0; i < newHeight; ++i)
    {
        uint8_t* row = mData + size_t(i) * newRow;
        if (i < oldHeight)
        {
            memcpy(row, old.data() + size_t(i) * oldWidth * components, keep);
            memset(row + keep, 0, newRow - keep);
        }
        else
        {
            memset(row, 0, newRow);
        }
    }
    return true;
}

VXPointer<VXImageRaw> VXImageRaw::scaled(int32_t newWidth, int32_t newHeight)
{
    VXImageDataSharedLock lock(this);
    const int32_t components = mComponents;
    if (components != 1 && components != 3 && components != 4)
    {
        VX_WARNS() << "Invalid getComponents value (" << components << ")" << VX_ENDL;
        return nullptr;
    }
    if (!pixelsPresent(this))
    {
        VX_WARNS() << "Invalid image buffer" << VX_ENDL;
        return nullptr;
    }
    VXPointer<VXImageRaw> result;
    if (newWidth == mWidth && newHeight == mHeight)
    {
        result = new VXImageRaw(static_cast<const uint8_t*>(mData), mWidth, mHeight, mComponents);
    }
    else
    {
        const int64_t newSize = int64_t(newWidth) * components * newHeight;
        if (newWidth < 1 || newHeight < 1 || newSize < 1)
        {
            return nullptr;
        }
        if (!dimensionsStorable(newWidth, newHeight, components))
        {
            VX_WARNS() << "VXImageRaw::scaled: unsupported size " << newWidth << "x" << newHeight << VX_ENDL;
            return nullptr;
        }
        result = new VXImageRaw(uint16_t(newWidth), uint16_t(newHeight), int8_t(components));
        if (!result->hasInvalidBuffer())
        {
            resampleInto(mData, mWidth, mHeight, components * mWidth, result->mData, newWidth, newHeight,
                         components * newWidth, components);
        }
    }
    if (result->hasInvalidBuffer())
    {
        VX_WARNS() << "Failed to allocate new image" << VX_ENDL;
    }
    return result;
}

bool VXImageRaw::validateSrcAndDst(const char* caller, const VXImageRaw* src, const VXImageRaw* dst)
{
    if (src && dst && !src->hasInvalidBuffer() && !dst->hasInvalidBuffer())
    {
        return true;
    }
    VX_WARNS() << caller << ": Source: " << bufferState(src) << "; Destination: " << bufferState(dst) << "." << VX_ENDL;
    return false;
}

void VXImageRaw::copy(const VXImageRaw* src)
{
    if (!validateSrcAndDst("VXImageRaw::copy", src, this) || src == this)
    {
        return;
    }
    VXImageDataSharedLock srcLock(src);
    VXImageDataLock dstLock(this);
    const int32_t sc = src->getComponents();
    const int32_t dc = mComponents;
    if (src->getWidth() == mWidth && src->getHeight() == mHeight)
    {
        if (sc == dc)
        {
            copySameSize(src);
        }
        else if (sc == 3 && dc == 4)
        {
            copyAddingAlpha(src);
        }
        else if (sc == 4 && dc == 3)
        {
            copyDroppingAlpha(src);
        }
        return;
    }
    if (sc == dc)
    {
        copyScaled(src);
    }
    else if (sc == 3 && dc == 4)
    {
        VXPointer<VXImageRaw> temp = new VXImageRaw(src->getWidth(), src->getHeight(), 4);
        temp->copyAddingAlpha(src);
        copyScaled(temp);
    }
    else if (sc == 4 && dc == 3)
    {
        VXPointer<VXImageRaw> temp = new VXImageRaw(src->getWidth(), src->getHeight(), 3);
        temp->copyDroppingAlpha(src);
        copyScaled(temp);
    }
}

void VXImageRaw::copySameSize(const VXImageRaw* src)
{
    if (!validateSrcAndDst("VXImageRaw::copySameSize", src, this) || src == this)
    {
        return;
    }
    VXImageDataSharedLock srcLock(src);
    VXImageDataLock dstLock(this);
    if (src->getWidth() != mWidth || src->getHeight() != mHeight || src->getComponents() != mComponents ||
        !pixelsPresent(src) || !pixelsPresent(this))
    {
        return;
    }
    memcpy(mData, src->mData, size_t(mWidth) * mHeight * mComponents);
}

void VXImageRaw::copyAddingAlpha(const VXImageRaw* src)
{
    if (!validateSrcAndDst("VXImageRaw::copyAddingAlpha", src, this) || src == this)
    {
        return;
    }
    VXImageDataSharedLock srcLock(src);
    VXImageDataLock dstLock(this);
    if (src->getWidth() != mWidth || src->getHeight() != mHeight || src->getComponents() != 3 || mComponents != 4 ||
        !pixelsPresent(src) || !pixelsPresent(this))
    {
        return;
    }
    const size_t pixels = size_t(mWidth) * mHeight;
    const uint8_t* in = src->mData;
    for (size_t i = 0; i < pixels; ++i)
    {
        mData[i * 4] = in[i * 3];
        mData[i * 4 + 1] = in[i * 3 + 1];
        mData[i * 4 + 2] = in[i * 3 + 2];
        mData[i * 4 + 3] = 255;
    }
}

void VXImageRaw::copyDroppingAlpha(const VXImageRaw* src)
{
    if (!validateSrcAndDst("VXImageRaw::copyDroppingAlpha", src, this) || src == this)
    {
        return;
    }
    VXImageDataSharedLock srcLock(src);
    VXImageDataLock dstLock(this);
    if (src->getWidth() != mWidth || src->getHeight() != mHeight || src->getComponents() != 4 || mComponents != 3 ||
        !pixelsPresent(src) || !pixelsPresent(this))
    {
        return;
    }
    const size_t pixels = size_t(mWidth) * mHeight;
    const uint8_t* in = src->mData;
    for (size_t i = 0; i < pixels; ++i)
    {
        mData[i * 3] = in[i * 4];
        mData[i * 3 + 1] = in[i * 4 + 1];
        mData[i * 3 + 2] = in[i * 4 + 2];
    }
}

void VXImageRaw::copyScaled(const VXImageRaw* src)
{
    if (!validateSrcAndDst("VXImageRaw::copyScaled", src, this) || src == this)
    {
        return;
    }
    VXImageDataSharedLock srcLock(src);
    VXImageDataLock dstLock(this);
    const int32_t sc = src->getComponents();
    // Refusals of a caller's mistake; logged as warnings because the copy is simply skipped.
    if (!(sc == 1 || sc == 3 || sc == 4))
    {
        VX_WARNS() << "ASSERT ("
                   << "(1 == src->getComponents()) || (3 == src->getComponents()) || (4 == "
                   << "src->getComponents())"
                   << ")" << VX_ENDL;
        return;
    }
    if (sc != mComponents)
    {
        VX_WARNS() << "ASSERT ("
                   << "src->getComponents() == dst->getComponents()"
                   << ")" << VX_ENDL;
        return;
    }
    if (!pixelsPresent(src) || !pixelsPresent(this))
    {
        return;
    }
    if (src->getWidth() == mWidth && src->getHeight() == mHeight)
    {
        memcpy(mData, src->mData, size_t(mWidth) * mHeight * mComponents);
        return;
    }
    resampleInto(src->mData, src->getWidth(), src->getHeight(), sc * src->getWidth(), mData, mWidth, mHeight,
                 sc * mWidth, sc);
}

void VXImageRaw::copyUnscaledAlphaMask(const VXImageRaw* mask, const uint8_t fill[3])
{
    if (!validateSrcAndDst("VXImageRaw::copyUnscaledAlphaMask", mask, this) || mask == this)
    {
        return;
    }
    VXImageDataSharedLock srcLock(mask);
    VXImageDataLock dstLock(this);
    if (mask->getComponents() != 1 || mComponents != 4 || mask->getWidth() != mWidth || mask->getHeight() != mHeight ||
        !pixelsPresent(mask) || !pixelsPresent(this))
    {
        VX_WARNS() << "VXImageRaw::copyUnscaledAlphaMask: needs a 1-component mask of the 4-component image's size"
                   << VX_ENDL;
        return;
    }
    const size_t pixels = size_t(mWidth) * mHeight;
    for (size_t i = 0; i < pixels; ++i)
    {
        mData[i * 4] = fill[0];
        mData[i * 4 + 1] = fill[1];
        mData[i * 4 + 2] = fill[2];
        mData[i * 4 + 3] = mask->mData[i];
    }
}

VXPointer<VXImageRaw> VXImageRaw::writableCopy()
{
    if (getNumRefs() <= 1)
    {
        return this;
    }
    VXImageDataSharedLock lock(this);
    return new VXImageRaw(static_cast<const uint8_t*>(mData), mWidth, mHeight, mComponents);
}
