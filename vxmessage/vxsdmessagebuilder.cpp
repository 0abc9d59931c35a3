// Building a message as structured data.
#include "vxsdmessagebuilder.h"

#include <array>
#include <cstring>

#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxerror.h"
#include "vxmsgmessagedata.h"
#include "vxquaternion.h"
#include "vxsdserialize.h"
#include "vxuuid.h"

namespace
{
VXSD bigEndian(uint64_t value, int bytes)
{
    VXSD::Binary out(static_cast<size_t>(bytes));
    for (int i = 0; i < bytes; ++i)
    {
        out[static_cast<size_t>(i)] = static_cast<unsigned char>((value >> (8 * (bytes - 1 - i))) & 0xFF);
    }
    return VXSD(std::move(out));
}

VXSD reals(std::initializer_list<double> values)
{
    VXSD array = VXSD::emptyArray();
    for (double v : values)
    {
        array.append(VXSD(v));
    }
    return array;
}

template <typename T> T storedValue(const VXMsgVarData& var)
{
    T value{};
    if (var.getData() && var.getSize() >= static_cast<int32_t>(sizeof(T)))
    {
        std::memcpy(&value, var.getData(), sizeof(T));
    }
    return value;
}
} // namespace

VXSDMessageBuilder::VXSDMessageBuilder() : mCurrentMessage(VXSD::emptyMap()) {}

VXSDMessageBuilder::~VXSDMessageBuilder() = default;

void VXSDMessageBuilder::newMessage(const char* name)
{
    mbSBuilt = false;
    mbSClear = false;
    mCurrentMessage = VXSD::emptyMap();
    mMessageName = name ? name : "";
    mHasBlock = false;
}

void VXSDMessageBuilder::clearMessage()
{
    mbSBuilt = false;
    mbSClear = true;
    mCurrentMessage = VXSD::emptyMap();
    mMessageName.clear();
    mHasBlock = false;
}

void VXSDMessageBuilder::nextBlock(const char* blockName)
{
    std::string name = blockName ? blockName : "";
    VXSD& entry = mCurrentMessage[name];
    if (entry.type() == VXSD::TypeUndefined)
    {
        entry[size_t(0)] = VXSD::emptyMap();
        mCurrentIndex = 0;
    }
    else if (entry.type() == VXSD::TypeArray)
    {
        entry.append(VXSD::emptyMap());
        mCurrentIndex = entry.size() - 1;
    }
    else
    {
        VX_ERRS() << "existing block not array" << VX_ENDL;
        return;
    }
    mCurrentBlock = std::move(name);
    mHasBlock = true;
}

int32_t VXSDMessageBuilder::getMessageSize()
{
    return mCurrentMessage.size() > 0 ? 1 : 0;
}

void VXSDMessageBuilder::add(const char* varName, VXSD value)
{
    if (!mHasBlock)
    {
        VX_ERRS() << "setBlock not called prior to addData" << VX_ENDL;
        return;
    }
    mCurrentMessage[mCurrentBlock][mCurrentIndex][varName ? varName : ""] = std::move(value);
}

void VXSDMessageBuilder::addBinaryData(const char* varName, const void* data, int32_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    VXSD::Binary copy;
    if (bytes && size > 0)
    {
        copy.assign(bytes, bytes + size);
    }
    add(varName, VXSD(std::move(copy)));
}

void VXSDMessageBuilder::addBOOL(const char* varName, bool value)
{
    add(varName, VXSD(value));
}

void VXSDMessageBuilder::addS8(const char* varName, int8_t value)
{
    add(varName, VXSD(static_cast<int32_t>(value)));
}

void VXSDMessageBuilder::addU8(const char* varName, uint8_t value)
{
    add(varName, VXSD(static_cast<int32_t>(value)));
}

void VXSDMessageBuilder::addS16(const char* varName, int16_t value)
{
    add(varName, VXSD(static_cast<int32_t>(value)));
}

void VXSDMessageBuilder::addU16(const char* varName, uint16_t value)
{
    add(varName, VXSD(static_cast<int32_t>(value)));
}

void VXSDMessageBuilder::addF32(const char* varName, float value)
{
    add(varName, VXSD(static_cast<double>(value)));
}

void VXSDMessageBuilder::addS32(const char* varName, int32_t value)
{
    add(varName, VXSD(value));
}

void VXSDMessageBuilder::addU32(const char* varName, uint32_t value)
{
    add(varName, bigEndian(value, 4));
}

void VXSDMessageBuilder::addU64(const char* varName, uint64_t value)
{
    add(varName, bigEndian(value, 8));
}

void VXSDMessageBuilder::addF64(const char* varName, double value)
{
    add(varName, VXSD(value));
}

void VXSDMessageBuilder::addVector3(const char* varName, const VXVector3& vec)
{
    add(varName, reals({vec.mV[0], vec.mV[1], vec.mV[2]}));
}

void VXSDMessageBuilder::addVector4(const char* varName, const VXVector4& vec)
{
    add(varName, reals({vec.mV[0], vec.mV[1], vec.mV[2], vec.mV[3]}));
}

void VXSDMessageBuilder::addVector3d(const char* varName, const VXVector3d& vec)
{
    add(varName, reals({vec.mdV[0], vec.mdV[1], vec.mdV[2]}));
}

void VXSDMessageBuilder::addQuat(const char* varName, const VXQuaternion& quat)
{
    add(varName, reals({quat.mQ[0], quat.mQ[1], quat.mQ[2], quat.mQ[3]}));
}

void VXSDMessageBuilder::addUUID(const char* varName, const VXUUID& uuid)
{
    add(varName, VXSD(uuid));
}

void VXSDMessageBuilder::addIPAddr(const char* varName, uint32_t ip)
{
    // As held: network byte order, first octet first in memory.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&ip);
    add(varName, VXSD(VXSD::Binary(bytes, bytes + 4)));
}

void VXSDMessageBuilder::addIPPort(const char* varName, uint16_t port)
{
    add(varName, VXSD(static_cast<int32_t>(port)));
}

void VXSDMessageBuilder::addString(const char* varName, const std::string& value)
{
    add(varName, VXSD(value));
}

void VXSDMessageBuilder::addString(const char* varName, const char* value)
{
    add(varName, VXSD(value ? value : ""));
}

void VXSDMessageBuilder::copyFromVXSD(const VXSD& data)
{
    mCurrentMessage = data;
    mHasBlock = false;
    VX_DEBUGS() << mCurrentMessage << VX_ENDL;
}

void VXSDMessageBuilder::copyFromMessageData(const VXMsgMessageData& data)
{
    int32_t remaining = 0;
    const char* blockName = nullptr;
    for (const auto& [key, block] : data.getBlocks())
    {
        if (remaining <= 0)
        {
            remaining = block->mBlockNumber;
            blockName = block->mName;
        }
        --remaining;
        nextBlock(blockName);
        for (const auto& varPtr : block->getVariables())
        {
            const VXMsgVarData& var = *varPtr;
            const char* name = var.getName();
            int32_t size = var.getSize() > 0 ? var.getSize() : 0;
            const uint8_t* bytes = var.getData();
            switch (var.getType())
            {
            case MVT_FIXED:
            case MVT_S16Array:
                addBinaryData(name, bytes, size);
                break;
            case MVT_VARIABLE:
                if (var.getDataSize() == 1 && size > 0 && bytes && bytes[size - 1] == 0)
                {
                    addString(name, std::string(reinterpret_cast<const char*>(bytes), size_t(size - 1)));
                }
                else
                {
                    addBinaryData(name, bytes, size);
                }
                break;
            case MVT_U8:
                addU8(name, storedValue<uint8_t>(var));
                break;
            case MVT_U16:
                addU16(name, storedValue<uint16_t>(var));
                break;
            case MVT_U32:
                addU32(name, storedValue<uint32_t>(var));
                break;
            case MVT_U64:
                addU64(name, storedValue<uint64_t>(var));
                break;
            case MVT_S8:
                addS8(name, storedValue<int8_t>(var));
                break;
            case MVT_S16:
                addS16(name, storedValue<int16_t>(var));
                break;
            case MVT_S32:
                addS32(name, storedValue<int32_t>(var));
                break;
            case MVT_S64:
                addS32(name, static_cast<int32_t>(storedValue<int64_t>(var)));
                break;
            case MVT_F32:
                addF32(name, storedValue<float>(var));
                break;
            case MVT_F64:
                addF64(name, storedValue<double>(var));
                break;
            case MVT_VXVector3:
            {
                auto v = storedValue<std::array<float, 3>>(var);
                addVector3(name, VXVector3(v[0], v[1], v[2]));
                break;
            }
            case MVT_VXVector3d:
            {
                auto v = storedValue<std::array<double, 3>>(var);
                addVector3d(name, VXVector3d(v[0], v[1], v[2]));
                break;
            }
            case MVT_VXVector4:
            {
                auto v = storedValue<std::array<float, 4>>(var);
                addVector4(name, VXVector4(v[0], v[1], v[2], v[3]));
                break;
            }
            case MVT_VXQuaternion:
            {
                auto v = storedValue<std::array<float, 3>>(var);
                VXQuaternion quat;
                quat.unpackXYZ(VXVector3(v[0], v[1], v[2]));
                addQuat(name, quat);
                break;
            }
            case MVT_VXUUID:
            {
                VXUUID id;
                if (bytes && size >= 16)
                {
                    std::memcpy(id.mData, bytes, 16);
                }
                addUUID(name, id);
                break;
            }
            case MVT_BOOL:
                addBOOL(name, storedValue<uint8_t>(var) != 0);
                break;
            case MVT_IP_ADDR:
                addIPAddr(name, storedValue<uint32_t>(var));
                break;
            case MVT_IP_PORT:
            {
                // Held big-endian in the message data.
                auto b = storedValue<std::array<uint8_t, 2>>(var);
                addIPPort(name, static_cast<uint16_t>((b[0] << 8) | b[1]));
                break;
            }
            case MVT_U16Vec3:
                addBinaryData(name, bytes, size < 6 ? size : 6);
                break;
            case MVT_U16Quat:
                addBinaryData(name, bytes, size < 8 ? size : 8);
                break;
            default:
                VX_WARNS() << "Unknown type in conversion of message to VXSD" << VX_ENDL;
                break;
            }
        }
    }
}
