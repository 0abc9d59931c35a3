// Compressed images: codec choice, file loading and saving, memory accounting and the per-thread last error.
#include "vximageformatted.h"

#include "vxerror.h"
#include "vxfile.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace
{
std::atomic<int32_t> sFormattedMemory{0};
std::atomic<int32_t> sMinimalReverseByteRangePercent{75};
thread_local std::string tLastError;

// Deepest discard level the base size rules consider.
constexpr int32_t MAX_DISCARD_LEVEL = 12;

typedef std::array<std::atomic<VXImageFormatted::Factory>, IMAGE_CODEC_END> FactoryTable;

void fillBuiltins(FactoryTable& table);

// The built-in codecs are entered before the table is first read or written, so that a factory registered
// from outside replaces a built-in one rather than being replaced by it.
FactoryTable& factories()
{
    static FactoryTable table{};
    static const bool filled = (fillBuiltins(table), true);
    (void)filled;
    return table;
}

struct ExtensionEntry
{
    const char* mExtension;
    int8_t mCodec;
};
constexpr ExtensionEntry EXTENSIONS[] = {
    {"bmp", IMAGE_CODEC_BMP},     {"tga", IMAGE_CODEC_TGA},  {"j2c", IMAGE_CODEC_J2C},   {"jp2", IMAGE_CODEC_J2C},
    {"texture", IMAGE_CODEC_J2C}, {"jpg", IMAGE_CODEC_JPEG}, {"jpeg", IMAGE_CODEC_JPEG}, {"mip", IMAGE_CODEC_DXT},
    {"dxt", IMAGE_CODEC_DXT},     {"png", IMAGE_CODEC_PNG}};

constexpr ExtensionEntry MIME_TYPES[] = {{"image/bmp", IMAGE_CODEC_BMP},   {"image/tga", IMAGE_CODEC_TGA},
                                         {"image/jpeg", IMAGE_CODEC_JPEG}, {"image/png", IMAGE_CODEC_PNG},
                                         {"image/j2c", IMAGE_CODEC_J2C},   {"image/dxt", IMAGE_CODEC_DXT}};
} // namespace

// Defined beside the built-in codecs: the factory of a built-in codec, or nothing.
VXImageFormatted::Factory vx_builtin_image_codec_factory(int8_t codec);

namespace
{
void fillBuiltins(FactoryTable& table)
{
    for (int8_t codec = 0; codec < IMAGE_CODEC_END; ++codec)
    {
        table[codec].store(vx_builtin_image_codec_factory(codec), std::memory_order_relaxed);
    }
}
} // namespace

VXImageFormatted::VXImageFormatted(int8_t codec) : mCodec(codec) {}

VXImageFormatted::~VXImageFormatted()
{
    VXImageFormatted::deleteData();
}

void VXImageFormatted::registerCodecFactory(int8_t codec, Factory factory)
{
    if (codec <= IMAGE_CODEC_NONE || codec >= IMAGE_CODEC_END)
    {
        VX_WARNS() << "No codec code " << int(codec) << " to register" << VX_ENDL;
        return;
    }
    factories()[codec].store(factory, std::memory_order_release);
}

VXPointer<VXImageFormatted> VXImageFormatted::createForCodec(int8_t codec)
{
    if (codec <= IMAGE_CODEC_NONE || codec >= IMAGE_CODEC_END)
    {
        return nullptr;
    }
    Factory factory = factories()[codec].load(std::memory_order_acquire);
    return factory ? factory() : nullptr;
}

int8_t VXImageFormatted::codecForExtension(const std::string& extension)
{
    for (const ExtensionEntry& entry : EXTENSIONS)
    {
        if (extension == entry.mExtension)
        {
            return entry.mCodec;
        }
    }
    return IMAGE_CODEC_NONE;
}

int8_t VXImageFormatted::codecForExtension(const std::wstring& extension)
{
    std::string narrow;
    narrow.reserve(extension.size());
    for (wchar_t ch : extension)
    {
        if (ch <= 0 || ch > 0x7F)
        {
            return IMAGE_CODEC_NONE;
        }
        narrow.push_back(char(ch));
    }
    return codecForExtension(narrow);
}

int8_t VXImageFormatted::codecForMimeType(const std::string& mimeType)
{
    for (const ExtensionEntry& entry : MIME_TYPES)
    {
        if (mimeType == entry.mExtension)
        {
            return entry.mCodec;
        }
    }
    return IMAGE_CODEC_NONE;
}

VXPointer<VXImageFormatted> VXImageFormatted::createFromBytes(const uint8_t* data, int32_t size,
                                                              const std::string& mimeType)
{
    VXPointer<VXImageFormatted> image = createForCodec(codecForMimeType(mimeType));
    if (!image || !data || size <= 0)
    {
        return nullptr;
    }
    uint8_t* buffer = image->allocateData(size);
    if (!buffer)
    {
        return nullptr;
    }
    memcpy(buffer, data, size_t(size));
    if (!image->updateData())
    {
        return nullptr;
    }
    return image;
}

void VXImageFormatted::syncMemoryTotal()
{
    const int32_t now = mData ? mDataSize : 0;
    sFormattedMemory.fetch_add(now - mAccountedSize, std::memory_order_relaxed);
    mAccountedSize = now;
}

void VXImageFormatted::addToMemoryTotal(int32_t bytes)
{
    sFormattedMemory.fetch_add(bytes, std::memory_order_relaxed);
}

int32_t VXImageFormatted::formattedMemoryTotal()
{
    return sFormattedMemory.load(std::memory_order_relaxed);
}

void VXImageFormatted::deleteData()
{
    if (mDecoding)
    {
        VX_ERRS() << "VXImageFormatted::deleteData() is called during decoding" << VX_ENDL;
    }
    VXImageDataLock lock(this);
    VXImageBase::deleteData();
    syncMemoryTotal();
}

uint8_t* VXImageFormatted::allocateData(int32_t size)
{
    VXImageDataLock lock(this);
    uint8_t* result = VXImageBase::allocateData(size);
    syncMemoryTotal();
    return result;
}

uint8_t* VXImageFormatted::reallocateData(int32_t size)
{
    VXImageDataLock lock(this);
    uint8_t* result = VXImageBase::reallocateData(size);
    syncMemoryTotal();
    return result;
}

void VXImageFormatted::dump()
{
    VXImageBase::dump();
    VX_INFOS() << "VXImageFormatted"
               << " mDecoding " << mDecoding << " mCodec " << int(mCodec) << " mDecoded " << mDecoded << VX_ENDL;
}

void VXImageFormatted::sanityCheck()
{
    VXImageBase::sanityCheck();
    if (mCodec >= IMAGE_CODEC_END)
    {
        VX_WARNS() << "Failed VXImageFormatted::sanityCheck "
                   << "decoding " << mDecoding << "decoded " << mDecoded << "codec " << int(mCodec) << VX_ENDL;
    }
}

int32_t VXImageFormatted::calcDataSize(int32_t discardLevel)
{
    if (discardLevel < 0)
    {
        discardLevel = mDiscardLevel;
    }
    int64_t w = 1;
    int64_t h = 1;
    // An unknown level (still negative) sizes a single pixel.
    if (discardLevel >= 0 && discardLevel < 16)
    {
        w = std::max<int64_t>(mWidth >> discardLevel, 1);
        h = std::max<int64_t>(mHeight >> discardLevel, 1);
    }
    const int64_t bytes = w * h * mComponents;
    return int32_t(std::min<int64_t>(bytes, INT32_MAX));
}

int32_t VXImageFormatted::discardLevelForBytes(int32_t bytes)
{
    if (bytes >= calcDataSize(0))
    {
        return 0;
    }
    for (int32_t level = 1; level <= MAX_DISCARD_LEVEL; ++level)
    {
        if (bytes >= calcDataSize(level))
        {
            return level;
        }
    }
    return -1;
}

bool VXImageFormatted::decodeChannels(VXImageRaw* rawImage, float decodeTime, int firstChannel, int maxChannel)
{
    return decode(rawImage, decodeTime);
}

void VXImageFormatted::clearLastError()
{
    tLastError.clear();
}

void VXImageFormatted::recordLastError(const std::string& message, const std::string& filename)
{
    tLastError = message;
    if (!filename.empty())
    {
        tLastError += " FILE: ";
        tLastError += filename;
    }
}

std::string VXImageFormatted::lastErrorText()
{
    return tLastError.empty() ? std::string("No Error") : tLastError;
}

void VXImageFormatted::setThreadLastError(const std::string& message)
{
    tLastError = message;
}

void VXImageFormatted::setMinimalReverseByteRangePercent(int32_t percent)
{
    sMinimalReverseByteRangePercent.store(percent, std::memory_order_relaxed);
}

int32_t VXImageFormatted::minimalReverseByteRangePercent()
{
    return sMinimalReverseByteRangePercent.load(std::memory_order_relaxed);
}

void VXImageFormatted::takeData(uint8_t* data, int32_t size)
{
    VXImageDataLock lock(this);
    if (data && data != mData)
    {
        deleteData();
        mData = data;
        mDataSize = size;
        mBadBufferAllocation = false;
        syncMemoryTotal();
    }
}

void VXImageFormatted::appendOwnedData(uint8_t* data, int32_t size)
{
    VXImageDataLock lock(this);
    if (!mData)
    {
        takeData(data, size);
        return;
    }
    if (!data || data == mData)
    {
        return;
    }
    const int32_t oldSize = mDataSize;
    const int64_t newSize = int64_t(oldSize) + std::max(size, 0);
    if (size > 0 && newSize <= INT32_MAX && reallocateData(int32_t(newSize)))
    {
        memcpy(mData + oldSize, data, size_t(size));
    }
    free(data);
}

bool VXImageFormatted::loadFile(const std::string& filename, int32_t loadSize)
{
    clearLastError();
    FILE* file = VXFile::fopen(filename, "rb");
    if (!file)
    {
        recordLastError("Unable to open file for reading", filename);
        return false;
    }
    int64_t fileSize = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
    {
        fileSize = ftello(file);
        fseeko(file, 0, SEEK_SET);
    }
    if (fileSize <= 0)
    {
        fclose(file);
        recordLastError("File is empty", filename);
        return false;
    }
    if (loadSize > 0 && fileSize >= loadSize)
    {
        fileSize = loadSize;
    }

    VXImageDataLock lock(this);
    uint8_t* buffer = fileSize <= INT32_MAX ? allocateData(int32_t(fileSize)) : nullptr;
    if (!buffer)
    {
        fclose(file);
        recordLastError("Allocation failure", filename);
        return false;
    }
    const size_t got = fread(buffer, 1, size_t(fileSize), file);
    fclose(file);
    if (got != size_t(fileSize))
    {
        deleteData();
        recordLastError("Unable to read file", filename);
        return false;
    }
    return updateData();
}

bool VXImageFormatted::saveFile(const std::string& filename)
{
    clearLastError();
    std::string bytes;
    {
        VXImageDataSharedLock lock(this);
        if (mData && mDataSize > 0)
        {
            bytes.assign(reinterpret_cast<const char*>(mData), size_t(mDataSize));
        }
    }
    // A temporary file renamed over the target, so that a crash never leaves half an image under the name.
    std::error_code ec;
    if (!VXFile::writeAll(filename, bytes, ec))
    {
        recordLastError("Unable to open file for writing", filename);
        return false;
    }
    return !bytes.empty();
}
