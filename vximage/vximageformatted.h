// Compressed images: the codec codes, the choice of a codec by code, extension or MIME type, file loading and the
// per-thread last-error text shared by every codec.
#pragma once

#include "vximage.h"
#include "vxpointer.h"

#include <cstdint>
#include <string>

enum : int8_t
{
    IMAGE_CODEC_NONE = 0,
    IMAGE_CODEC_J2C = 2,
    IMAGE_CODEC_BMP = 3,
    IMAGE_CODEC_TGA = 4,
    IMAGE_CODEC_JPEG = 5,
    IMAGE_CODEC_DXT = 6,
    IMAGE_CODEC_PNG = 7,
    IMAGE_CODEC_END = 8
};

// Base of every compressed image: the encoded bytes live in the VXImageBase buffer. Codecs override the virtual
// operations below; the header parse (updateData) sets width, height and components.
class VXImageFormatted : public VXImageBase
{
public:
    // Makes a new, empty image of one codec. Codecs that live outside the built-in set register theirs here;
    // a codec with no factory gives nothing.
    typedef VXImageFormatted* (*Factory)();
    static void registerCodecFactory(int8_t codec, Factory factory);

    // A new image of the codec, or nothing for a code without a codec. JPEG images get quality 75.
    static VXPointer<VXImageFormatted> createForCodec(int8_t codec);
    // Whole, case-sensitive match against the known extensions (no dot); IMAGE_CODEC_NONE when unknown.
    static int8_t codecForExtension(const std::string& extension);
    static int8_t codecForExtension(const std::wstring& extension);
    static int8_t codecForMimeType(const std::string& mimeType);
    // Copies the bytes into a new image of the MIME type's codec and parses the header; nothing on failure.
    static VXPointer<VXImageFormatted> createFromBytes(const uint8_t* data, int32_t size, const std::string& mimeType);

    // Reads the file (its first loadSize bytes when loadSize > 0 and the file is at least that long) and parses
    // the header.
    bool loadFile(const std::string& filename, int32_t loadSize = 0);
    // Writes the data as it is; true when any byte was written.
    bool saveFile(const std::string& filename);

    // Takes over a malloc'd buffer as the data.
    void takeData(uint8_t* data, int32_t size);
    // Takes over a malloc'd buffer and appends its bytes to the data; the buffer is freed in every case unless it
    // became the data.
    void appendOwnedData(uint8_t* data, int32_t size);

    int8_t codecCode() const { return mCodec; }
    int8_t getCodec() const { return mCodec; }
    int8_t getDiscardLevel() const { return mDiscardLevel; }
    void setDiscardLevel(int8_t level) { mDiscardLevel = level; }
    int8_t getLevels() const { return mLevels; }
    void setLevels(int8_t levels) { mLevels = levels; }
    bool isDecoding() const { return mDecoding; }
    bool isDecoded() const { return mDecoded; }

    // Slots 1 to 5 of the image: the base operations with the data lock held and the memory total kept right.
    void deleteData() override;
    uint8_t* allocateData(int32_t size = -1) override;
    uint8_t* reallocateData(int32_t size) override;
    void dump() override;
    void sanityCheck() override;

    // Lower-case extension without the dot; empty for the base.
    virtual std::string preferredExtension() const { return std::string(); }
    // Bytes needed to parse the header; 0 means the whole data.
    virtual int32_t maxHeaderSize() { return 0; }
    // Bytes of the decoded image at a discard level (a negative level means the image's own).
    virtual int32_t calcDataSize(int32_t discardLevel);
    // The best discard level that a number of bytes allows, -1 when none.
    virtual int32_t discardLevelForBytes(int32_t bytes);
    virtual int8_t getRawDiscardLevel() { return mDiscardLevel; }
    virtual bool updateData() = 0;
    // True when the decode is complete; the time budget is in seconds.
    virtual bool decode(VXImageRaw* rawImage, float decodeTime) = 0;
    virtual bool decodeChannels(VXImageRaw* rawImage, float decodeTime, int firstChannel, int maxChannel);
    virtual bool encode(const VXImageRaw* rawImage, float encodeTime) = 0;
    virtual void clearLastError();
    // The message, then " FILE: " and the file name when one is given.
    virtual void recordLastError(const std::string& message, const std::string& filename = std::string());

    // The calling thread's last error, "No Error" when none was recorded.
    static std::string lastErrorText();
    // Sets the calling thread's last-error text directly (codecs that keep a copy of their own forward it).
    static void setThreadLastError(const std::string& message);

    // Bytes held by all live compressed images.
    static int32_t formattedMemoryTotal();

    // How much of a discard level's estimated size a partial download must hold to be decoded at that level.
    static void setMinimalReverseByteRangePercent(int32_t percent);
    static int32_t minimalReverseByteRangePercent();

protected:
    explicit VXImageFormatted(int8_t codec);
    ~VXImageFormatted() override;

    // Adds or removes bytes from the memory total (for codecs that hand buffers around themselves).
    static void addToMemoryTotal(int32_t bytes);

    int8_t mCodec;
    bool mDecoding = false;
    bool mDecoded = false;
    int8_t mDiscardLevel = -1;
    int8_t mLevels = 0;

private:
    // Brings the memory total in line with the data now held.
    void syncMemoryTotal();

    int32_t mAccountedSize = 0;
};
