// Images in memory: the locked, counted pixel-buffer base and the uncompressed raw image with its resampling.
#pragma once

#include "vxmutex.h"
#include "vxpointer.h"
#include "vxrefcount.h"

#include <cstdint>
#include <string>

// Bytes per allocation without the oversize permission (256 MiB).
constexpr int32_t VX_IMAGE_MAX_ALLOCATION = 1 << 28;
// Largest side the power-of-two helpers produce, and their smallest.
constexpr int32_t VX_IMAGE_MAX_DIMENSION = 4096;
constexpr int32_t VX_IMAGE_MIN_DIMENSION = 4;
// Widths and heights are stored as 16-bit values; codecs refuse anything larger.
constexpr int32_t VX_IMAGE_MAX_STORED_SIDE = 0xFFFF;

class VXImageRaw;

// Reference-counted base of every image in memory: dimensions, bytes per pixel and one heap buffer (taken with
// malloc, released with free), guarded by a reader/writer lock that a thread may take again while it holds it.
class VXImageBase : public VXThreadSafeRefCount
{
public:
    VXImageBase();
    VXImageBase(const VXImageBase&) = delete;
    VXImageBase& operator=(const VXImageBase&) = delete;

    virtual void deleteData();
    // A negative size means width x height x components. Returns the buffer, or nothing when refused.
    virtual uint8_t* allocateData(int32_t size = -1);
    // Keeps the leading bytes; on failure the old buffer stays and nothing is returned.
    virtual uint8_t* reallocateData(int32_t size);
    virtual void dump();
    virtual void sanityCheck();

    // Nothing (with a warning) when the last allocation was refused.
    uint8_t* getData();
    const uint8_t* getData() const;
    bool hasInvalidBuffer() const { return mBadBufferAllocation || mData == nullptr; }
    bool isBufferInvalid() const { return hasInvalidBuffer(); }

    uint16_t getWidth() const { return mWidth; }
    uint16_t getHeight() const { return mHeight; }
    int8_t getComponents() const { return mComponents; }
    int32_t getDataSize() const { return mDataSize; }

    void setDimensions(uint16_t width, uint16_t height, int8_t components);
    uint8_t* allocateForDimensions(uint16_t width, uint16_t height, int8_t components, int32_t size = -1);

    void setAllowOversize(bool allow) { mAllowOversize = allow; }
    bool getAllowOversize() const { return mAllowOversize; }

    // True when a side and a component count can be stored and their product is a buffer size at all
    // (codecs test what a file declares with it before trusting it).
    static bool dimensionsStorable(int64_t width, int64_t height, int64_t components);

    // One mip level of width x height pixels from an input twice as wide and twice as tall.
    static void generateMip(const uint8_t* indata, uint8_t* mipdata, int width, int height, int nchannels);

    static int32_t badAllocationCount();
    // The calling thread's next allocation that needs a new buffer fails as if the heap refused it.
    static void failNextAllocation();

    // Every change to the buffer or the dimensions holds this exclusively; readers of another image hold it shared.
    VXSharedMutex& getDataLock() const { return mDataLock; }

protected:
    ~VXImageBase() override;

    uint8_t* mData = nullptr;
    int32_t mDataSize = 0;
    uint16_t mWidth = 0;
    uint16_t mHeight = 0;
    int8_t mComponents = 0;
    bool mBadBufferAllocation = false;
    bool mAllowOversize = false;
    mutable VXSharedMutex mDataLock;
};

// Holds an image's data lock exclusively for a scope; a null image is allowed and locks nothing.
class VXImageDataLock
{
public:
    explicit VXImageDataLock(const VXImageBase* image);
    ~VXImageDataLock();
    VXImageDataLock(const VXImageDataLock&) = delete;
    VXImageDataLock& operator=(const VXImageDataLock&) = delete;

private:
    const VXImageBase* mImage;
};

// Holds an image's data lock shared for a scope; a null image is allowed and locks nothing.
class VXImageDataSharedLock
{
public:
    explicit VXImageDataSharedLock(const VXImageBase* image);
    ~VXImageDataSharedLock();
    VXImageDataSharedLock(const VXImageDataSharedLock&) = delete;
    VXImageDataSharedLock& operator=(const VXImageDataSharedLock&) = delete;

private:
    const VXImageBase* mImage;
};

// Uncompressed image: 1 to 4 interleaved 8-bit components, row 0 is the bottom row of the picture.
class VXImageRaw : public VXImageBase
{
public:
    VXImageRaw();
    VXImageRaw(uint16_t width, uint16_t height, int8_t components);
    // With adopt set the buffer (from malloc) is taken over as it is; otherwise its pixels are copied.
    VXImageRaw(uint8_t* data, uint16_t width, uint16_t height, int8_t components, bool adopt = false);
    VXImageRaw(const uint8_t* data, uint16_t width, uint16_t height, int8_t components);

    void deleteData() override;
    uint8_t* allocateData(int32_t size = -1) override;
    uint8_t* reallocateData(int32_t size) override;

    // Reallocates only when a value differs or the buffer is invalid; sides above 65535, a component count
    // outside 1..127 or a size beyond the allocation limit are refused. True when the buffer is valid afterwards.
    bool reshape(int32_t width, int32_t height, int32_t components);
    // Takes over a malloc'd buffer of width x height x components bytes.
    void adoptBuffer(uint8_t* data, uint16_t width, uint16_t height, int8_t components);
    // Forgets the buffer without freeing it; the caller has taken it over.
    void detachBuffer();

    void clear(uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 255);
    void flipVertically();
    bool hasTranslucentPixels();
    bool dropOpaqueAlpha();

    void growToPowerOfTwo(int32_t maxDim = VX_IMAGE_MAX_DIMENSION, bool scaleData = true);
    void roundToPowerOfTwo(int32_t maxDim = VX_IMAGE_MAX_DIMENSION);
    static int32_t powerOfTwoAtMost(int32_t size, int32_t minDim = VX_IMAGE_MIN_DIMENSION);
    static int32_t powerOfTwoAtLeast(int32_t size, int32_t maxDim = VX_IMAGE_MAX_DIMENSION);
    static int32_t biasedPowerOfTwo(int32_t size, int32_t maxDim = VX_IMAGE_MAX_DIMENSION);

    bool scale(int32_t newWidth, int32_t newHeight, bool scaleData = true);
    VXPointer<VXImageRaw> scaled(int32_t newWidth, int32_t newHeight);

    void copy(const VXImageRaw* src);
    void copyScaled(const VXImageRaw* src);
    void copySameSize(const VXImageRaw* src);
    void copyAddingAlpha(const VXImageRaw* src);
    void copyDroppingAlpha(const VXImageRaw* src);
    void copyUnscaledAlphaMask(const VXImageRaw* mask, const uint8_t fill[3]);

    // This image when no one else references it, else a new image holding a copy of the pixels.
    VXPointer<VXImageRaw> writableCopy();

    static bool validateSrcAndDst(const char* caller, const VXImageRaw* src, const VXImageRaw* dst);

    const std::string& getComment() const { return mComment; }
    void setComment(const std::string& comment) { mComment = comment; }

    static int32_t rawImageCount();

protected:
    ~VXImageRaw() override;

private:
    // Source and destination hold the same component count (1, 3 or 4).
    static void resampleInto(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                             int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t components);

    std::string mComment;
};
