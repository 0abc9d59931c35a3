// Reading a message delivered as structured data.
#include "vxsdmessagereader.h"

#include <algorithm>
#include <cstring>

#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxerror.h"
#include "vxmessagebuilder.h"
#include "vxquaternion.h"
#include "vxuuid.h"

namespace
{
uint64_t bigEndian(const VXSD& value, size_t bytes)
{
    const VXSD::Binary& data = value.asBinary();
    if (data.size() < bytes)
    {
        return 0;
    }
    uint64_t out = 0;
    for (size_t i = 0; i < bytes; ++i)
    {
        out = (out << 8) | data[i];
    }
    return out;
}

int32_t sizeOfValue(const VXSD& value)
{
    switch (value.type())
    {
    case VXSD::TypeBoolean:
        return 1;
    case VXSD::TypeInteger:
        return 4;
    case VXSD::TypeReal:
    case VXSD::TypeDate:
        return 8;
    case VXSD::TypeString:
        return static_cast<int32_t>(value.asStringRef().size());
    case VXSD::TypeUUID:
        return 16;
    case VXSD::TypeBinary:
        return static_cast<int32_t>(value.asBinary().size());
    case VXSD::TypeURI:
        // The text of the URI, as a string would count it.
        return static_cast<int32_t>(value.asString().size());
    default:
        return 0;
    }
}
} // namespace

VXSDMessageReader::VXSDMessageReader() = default;

VXSDMessageReader::~VXSDMessageReader() = default;

void VXSDMessageReader::setMessage(const char* name, const VXSD& message)
{
    mMessageName = name;
    mMessage = message;
}

const VXSD& VXSDMessageReader::getVXSD(const char* block, const char* var, int32_t blocknum) const
{
    static const VXSD undefined;
    if (!block)
    {
        VX_ERRS() << "NULL block name" << VX_ENDL;
        return undefined;
    }
    if (!var)
    {
        VX_ERRS() << "NULL var name" << VX_ENDL;
        return undefined;
    }
    const VXSD& message = mMessage;
    const VXSD& entry = message[block];
    if (entry.type() == VXSD::TypeArray)
    {
        const VXSD& value = entry[static_cast<size_t>(std::max(blocknum, 0))][var];
        if (value.type() == VXSD::TypeUndefined)
        {
            VX_WARNS() << "var " << var << " not found" << VX_ENDL;
        }
        return value;
    }
    VX_WARNS() << "block " << block << " not found" << VX_ENDL;
    return undefined;
}

void VXSDMessageReader::getBinaryData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum,
                                      int32_t maxSize)
{
    const VXSD::Binary& data = getVXSD(block, var, blocknum).asBinary();
    int32_t length = static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX));
    if (size != 0 && size != length)
    {
        return;
    }
    int32_t copied = std::min(length, maxSize);
    if (copied > 0)
    {
        std::memcpy(datap, data.data(), static_cast<size_t>(copied));
    }
}

void VXSDMessageReader::getBOOL(const char* block, const char* var, bool& value, int32_t blocknum)
{
    value = getVXSD(block, var, blocknum).asBoolean();
}

void VXSDMessageReader::getS8(const char* block, const char* var, int8_t& value, int32_t blocknum)
{
    value = static_cast<int8_t>(getVXSD(block, var, blocknum).asInteger());
}

void VXSDMessageReader::getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum)
{
    value = static_cast<uint8_t>(getVXSD(block, var, blocknum).asInteger());
}

void VXSDMessageReader::getS16(const char* block, const char* var, int16_t& value, int32_t blocknum)
{
    value = static_cast<int16_t>(getVXSD(block, var, blocknum).asInteger());
}

void VXSDMessageReader::getU16(const char* block, const char* var, uint16_t& value, int32_t blocknum)
{
    value = static_cast<uint16_t>(getVXSD(block, var, blocknum).asInteger());
}

void VXSDMessageReader::getS32(const char* block, const char* var, int32_t& value, int32_t blocknum)
{
    value = getVXSD(block, var, blocknum).asInteger();
}

void VXSDMessageReader::getF32(const char* block, const char* var, float& value, int32_t blocknum)
{
    value = static_cast<float>(getVXSD(block, var, blocknum).asReal());
}

void VXSDMessageReader::getU32(const char* block, const char* var, uint32_t& value, int32_t blocknum)
{
    value = static_cast<uint32_t>(bigEndian(getVXSD(block, var, blocknum), 4));
}

void VXSDMessageReader::getU64(const char* block, const char* var, uint64_t& value, int32_t blocknum)
{
    value = bigEndian(getVXSD(block, var, blocknum), 8);
}

void VXSDMessageReader::getF64(const char* block, const char* var, double& value, int32_t blocknum)
{
    value = getVXSD(block, var, blocknum).asReal();
}

void VXSDMessageReader::getVector3(const char* block, const char* var, VXVector3& vec, int32_t blocknum)
{
    const VXSD& value = getVXSD(block, var, blocknum);
    vec.set(static_cast<float>(value[size_t(0)].asReal()), static_cast<float>(value[1].asReal()),
            static_cast<float>(value[2].asReal()));
}

void VXSDMessageReader::getVector4(const char* block, const char* var, VXVector4& vec, int32_t blocknum)
{
    const VXSD& value = getVXSD(block, var, blocknum);
    vec.set(static_cast<float>(value[size_t(0)].asReal()), static_cast<float>(value[1].asReal()),
            static_cast<float>(value[2].asReal()), static_cast<float>(value[3].asReal()));
}

void VXSDMessageReader::getVector3d(const char* block, const char* var, VXVector3d& vec, int32_t blocknum)
{
    const VXSD& value = getVXSD(block, var, blocknum);
    vec.set(value[size_t(0)].asReal(), value[1].asReal(), value[2].asReal());
}

void VXSDMessageReader::getQuat(const char* block, const char* var, VXQuaternion& quat, int32_t blocknum)
{
    const VXSD& value = getVXSD(block, var, blocknum);
    quat = VXQuaternion(static_cast<float>(value[size_t(0)].asReal()), static_cast<float>(value[1].asReal()),
                        static_cast<float>(value[2].asReal()), static_cast<float>(value[3].asReal()));
}

void VXSDMessageReader::getUUID(const char* block, const char* var, VXUUID& uuid, int32_t blocknum)
{
    uuid = getVXSD(block, var, blocknum).asUUID();
}

void VXSDMessageReader::getIPAddr(const char* block, const char* var, uint32_t& ip, int32_t blocknum)
{
    const VXSD::Binary& data = getVXSD(block, var, blocknum).asBinary();
    ip = 0;
    if (data.size() >= 4)
    {
        std::memcpy(&ip, data.data(), 4);
    }
}

void VXSDMessageReader::getIPPort(const char* block, const char* var, uint16_t& port, int32_t blocknum)
{
    port = static_cast<uint16_t>(getVXSD(block, var, blocknum).asInteger());
}

void VXSDMessageReader::getString(const char* block, const char* var, std::string& outstr, int32_t blocknum)
{
    outstr = getVXSD(block, var, blocknum).asString();
}

void VXSDMessageReader::getString(const char* block, const char* var, int32_t bufferSize, char* buffer,
                                  int32_t blocknum)
{
    if (bufferSize <= 0)
    {
        VX_WARNS() << "buffer_size <= 0" << VX_ENDL;
        return;
    }
    std::string text = getVXSD(block, var, blocknum).asString();
    size_t copied = std::min(text.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
}

int32_t VXSDMessageReader::getNumberOfBlocks(const char* block)
{
    const VXSD& message = mMessage;
    return static_cast<int32_t>(message[block ? block : ""].size());
}

int32_t VXSDMessageReader::getSize(const char* block, const char* var)
{
    return getSize(block, 0, var);
}

int32_t VXSDMessageReader::getSize(const char* block, int32_t blocknum, const char* var)
{
    return sizeOfValue(getVXSD(block, var, blocknum));
}

void VXSDMessageReader::clearMessage()
{
    mMessage = VXSD();
}

void VXSDMessageReader::copyToBuilder(VXMessageBuilder& builder) const
{
    builder.copyFromVXSD(mMessage);
}
