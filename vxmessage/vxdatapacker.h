// VXDataPacker and its byte and text forms: typed values written to and read from a caller's buffer in sequence.
#pragma once

#include <cstdint>
#include <string>

class VXColor4;
class VXColor4U;
class VXUUID;
class VXVector2;
class VXVector3;
class VXVector4;

// Reader and writer must call the same operations in the same order: the data carries no type information.
// The name of each field appears only in warnings (byte form); the text form ignores it.
class VXDataPacker
{
public:
    virtual ~VXDataPacker() = default;

    virtual void reset() = 0;
    // Only the byte form can dump its buffer; asking the base is a programming error.
    virtual void dumpBufferToLog();
    virtual bool hasNext() const = 0;
    bool hasMoreData() const { return hasNext(); }

    virtual bool packString(const std::string& value, const char* name) = 0;
    virtual bool unpackString(std::string& value, const char* name) = 0;
    virtual bool packBinaryData(const uint8_t* value, int32_t size, const char* name) = 0;
    // Copies at most capacity bytes but moves past the whole stored item; size receives the stored length.
    virtual bool unpackBinaryData(uint8_t* value, int32_t capacity, int32_t& size, const char* name) = 0;
    virtual bool packBinaryDataFixed(const uint8_t* value, int32_t size, const char* name) = 0;
    virtual bool unpackBinaryDataFixed(uint8_t* value, int32_t size, const char* name) = 0;
    virtual bool packU8(uint8_t value, const char* name) = 0;
    virtual bool unpackU8(uint8_t& value, const char* name) = 0;
    virtual bool packU16(uint16_t value, const char* name) = 0;
    virtual bool unpackU16(uint16_t& value, const char* name) = 0;
    virtual bool packS16(int16_t value, const char* name) = 0;
    virtual bool unpackS16(int16_t& value, const char* name) = 0;
    virtual bool packU32(uint32_t value, const char* name) = 0;
    virtual bool unpackU32(uint32_t& value, const char* name) = 0;
    virtual bool packS32(int32_t value, const char* name) = 0;
    virtual bool unpackS32(int32_t& value, const char* name) = 0;
    virtual bool packF32(float value, const char* name) = 0;
    virtual bool unpackF32(float& value, const char* name) = 0;
    virtual bool packColor4(const VXColor4& value, const char* name) = 0;
    virtual bool unpackColor4(VXColor4& value, const char* name) = 0;
    virtual bool packColor4U(const VXColor4U& value, const char* name) = 0;
    virtual bool unpackColor4U(VXColor4U& value, const char* name) = 0;
    virtual bool packVector2(const VXVector2& value, const char* name) = 0;
    virtual bool unpackVector2(VXVector2& value, const char* name) = 0;
    virtual bool packVector3(const VXVector3& value, const char* name) = 0;
    virtual bool unpackVector3(VXVector3& value, const char* name) = 0;
    virtual bool packVector4(const VXVector4& value, const char* name) = 0;
    virtual bool unpackVector4(VXVector4& value, const char* name) = 0;
    virtual bool packUUID(const VXUUID& value, const char* name) = 0;
    virtual bool unpackUUID(VXUUID& value, const char* name) = 0;

    // An unsigned fixed-point number of intBits.fracBits, with one more bit when signed (then offset by
    // 2^intBits). More than 31 bits in all is a programming error. On a failed read value is unchanged.
    bool unpackFixed(float& value, const char* name, bool isSigned, uint32_t intBits, uint32_t fracBits);
};

// Little-endian values without names, separators or type tags. Refuses any access past the buffer's end.
class VXDataPackerBinaryBuffer : public VXDataPacker
{
public:
    VXDataPackerBinaryBuffer() = default;
    // The buffer is the caller's and must outlive the packer.
    VXDataPackerBinaryBuffer(uint8_t* buffer, int32_t size);
    // Copies the other packer's whole buffer into this one's; this buffer must be at least as large.
    VXDataPackerBinaryBuffer& operator=(const VXDataPackerBinaryBuffer& other);
    VXDataPackerBinaryBuffer(const VXDataPackerBinaryBuffer&) = delete;

    void reset() override { mCursor = mBufferStart; }
    void dumpBufferToLog() override;
    bool hasNext() const override { return getCurrentSize() < mBufferSize; }
    int32_t getCurrentSize() const { return static_cast<int32_t>(mCursor - mBufferStart); }
    int32_t getBufferSize() const { return mBufferSize; }
    // Whether dataSize more bytes fit after the cursor; warns with the field name when not.
    bool verifyLength(int32_t dataSize, const char* name);

    bool packString(const std::string& value, const char* name) override;
    bool unpackString(std::string& value, const char* name) override;
    bool packBinaryData(const uint8_t* value, int32_t size, const char* name) override;
    bool unpackBinaryData(uint8_t* value, int32_t capacity, int32_t& size, const char* name) override;
    bool packBinaryDataFixed(const uint8_t* value, int32_t size, const char* name) override;
    bool unpackBinaryDataFixed(uint8_t* value, int32_t size, const char* name) override;
    bool packU8(uint8_t value, const char* name) override;
    bool unpackU8(uint8_t& value, const char* name) override;
    bool packU16(uint16_t value, const char* name) override;
    bool unpackU16(uint16_t& value, const char* name) override;
    bool packS16(int16_t value, const char* name) override;
    bool unpackS16(int16_t& value, const char* name) override;
    bool packU32(uint32_t value, const char* name) override;
    bool unpackU32(uint32_t& value, const char* name) override;
    bool packS32(int32_t value, const char* name) override;
    bool unpackS32(int32_t& value, const char* name) override;
    bool packF32(float value, const char* name) override;
    bool unpackF32(float& value, const char* name) override;
    bool packColor4(const VXColor4& value, const char* name) override;
    bool unpackColor4(VXColor4& value, const char* name) override;
    bool packColor4U(const VXColor4U& value, const char* name) override;
    bool unpackColor4U(VXColor4U& value, const char* name) override;
    bool packVector2(const VXVector2& value, const char* name) override;
    bool unpackVector2(VXVector2& value, const char* name) override;
    bool packVector3(const VXVector3& value, const char* name) override;
    bool unpackVector3(VXVector3& value, const char* name) override;
    bool packVector4(const VXVector4& value, const char* name) override;
    bool unpackVector4(VXVector4& value, const char* name) override;
    bool packUUID(const VXUUID& value, const char* name) override;
    bool unpackUUID(VXUUID& value, const char* name) override;

protected:
    bool packBytes(const void* data, int32_t size, const char* name);
    bool unpackBytes(void* data, int32_t size, const char* name);

    uint8_t* mBufferStart = nullptr;
    uint8_t* mCursor = nullptr;
    int32_t mBufferSize = 0;
};

// One value a line of text; the buffer's last byte is kept for the terminating NUL. Never refuses: a value that
// does not fit is cut at the buffer's end with a warning, and a line that does not parse leaves the value as it
// was.
class VXDataPackerAsciiBuffer : public VXDataPacker
{
public:
    VXDataPackerAsciiBuffer() = default;
    // The buffer is the caller's and must outlive the packer.
    VXDataPackerAsciiBuffer(char* buffer, int32_t size);

    void reset() override { mCursor = mBufferStart; }
    bool hasNext() const override { return getCurrentSize() < mBufferSize; }
    // Counts the terminating NUL.
    int32_t getCurrentSize() const { return static_cast<int32_t>(mCursor - mBufferStart) + 1; }
    int32_t getBufferSize() const { return mBufferSize; }
    // Reads the line at the cursor (at most 511 characters) into dest, NUL-terminated and cut to destSize.
    void getValueStr(const char* name, char* dest, int32_t destSize);

    bool packString(const std::string& value, const char* name) override;
    bool unpackString(std::string& value, const char* name) override;
    bool packBinaryData(const uint8_t* value, int32_t size, const char* name) override;
    bool unpackBinaryData(uint8_t* value, int32_t capacity, int32_t& size, const char* name) override;
    bool packBinaryDataFixed(const uint8_t* value, int32_t size, const char* name) override;
    bool unpackBinaryDataFixed(uint8_t* value, int32_t size, const char* name) override;
    bool packU8(uint8_t value, const char* name) override;
    bool unpackU8(uint8_t& value, const char* name) override;
    bool packU16(uint16_t value, const char* name) override;
    bool unpackU16(uint16_t& value, const char* name) override;
    bool packS16(int16_t value, const char* name) override;
    bool unpackS16(int16_t& value, const char* name) override;
    bool packU32(uint32_t value, const char* name) override;
    bool unpackU32(uint32_t& value, const char* name) override;
    bool packS32(int32_t value, const char* name) override;
    bool unpackS32(int32_t& value, const char* name) override;
    bool packF32(float value, const char* name) override;
    bool unpackF32(float& value, const char* name) override;
    bool packColor4(const VXColor4& value, const char* name) override;
    bool unpackColor4(VXColor4& value, const char* name) override;
    bool packColor4U(const VXColor4U& value, const char* name) override;
    bool unpackColor4U(VXColor4U& value, const char* name) override;
    bool packVector2(const VXVector2& value, const char* name) override;
    bool unpackVector2(VXVector2& value, const char* name) override;
    bool packVector3(const VXVector3& value, const char* name) override;
    bool unpackVector3(VXVector3& value, const char* name) override;
    bool packVector4(const VXVector4& value, const char* name) override;
    bool unpackVector4(VXVector4& value, const char* name) override;
    bool packUUID(const VXUUID& value, const char* name) override;
    bool unpackUUID(VXUUID& value, const char* name) override;

protected:
    // Bytes that may still be written before the reserved last byte.
    int32_t room() const;
    // Formats one piece at the cursor; false (and the cursor moved to the reserved byte) when it did not fit.
    bool writeText(const char* text);

    char* mBufferStart = nullptr;
    char* mCursor = nullptr;
    int32_t mBufferSize = 0;
};
