// Byte and text forms of the data packer.
#include "vxdatapacker.h"

#include "vxhexdigit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "v2math.h"
#include "v3math.h"
#include "v4color.h"
#include "v4coloru.h"
#include "v4math.h"
#include "vxerror.h"
#include "vxstring.h"
#include "vxuuid.h"

// The byte form copies values as they lie in memory: the wire order is the host's.
static_assert(std::endian::native == std::endian::little, "the data packer assumes a little-endian host");

namespace
{
// Longest line the text form reads; longer lines are cut.
constexpr int32_t PACKER_MAX_LINE = 511;
constexpr int32_t PACKER_LINE_BUFFER = PACKER_MAX_LINE + 1;

const char* packerFieldName(const char* name)
{
    return name ? name : "";
}

// The byte written as two hexadecimal digits at line[pos]; 0 when the line is too short or the digits are bad.
uint8_t packerHexByteAt(const char* line, size_t length, size_t pos)
{
    if (pos >= length)
    {
        return 0;
    }
    int high = vx_hex_value(line[pos]);
    if (high < 0)
    {
        return 0;
    }
    int low = pos + 1 < length ? vx_hex_value(line[pos + 1]) : -1;
    // A single digit reads as its own value, as a "%2x" scan would.
    return low < 0 ? static_cast<uint8_t>(high) : static_cast<uint8_t>(high * 16 + low);
}
} // namespace

// --- VXDataPacker ------------------------------------------------------------------------------------------------

void VXDataPacker::dumpBufferToLog()
{
    VX_ERRS() << "dumpBufferToLog not implemented for this type!" << VX_ENDL;
}

bool VXDataPacker::unpackFixed(float& value, const char* name, bool isSigned, uint32_t intBits, uint32_t fracBits)
{
    uint64_t totalBits = static_cast<uint64_t>(intBits) + fracBits + (isSigned ? 1 : 0);
    uint32_t raw = 0;
    bool ok;
    if (totalBits <= 8)
    {
        uint8_t v = 0;
        ok = unpackU8(v, name);
        raw = v;
    }
    else if (totalBits <= 16)
    {
        uint16_t v = 0;
        ok = unpackU16(v, name);
        raw = v;
    }
    else if (totalBits <= 31)
    {
        ok = unpackU32(raw, name);
    }
    else
    {
        VX_ERRS() << "Bad bit count: " << totalBits << VX_ENDL;
        return false;
    }
    if (!ok)
    {
        return false;
    }
    float result = static_cast<float>(raw) / std::exp2(static_cast<float>(fracBits));
    if (isSigned)
    {
        result -= std::exp2(static_cast<float>(intBits));
    }
    value = result;
    return true;
}

// --- VXDataPackerBinaryBuffer ------------------------------------------------------------------------------------

VXDataPackerBinaryBuffer::VXDataPackerBinaryBuffer(uint8_t* buffer, int32_t size)
    : mBufferStart(buffer), mCursor(buffer), mBufferSize(buffer ? std::max<int32_t>(size, 0) : 0)
{
}

VXDataPackerBinaryBuffer& VXDataPackerBinaryBuffer::operator=(const VXDataPackerBinaryBuffer& other)
{
    if (this == &other)
    {
        return *this;
    }
    if (mBufferSize < other.mBufferSize)
    {
        VX_ERRS() << "Trying to do an assignment with not enough room in the target." << VX_ENDL;
        return *this;
    }
    if (other.mBufferSize > 0)
    {
        std::memmove(mBufferStart, other.mBufferStart, static_cast<size_t>(other.mBufferSize));
    }
    return *this;
}

bool VXDataPackerBinaryBuffer::verifyLength(int32_t dataSize, const char* name)
{
    int64_t position = mCursor - mBufferStart;
    // A negative length would pass the test below and then copy a wrapped-around size.
    if (dataSize < 0 || position > static_cast<int64_t>(mBufferSize) - dataSize)
    {
        VX_WARNS() << "Buffer overflow in BinaryBuffer length verify, field name " << packerFieldName(name) << "!"
                   << VX_ENDL;
        VX_WARNS() << "Current pos: " << position << " Buffer size: " << mBufferSize << " Data size: " << dataSize
                   << VX_ENDL;
        return false;
    }
    return true;
}

void VXDataPackerBinaryBuffer::dumpBufferToLog()
{
    VX_WARNS() << "Binary Buffer Dump, size: " << mBufferSize << VX_ENDL;
    for (int32_t offset = 0; offset < mBufferSize; offset += 16)
    {
        std::string line = vx_format("Offset:%x Data:", static_cast<unsigned>(offset));
        int32_t end = std::min(offset + 16, mBufferSize);
        for (int32_t i = offset; i < end; ++i)
        {
            line += vx_format("%02x ", static_cast<unsigned>(mBufferStart[i]));
        }
        VX_WARNS() << line << VX_ENDL;
    }
}

bool VXDataPackerBinaryBuffer::packBytes(const void* data, int32_t size, const char* name)
{
    if (!verifyLength(size, name))
    {
        return false;
    }
    if (size > 0)
    {
        std::memcpy(mCursor, data, static_cast<size_t>(size));
        mCursor += size;
    }
    return true;
}

bool VXDataPackerBinaryBuffer::unpackBytes(void* data, int32_t size, const char* name)
{
    if (!verifyLength(size, name))
    {
        return false;
    }
    if (size > 0)
    {
        std::memcpy(data, mCursor, static_cast<size_t>(size));
        mCursor += size;
    }
    return true;
}

bool VXDataPackerBinaryBuffer::packString(const std::string& value, const char* name)
{
    if (value.size() >= static_cast<size_t>(INT32_MAX))
    {
        return verifyLength(-1, name);
    }
    return packBytes(value.c_str(), static_cast<int32_t>(value.size()) + 1, name);
}

bool VXDataPackerBinaryBuffer::unpackString(std::string& value, const char* name)
{
    int32_t remaining = mBufferSize - getCurrentSize();
    const void* nul = remaining > 0 ? std::memchr(mCursor, 0, static_cast<size_t>(remaining)) : nullptr;
    if (!nul)
    {
        // No terminator before the end: report it as the overflow it is.
        verifyLength(remaining + 1, name);
        return false;
    }
    int32_t length = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - mCursor);
    if (!verifyLength(length + 1, name))
    {
        return false;
    }
    value.assign(reinterpret_cast<const char*>(mCursor), static_cast<size_t>(length));
    mCursor += length + 1;
    return true;
}

bool VXDataPackerBinaryBuffer::packBinaryData(const uint8_t* value, int32_t size, const char* name)
{
    if (size < 0 || size > INT32_MAX - 4)
    {
        VX_WARNS() << "VXDataPackerBinaryBuffer::packBinaryData invalid size " << size << " for field "
                   << packerFieldName(name) << VX_ENDL;
        return false;
    }
    if (!verifyLength(4 + size, name))
    {
        return false;
    }
    std::memcpy(mCursor, &size, 4);
    mCursor += 4;
    if (size > 0)
    {
        std::memcpy(mCursor, value, static_cast<size_t>(size));
        mCursor += size;
    }
    return true;
}

bool VXDataPackerBinaryBuffer::unpackBinaryData(uint8_t* value, int32_t capacity, int32_t& size, const char* name)
{
    if (!verifyLength(4, name))
    {
        VX_WARNS() << "VXDataPackerBinaryBuffer::unpackBinaryData would unpack invalid data, aborting!" << VX_ENDL;
        size = 0;
        return false;
    }
    if (capacity < 0)
    {
        VX_WARNS() << "VXDataPackerBinaryBuffer::unpackBinaryData passed negative buffer size, aborting!" << VX_ENDL;
        size = 0;
        return false;
    }
    int32_t stored;
    std::memcpy(&stored, mCursor, 4);
    if (stored < 0)
    {
        VX_WARNS() << "VXDataPackerBinaryBuffer::unpackBinaryData unpacked invalid size, aborting!" << VX_ENDL;
        size = 0;
        return false;
    }
    mCursor += 4;
    if (!verifyLength(stored, name))
    {
        VX_WARNS() << "VXDataPackerBinaryBuffer::unpackBinaryData would unpack invalid data, aborting!" << VX_ENDL;
        size = 0;
        return false;
    }
    int32_t copied = std::min(stored, capacity);
    if (copied > 0)
    {
        std::memcpy(value, mCursor, static_cast<size_t>(copied));
    }
    if (copied < stored)
    {
        VX_WARNS() << "VXDataPackerBinaryBuffer::unpackBinaryData buffer too small for data, truncating!" << VX_ENDL;
    }
    mCursor += stored;
    size = stored;
    return true;
}

bool VXDataPackerBinaryBuffer::packBinaryDataFixed(const uint8_t* value, int32_t size, const char* name)
{
    return packBytes(value, size, name);
}

bool VXDataPackerBinaryBuffer::unpackBinaryDataFixed(uint8_t* value, int32_t size, const char* name)
{
    return unpackBytes(value, size, name);
}

bool VXDataPackerBinaryBuffer::packU8(uint8_t value, const char* name)
{
    return packBytes(&value, 1, name);
}

bool VXDataPackerBinaryBuffer::unpackU8(uint8_t& value, const char* name)
{
    return unpackBytes(&value, 1, name);
}

bool VXDataPackerBinaryBuffer::packU16(uint16_t value, const char* name)
{
    return packBytes(&value, 2, name);
}

bool VXDataPackerBinaryBuffer::unpackU16(uint16_t& value, const char* name)
{
    return unpackBytes(&value, 2, name);
}

bool VXDataPackerBinaryBuffer::packS16(int16_t value, const char* name)
{
    return packBytes(&value, 2, name);
}

bool VXDataPackerBinaryBuffer::unpackS16(int16_t& value, const char* name)
{
    return unpackBytes(&value, 2, name);
}

bool VXDataPackerBinaryBuffer::packU32(uint32_t value, const char* name)
{
    return packBytes(&value, 4, name);
}

bool VXDataPackerBinaryBuffer::unpackU32(uint32_t& value, const char* name)
{
    return unpackBytes(&value, 4, name);
}

bool VXDataPackerBinaryBuffer::packS32(int32_t value, const char* name)
{
    return packBytes(&value, 4, name);
}

bool VXDataPackerBinaryBuffer::unpackS32(int32_t& value, const char* name)
{
    return unpackBytes(&value, 4, name);
}

bool VXDataPackerBinaryBuffer::packF32(float value, const char* name)
{
    return packBytes(&value, 4, name);
}

bool VXDataPackerBinaryBuffer::unpackF32(float& value, const char* name)
{
    return unpackBytes(&value, 4, name);
}

bool VXDataPackerBinaryBuffer::packColor4(const VXColor4& value, const char* name)
{
    return packBytes(value.mV, 16, name);
}

bool VXDataPackerBinaryBuffer::unpackColor4(VXColor4& value, const char* name)
{
    return unpackBytes(value.mV, 16, name);
}

bool VXDataPackerBinaryBuffer::packColor4U(const VXColor4U& value, const char* name)
{
    return packBytes(value.mV, 4, name);
}

bool VXDataPackerBinaryBuffer::unpackColor4U(VXColor4U& value, const char* name)
{
    return unpackBytes(value.mV, 4, name);
}

bool VXDataPackerBinaryBuffer::packVector2(const VXVector2& value, const char* name)
{
    return packBytes(value.mV, 8, name);
}

bool VXDataPackerBinaryBuffer::unpackVector2(VXVector2& value, const char* name)
{
    return unpackBytes(value.mV, 8, name);
}

bool VXDataPackerBinaryBuffer::packVector3(const VXVector3& value, const char* name)
{
    return packBytes(value.mV, 12, name);
}

bool VXDataPackerBinaryBuffer::unpackVector3(VXVector3& value, const char* name)
{
    return unpackBytes(value.mV, 12, name);
}

bool VXDataPackerBinaryBuffer::packVector4(const VXVector4& value, const char* name)
{
    return packBytes(value.mV, 16, name);
}

bool VXDataPackerBinaryBuffer::unpackVector4(VXVector4& value, const char* name)
{
    return unpackBytes(value.mV, 16, name);
}

bool VXDataPackerBinaryBuffer::packUUID(const VXUUID& value, const char* name)
{
    return packBytes(value.mData, VXUUID::UUID_BYTES, name);
}

bool VXDataPackerBinaryBuffer::unpackUUID(VXUUID& value, const char* name)
{
    return unpackBytes(value.mData, VXUUID::UUID_BYTES, name);
}

// --- VXDataPackerAsciiBuffer -------------------------------------------------------------------------------------

VXDataPackerAsciiBuffer::VXDataPackerAsciiBuffer(char* buffer, int32_t size)
    : mBufferStart(buffer), mCursor(buffer), mBufferSize(buffer ? std::max<int32_t>(size, 0) : 0)
{
}

int32_t VXDataPackerAsciiBuffer::room() const
{
    return std::max<int32_t>(mBufferSize - static_cast<int32_t>(mCursor - mBufferStart) - 1, 0);
}

bool VXDataPackerAsciiBuffer::writeText(const char* text)
{
    int32_t available = room();
    size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(available))
    {
        if (available > 0)
        {
            std::memcpy(mCursor, text, static_cast<size_t>(available - 1));
            mCursor[available - 1] = '\0';
        }
        mCursor += available;
        return false;
    }
    std::memcpy(mCursor, text, length + 1);
    mCursor += length;
    return true;
}

void VXDataPackerAsciiBuffer::getValueStr(const char* /*name*/, char* dest, int32_t destSize)
{
    // The buffer's last byte is the text's terminator, never part of a line.
    int32_t position = static_cast<int32_t>(mCursor - mBufferStart);
    int32_t available = std::max<int32_t>(mBufferSize - 1 - position, 0);
    int32_t count = 0;
    int32_t limit = std::min(available, PACKER_MAX_LINE);
    while (count < limit && mCursor[count] != '\n' && mCursor[count] != '\0')
    {
        ++count;
    }
    if (dest && destSize > 0)
    {
        int32_t copied = std::min(count, destSize - 1);
        std::memcpy(dest, mCursor, static_cast<size_t>(copied));
        dest[copied] = '\0';
    }
    // Past the newline, but never past the reserved last byte.
    int32_t last = std::max<int32_t>(mBufferSize - 1, 0);
    mCursor = mBufferStart + std::min(position + count + 1, std::max(last, position));
}

bool VXDataPackerAsciiBuffer::packString(const std::string& value, const char* /*name*/)
{
    if (!writeText((value + "\n").c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packString: string truncated: " << value << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackString(std::string& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    value = line;
    return true;
}

bool VXDataPackerAsciiBuffer::packBinaryData(const uint8_t* value, int32_t size, const char* /*name*/)
{
    if (!writeText(vx_format("%010d ", size).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packBinaryData: number truncated: " << size << VX_ENDL;
        return true;
    }
    for (int32_t i = 0; i < size; ++i)
    {
        if (!writeText(vx_format("%02x ", static_cast<unsigned>(value[i])).c_str()))
        {
            VX_WARNS() << "VXDataPackerAsciiBuffer::packBinaryData: data truncated: " << VX_ENDL;
            return true;
        }
    }
    if (!writeText("\n"))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packBinaryData: newline truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackBinaryData(uint8_t* value, int32_t capacity, int32_t& size, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    if (capacity < 0)
    {
        VX_WARNS() << "VXDataPackerBinaryBuffer::unpackBinaryData passed negative buffer size, aborting!" << VX_ENDL;
        size = 0;
        return false;
    }
    int stored = 0;
    if (std::sscanf(line, "%10d", &stored) != 1 || stored < 0)
    {
        stored = 0;
    }
    size = stored;
    int32_t count = std::min<int32_t>(stored, capacity);
    if (count != stored)
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::unpackBinaryData: buffer too small for data, truncating!" << VX_ENDL;
    }
    // Bytes the line does not hold read as 0: nothing is read beyond the line.
    size_t length = std::strlen(line);
    for (int32_t i = 0; i < count; ++i)
    {
        value[i] = packerHexByteAt(line, length, 11 + 3 * static_cast<size_t>(i));
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packBinaryDataFixed(const uint8_t* value, int32_t size, const char* /*name*/)
{
    for (int32_t i = 0; i < size; ++i)
    {
        if (!writeText(vx_format("%02x ", static_cast<unsigned>(value[i])).c_str()))
        {
            VX_WARNS() << "VXDataPackerAsciiBuffer::packBinaryDataFixed: data truncated: " << VX_ENDL;
            return true;
        }
    }
    if (!writeText("\n"))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packBinaryDataFixed: newline truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackBinaryDataFixed(uint8_t* value, int32_t size, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    size_t length = std::strlen(line);
    for (int32_t i = 0; i < size; ++i)
    {
        value[i] = packerHexByteAt(line, length, 3 * static_cast<size_t>(i));
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packU8(uint8_t value, const char* /*name*/)
{
    if (!writeText(vx_format("%d\n", static_cast<int>(value)).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packU8: val truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackU8(uint8_t& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    int parsed;
    if (std::sscanf(line, "%d", &parsed) == 1)
    {
        value = static_cast<uint8_t>(parsed);
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packU16(uint16_t value, const char* /*name*/)
{
    if (!writeText(vx_format("%d\n", static_cast<int>(value)).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packU16: val truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackU16(uint16_t& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    int parsed;
    if (std::sscanf(line, "%d", &parsed) == 1)
    {
        value = static_cast<uint16_t>(parsed);
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packS16(int16_t value, const char* /*name*/)
{
    if (!writeText(vx_format("%d\n", static_cast<int>(value)).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packS16: val truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackS16(int16_t& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    int parsed;
    if (std::sscanf(line, "%d", &parsed) == 1)
    {
        value = static_cast<int16_t>(parsed);
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packU32(uint32_t value, const char* /*name*/)
{
    if (!writeText(vx_format("%u\n", value).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packU32: val truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackU32(uint32_t& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    unsigned parsed;
    if (std::sscanf(line, "%u", &parsed) == 1)
    {
        value = parsed;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packS32(int32_t value, const char* /*name*/)
{
    if (!writeText(vx_format("%d\n", value).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packS32: val truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackS32(int32_t& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    int parsed;
    if (std::sscanf(line, "%d", &parsed) == 1)
    {
        value = parsed;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packF32(float value, const char* /*name*/)
{
    if (!writeText(vx_format("%f\n", static_cast<double>(value)).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packF32: val truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackF32(float& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    float parsed;
    if (std::sscanf(line, "%f", &parsed) == 1)
    {
        value = parsed;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packColor4(const VXColor4& value, const char* /*name*/)
{
    if (!writeText(vx_format("%f %f %f %f\n", static_cast<double>(value.mV[0]), static_cast<double>(value.mV[1]),
                             static_cast<double>(value.mV[2]), static_cast<double>(value.mV[3]))
                       .c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packColor4: truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackColor4(VXColor4& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    float v[4];
    if (std::sscanf(line, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) == 4)
    {
        std::copy(v, v + 4, value.mV);
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packColor4U(const VXColor4U& value, const char* /*name*/)
{
    if (!writeText(vx_format("%d %d %d %d\n", static_cast<int>(value.mV[0]), static_cast<int>(value.mV[1]),
                             static_cast<int>(value.mV[2]), static_cast<int>(value.mV[3]))
                       .c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packColor4U: truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackColor4U(VXColor4U& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    int v[4];
    if (std::sscanf(line, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) == 4)
    {
        for (int i = 0; i < 4; ++i)
        {
            value.mV[i] = static_cast<uint8_t>(v[i]);
        }
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packVector2(const VXVector2& value, const char* /*name*/)
{
    if (!writeText(vx_format("%f %f\n", static_cast<double>(value.mV[0]), static_cast<double>(value.mV[1])).c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packVector2: truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackVector2(VXVector2& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    float v[2];
    if (std::sscanf(line, "%f %f", &v[0], &v[1]) == 2)
    {
        value.mV[0] = v[0];
        value.mV[1] = v[1];
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packVector3(const VXVector3& value, const char* /*name*/)
{
    if (!writeText(vx_format("%f %f %f\n", static_cast<double>(value.mV[0]), static_cast<double>(value.mV[1]),
                             static_cast<double>(value.mV[2]))
                       .c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packVector3: truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackVector3(VXVector3& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    float v[3];
    if (std::sscanf(line, "%f %f %f", &v[0], &v[1], &v[2]) == 3)
    {
        std::copy(v, v + 3, value.mV);
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packVector4(const VXVector4& value, const char* /*name*/)
{
    if (!writeText(vx_format("%f %f %f %f\n", static_cast<double>(value.mV[0]), static_cast<double>(value.mV[1]),
                             static_cast<double>(value.mV[2]), static_cast<double>(value.mV[3]))
                       .c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packVector4: truncated: " << VX_ENDL;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackVector4(VXVector4& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    float v[4];
    if (std::sscanf(line, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) == 4)
    {
        std::copy(v, v + 4, value.mV);
    }
    return true;
}

bool VXDataPackerAsciiBuffer::packUUID(const VXUUID& value, const char* /*name*/)
{
    if (!writeText((value.asString() + "\n").c_str()))
    {
        VX_WARNS() << "VXDataPackerAsciiBuffer::packUUID: truncated: " << VX_ENDL;
        return false;
    }
    return true;
}

bool VXDataPackerAsciiBuffer::unpackUUID(VXUUID& value, const char* name)
{
    char line[PACKER_LINE_BUFFER];
    getValueStr(name, line, PACKER_LINE_BUFFER);
    char word[64] = "";
    if (std::sscanf(line, "%63s", word) != 1)
    {
        word[0] = '\0';
    }
    value.set(word, true);
    return true;
}
