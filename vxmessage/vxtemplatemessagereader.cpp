// Decoding received template-encoded messages and typed reads of their fields.
#include "vxtemplatemessagereader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxerror.h"
#include "vxfasttimer.h"
#include "vxhost.h"
#include "vxmessagesystem.h"
#include "vxquaternion.h"
#include "vxsd.h"
#include "vxuuid.h"
#include "vxzerocode.h"

namespace
{
const char* readerName(const char* name)
{
    return name ? name : "";
}

// Received strings read into a string object are cut here.
constexpr int32_t MAX_STRING_SIZE = 1200;

VXTrace::BlockTimerStatHandle FTM_PROCESS_MESSAGES("Process Messages");
} // namespace

VXTemplateMessageReader::~VXTemplateMessageReader() = default;

void VXTemplateMessageReader::setMessageData(std::unique_ptr<VXMsgMessageData> data, int32_t receivedSize)
{
    vx_recycle_message_data(mCurrentRMessageData, mSpareRMessageData);
    mCurrentRMessageData = std::move(data);
    mReceiveSize = receivedSize;
}

void VXTemplateMessageReader::getData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum,
                                      int32_t maxSize)
{
    if (mReceiveSize == -1)
    {
        VX_ERRS() << "No message waiting for decode 2!" << VX_ENDL;
        return;
    }
    if (!mCurrentRMessageData)
    {
        VX_ERRS() << "Invalid mCurrentMessageData in getData!" << VX_ENDL;
        return;
    }
    const VXMsgBlockData* blockData = mCurrentRMessageData->findBlock(block, blocknum);
    if (!blockData)
    {
        VX_ERRS() << "Block " << readerName(block) << " #" << blocknum << " not in message "
                  << readerName(mCurrentRMessageData->mName) << VX_ENDL;
        return;
    }
    const VXMsgVarData* varData = blockData->findVariable(var);
    if (!varData)
    {
        VX_ERRS() << "Variable " << readerName(var) << " not in message " << readerName(mCurrentRMessageData->mName)
                  << " block " << readerName(block) << VX_ENDL;
        return;
    }
    int32_t fieldSize = std::max(varData->getSize(), 0);
    if (size && size != fieldSize)
    {
        VX_ERRS() << "Msg " << readerName(mCurrentRMessageData->mName) << " variable " << readerName(var) << " is size "
                  << varData->getSize() << " but copying into buffer of size " << size << VX_ENDL;
        return;
    }
    int32_t copied = fieldSize;
    if (maxSize < fieldSize)
    {
        VX_WARNS() << "Msg " << readerName(mCurrentRMessageData->mName) << " variable " << readerName(var)
                   << " is size " << varData->getSize() << " but truncated to max size of " << maxSize << VX_ENDL;
        copied = std::max(maxSize, 0);
    }
    if (copied > 0 && varData->getData())
    {
        std::memcpy(datap, varData->getData(), static_cast<size_t>(copied));
    }
}

void VXTemplateMessageReader::getBinaryData(const char* block, const char* var, void* datap, int32_t size,
                                            int32_t blocknum, int32_t maxSize)
{
    getData(block, var, datap, size, blocknum, maxSize);
}

void VXTemplateMessageReader::getBOOL(const char* block, const char* var, bool& value, int32_t blocknum)
{
    uint8_t byte = 0;
    getData(block, var, &byte, 1, blocknum, INT32_MAX);
    value = byte != 0;
}

void VXTemplateMessageReader::getS8(const char* block, const char* var, int8_t& value, int32_t blocknum)
{
    getData(block, var, &value, 1, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum)
{
    getData(block, var, &value, 1, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getS16(const char* block, const char* var, int16_t& value, int32_t blocknum)
{
    getData(block, var, &value, 2, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getU16(const char* block, const char* var, uint16_t& value, int32_t blocknum)
{
    getData(block, var, &value, 2, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getS32(const char* block, const char* var, int32_t& value, int32_t blocknum)
{
    getData(block, var, &value, 4, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getU32(const char* block, const char* var, uint32_t& value, int32_t blocknum)
{
    getData(block, var, &value, 4, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getU64(const char* block, const char* var, uint64_t& value, int32_t blocknum)
{
    getData(block, var, &value, 8, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getF32(const char* block, const char* var, float& value, int32_t blocknum)
{
    getData(block, var, &value, 4, blocknum, INT32_MAX);
    if (!std::isfinite(value))
    {
        VX_WARNS() << "non-finite in getF32Fast " << readerName(block) << " " << readerName(var) << VX_ENDL;
        value = 0.f;
    }
}

void VXTemplateMessageReader::getF64(const char* block, const char* var, double& value, int32_t blocknum)
{
    getData(block, var, &value, 8, blocknum, INT32_MAX);
    if (!std::isfinite(value))
    {
        VX_WARNS() << "non-finite in getF64Fast " << readerName(block) << " " << readerName(var) << VX_ENDL;
        value = 0.0;
    }
}

void VXTemplateMessageReader::getVector3(const char* block, const char* var, VXVector3& vec, int32_t blocknum)
{
    float v[3] = {};
    getData(block, var, v, 12, blocknum, INT32_MAX);
    vec.set(v[0], v[1], v[2]);
    if (!vec.isFinite())
    {
        VX_WARNS() << "non-finite in getVector3Fast " << readerName(block) << " " << readerName(var) << VX_ENDL;
        vec.set(0.f, 0.f, 0.f);
    }
}

void VXTemplateMessageReader::getVector4(const char* block, const char* var, VXVector4& vec, int32_t blocknum)
{
    float v[4] = {};
    getData(block, var, v, 16, blocknum, INT32_MAX);
    vec.set(v[0], v[1], v[2], v[3]);
    if (!vec.isFinite())
    {
        VX_WARNS() << "non-finite in getVector4Fast " << readerName(block) << " " << readerName(var) << VX_ENDL;
        vec.set(0.f, 0.f, 0.f, 0.f);
    }
}

void VXTemplateMessageReader::getVector3d(const char* block, const char* var, VXVector3d& vec, int32_t blocknum)
{
    double v[3] = {};
    getData(block, var, v, 24, blocknum, INT32_MAX);
    vec.set(v[0], v[1], v[2]);
    if (!vec.isFinite())
    {
        VX_WARNS() << "non-finite in getVector3dFast " << readerName(block) << " " << readerName(var) << VX_ENDL;
        vec.set(0.0, 0.0, 0.0);
    }
}

void VXTemplateMessageReader::getQuat(const char* block, const char* var, VXQuaternion& quat, int32_t blocknum)
{
    float v[3] = {};
    getData(block, var, v, 12, blocknum, INT32_MAX);
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
    {
        VX_WARNS() << "non-finite in getQuatFast " << readerName(block) << " " << readerName(var) << VX_ENDL;
        quat = VXQuaternion();
        return;
    }
    quat.unpackXYZ(VXVector3(v[0], v[1], v[2]));
}

void VXTemplateMessageReader::getUUID(const char* block, const char* var, VXUUID& uuid, int32_t blocknum)
{
    getData(block, var, uuid.mData, 16, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getIPAddr(const char* block, const char* var, uint32_t& ip, int32_t blocknum)
{
    getData(block, var, &ip, 4, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getIPPort(const char* block, const char* var, uint16_t& port, int32_t blocknum)
{
    uint8_t bytes[2] = {};
    getData(block, var, bytes, 2, blocknum, INT32_MAX);
    port = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

void VXTemplateMessageReader::getString(const char* block, const char* var, std::string& outstr, int32_t blocknum)
{
    char buffer[MAX_STRING_SIZE + 1] = {};
    getData(block, var, buffer, 0, blocknum, MAX_STRING_SIZE);
    buffer[MAX_STRING_SIZE] = '\0';
    outstr = buffer;
}

void VXTemplateMessageReader::getString(const char* block, const char* var, int32_t bufferSize, char* buffer,
                                        int32_t blocknum)
{
    if (bufferSize <= 0 || !buffer)
    {
        return;
    }
    buffer[0] = '\0';
    getData(block, var, buffer, 0, blocknum, bufferSize);
    buffer[bufferSize - 1] = '\0';
}

int32_t VXTemplateMessageReader::getNumberOfBlocks(const char* block)
{
    if (mReceiveSize == -1)
    {
        VX_ERRS() << "No message waiting for decode 3!" << VX_ENDL;
        return -1;
    }
    if (!mCurrentRMessageData)
    {
        VX_ERRS() << "Invalid mCurrentRMessageData in getData!" << VX_ENDL;
        return -1;
    }
    const VXMsgBlockData* first = mCurrentRMessageData->findBlock(block, 0);
    return first ? first->mBlockNumber : 0;
}

int32_t VXTemplateMessageReader::sizeOf(const char* block, int32_t blocknum, const char* var,
                                        const char* noMessageText, bool singleOnly)
{
    if (mReceiveSize == -1)
    {
        VX_ERRS() << noMessageText << VX_ENDL;
        return -1;
    }
    if (!mCurrentRMessageData)
    {
        VX_ERRS() << "Invalid mCurrentRMessageData in getData!" << VX_ENDL;
        return -1;
    }
    const VXMsgBlockData* blockData = mCurrentRMessageData->findBlock(block, blocknum);
    if (!blockData)
    {
        VX_INFOS() << "Block " << readerName(block) << " not in message " << readerName(mCurrentRMessageData->mName)
                   << VX_ENDL;
        return -1;
    }
    const VXMsgVarData* varData = blockData->findVariable(var);
    if (!varData)
    {
        VX_INFOS() << "Variable " << readerName(var) << " not in message " << readerName(mCurrentRMessageData->mName)
                   << " block " << readerName(block) << VX_ENDL;
        return -2;
    }
    if (singleOnly && mCurrentRMessageTemplate)
    {
        const VXMessageBlock* templateBlock = mCurrentRMessageTemplate->findBlock(block);
        if (templateBlock && templateBlock->getType() != MBT_SINGLE)
        {
            VX_ERRS() << "Block " << readerName(block) << " isn't type MBT_SINGLE, use getSize with blocknum argument!"
                      << VX_ENDL;
            return -1;
        }
    }
    return varData->getSize();
}

int32_t VXTemplateMessageReader::getSize(const char* block, const char* var)
{
    return sizeOf(block, 0, var, "No message waiting for decode 4!", true);
}

int32_t VXTemplateMessageReader::getSize(const char* block, int32_t blocknum, const char* var)
{
    return sizeOf(block, blocknum, var, "No message waiting for decode 5!", false);
}

void VXTemplateMessageReader::clearMessage()
{
    mReceiveSize = -1;
    mCurrentRMessageTemplate = nullptr;
    vx_recycle_message_data(mCurrentRMessageData, mSpareRMessageData);
}

const char* VXTemplateMessageReader::getMessageName() const
{
    if (mCurrentRMessageTemplate)
    {
        return mCurrentRMessageTemplate->getName();
    }
    // Message data handed in without a template names its message itself.
    return mCurrentRMessageData && mCurrentRMessageData->mName ? mCurrentRMessageData->mName : "";
}

void VXTemplateMessageReader::copyToBuilder(VXMessageBuilder& builder) const
{
    if (mCurrentRMessageTemplate && mCurrentRMessageData)
    {
        builder.copyFromMessageData(*mCurrentRMessageData);
    }
}

bool VXTemplateMessageReader::isTrusted() const
{
    return mCurrentRMessageTemplate && mCurrentRMessageTemplate->getTrust() == MT_TRUST;
}

bool VXTemplateMessageReader::decodeTemplate(const uint8_t* buffer, int32_t bufferSize,
                                             VXMessageTemplate** msgTemplate)
{
    if (bufferSize <= 0)
    {
        VX_WARNS() << "No message waiting for decode!" << VX_ENDL;
        return false;
    }
    // A message number needs at least the header and one byte.
    if (bufferSize <= VX_PACKET_HEADER_SIZE)
    {
        VX_WARNS() << "Packet with unusable length received (too short): " << bufferSize << VX_ENDL;
        return false;
    }
    const uint8_t* header = buffer + VX_PACKET_HEADER_SIZE;
    uint32_t number;
    if (header[0] != 0xFF)
    {
        number = header[0];
    }
    else if (bufferSize < 8)
    {
        VX_WARNS() << "Packet with unusable length received (too short): " << bufferSize << VX_ENDL;
        return false;
    }
    else if (header[1] != 0xFF)
    {
        number = 0xFF00u + header[1];
    }
    else if (bufferSize < 10)
    {
        VX_WARNS() << "Packet with unusable length received (too short): " << bufferSize << VX_ENDL;
        return false;
    }
    else
    {
        number = 0xFFFF0000u | (static_cast<uint32_t>(header[2]) << 8) | header[3];
    }

    if (!mMessageNumbers)
    {
        return false;
    }
    auto found = mMessageNumbers->find(number);
    if (found == mMessageNumbers->end())
    {
        VX_WARNS_ONCE() << "Message #" << std::hex << number << std::dec << " received but not registered!"
                        << VX_ENDL;
        return false;
    }
    *msgTemplate = found->second;
    return true;
}

bool VXTemplateMessageReader::validateMessage(const uint8_t* buffer, int32_t bufferSize, const VXHost& sender,
                                              bool trusted)
{
    mReceiveSize = bufferSize;
    VXMessageTemplate* msgTemplate = nullptr;
    if (!decodeTemplate(buffer, bufferSize, &msgTemplate))
    {
        return false;
    }
    mCurrentRMessageTemplate = msgTemplate;
    ++msgTemplate->mReceiveCount;

    if (msgTemplate->isBanned(trusted))
    {
        VX_WARNS("Messaging") << "VXMessageSystem::checkMessages "
                              << "received banned message " << msgTemplate->getName() << " from "
                              << (trusted ? "trusted " : "untrusted ") << sender << VX_ENDL;
        return false;
    }
    if (msgTemplate->isUdpBanned())
    {
        VX_WARNS() << "Received UDP black listed message " << msgTemplate->getName() << " from " << sender
                   << VX_ENDL;
        return false;
    }
    return true;
}

bool VXTemplateMessageReader::readMessage(const uint8_t* buffer, const VXHost& sender)
{
    return decodeData(buffer, sender);
}

void VXTemplateMessageReader::logRanOffEndOfPacket(const VXHost& sender, int32_t decodePos, int32_t wanted)
{
    const char* name = mCurrentRMessageTemplate ? mCurrentRMessageTemplate->getName() : "";
    VX_WARNS() << "Ran off end of packet " << name << " from " << sender << " trying to read " << wanted
               << " bytes at position " << decodePos << " going past packet end at " << mReceiveSize << VX_ENDL;
    VXMessageSystem* msg = gMessageSystem;
    if (msg)
    {
        if (msg->mVerboseLog)
        {
            VX_INFOS() << "MSG: -> " << sender << "\tREAD PAST END:\t" << name << VX_ENDL;
        }
        msg->callExceptionFunc(MX_RAN_OFF_END_OF_PACKET);
    }
}

bool VXTemplateMessageReader::decodeData(const uint8_t* buffer, const VXHost& sender)
{
    VXTrace::BlockTimer timer(FTM_PROCESS_MESSAGES);
    if (!mCurrentRMessageTemplate)
    {
        return false;
    }
    const VXMessageTemplate& msgTemplate = *mCurrentRMessageTemplate;
    vx_recycle_message_data(mCurrentRMessageData, mSpareRMessageData);
    mCurrentRMessageData = vx_reuse_message_data(mSpareRMessageData, msgTemplate.getName());

    int32_t decodePos = VX_PACKET_HEADER_SIZE + static_cast<int32_t>(msgTemplate.getFrequency());
    // The extra header's length sits in byte 5; a receive size of at least 6 was checked on validation.
    decodePos += buffer[5];

    for (const auto& templateBlock : msgTemplate.getBlocks())
    {
        int32_t repeatCount = 0;
        switch (templateBlock->getType())
        {
        case MBT_SINGLE:
            repeatCount = 1;
            break;
        case MBT_MULTIPLE:
            repeatCount = static_cast<uint8_t>(templateBlock->getNumber());
            break;
        case MBT_VARIABLE:
            if (decodePos < mReceiveSize)
            {
                repeatCount = buffer[decodePos++];
            }
            break;
        default:
            VX_ERRS() << "Unknown block type" << VX_ENDL;
            return false;
        }

        VX_DEBUGS("VXMessage") << "Processing " << templateBlock->getName() << " with " << repeatCount
                               << " repetitions" << VX_ENDL;

        for (int32_t i = 0; i < repeatCount; ++i)
        {
            VXMsgBlockData* blockData = &mCurrentRMessageData->reuseBlock(templateBlock->getName(), i, repeatCount);
            for (const auto& templateVar : templateBlock->getVariables())
            {
                const char* varName = templateVar->getName();
                EMsgVariableType type = templateVar->getType();
                int32_t size = templateVar->getSize();
                if (type == MVT_VARIABLE)
                {
                    int32_t dataSize = 0;
                    if (decodePos + size > mReceiveSize)
                    {
                        logRanOffEndOfPacket(sender, decodePos, size);
                    }
                    else
                    {
                        switch (size)
                        {
                        case 1:
                            dataSize = buffer[decodePos];
                            break;
                        case 2:
                            dataSize = buffer[decodePos] | (buffer[decodePos + 1] << 8);
                            break;
                        case 4:
                        {
                            uint32_t wide = static_cast<uint32_t>(buffer[decodePos]) |
                                            (static_cast<uint32_t>(buffer[decodePos + 1]) << 8) |
                                            (static_cast<uint32_t>(buffer[decodePos + 2]) << 16) |
                                            (static_cast<uint32_t>(buffer[decodePos + 3]) << 24);
                            // A length that cannot fit the packet is cut to what remains below.
                            dataSize = wide > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(wide);
                            break;
                        }
                        default:
                            VX_ERRS() << "Attempting to read variable field with unknown size of " << size << VX_ENDL;
                            // The half-read repetition is not part of the message.
                            mCurrentRMessageData->removeBlock(templateBlock->getName(), i);
                            return false;
                        }
                        decodePos += size;
                    }
                    // A length that runs past the packet keeps only the bytes that arrived.
                    int32_t available = std::max(mReceiveSize - decodePos, 0);
                    if (dataSize > available)
                    {
                        logRanOffEndOfPacket(sender, decodePos, dataSize);
                        dataSize = available;
                    }
                    blockData->addData(varName, buffer + decodePos, dataSize, type);
                    decodePos += dataSize;
                }
                else
                {
                    if (decodePos + size <= mReceiveSize)
                    {
                        blockData->addData(varName, buffer + decodePos, size, type);
                    }
                    else
                    {
                        logRanOffEndOfPacket(sender, decodePos, size);
                        uint8_t zeros[64] = {};
                        std::vector<uint8_t> wide;
                        const uint8_t* fill = zeros;
                        if (size > static_cast<int32_t>(sizeof(zeros)))
                        {
                            wide.assign(static_cast<size_t>(size), 0);
                            fill = wide.data();
                        }
                        blockData->addData(varName, fill, size, type);
                    }
                    decodePos += size;
                }
            }
        }
    }

    if (mCurrentRMessageData->getBlocks().empty() && msgTemplate.getBlocks().size() > 0)
    {
        VX_DEBUGS() << "Empty message '" << msgTemplate.getName() << "' (no blocks)" << VX_ENDL;
        return false;
    }

    if (!msgTemplate.callHandlerFunc(gMessageSystem))
    {
        VX_WARNS() << "Message from " << sender << " with no handler function received: " << msgTemplate.getName()
                   << VX_ENDL;
    }
    return true;
}

void VXTemplateMessageDispatcher::dispatch(const std::string& msgName, const VXSD& message)
{
    (void)msgName;
    const VXSD::Binary& data = message["body"]["binary-template-data"].asBinary();
    if (data.empty())
    {
        return;
    }
    VXMessageSystem* msg = gMessageSystem;
    VXHost sender = msg ? msg->getSender() : VXHost();
    int32_t size = static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX));
    if (mTemplateMessageReader.validateMessage(data.data(), size, sender, true))
    {
        mTemplateMessageReader.readMessage(data.data(), sender);
    }
    else if (msg)
    {
        msg->resetReceiveState();
    }
}
