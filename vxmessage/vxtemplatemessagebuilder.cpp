// Building a template-encoded message: checked adds, the binary body layout and zero-coding.
#include "vxtemplatemessagebuilder.h"

#include <cstring>

#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxerror.h"
#include "vxquaternion.h"
#include "vxuuid.h"
#include "vxzerocode.h"

namespace
{
// A variable block's repetition count travels in one byte.
constexpr int32_t MAX_BLOCKS = 255;
// Field data beyond this makes a message full.
constexpr int32_t MESSAGE_SIZE_YARDSTICK = 1200;
constexpr uint32_t ENCODE_BUFFER_SIZE = 16384;

uint8_t sEncodedBuffer[ENCODE_BUFFER_SIZE];

const char* text(const char* name)
{
    return name ? name : "";
}
} // namespace

VXTemplateMessageBuilder::~VXTemplateMessageBuilder() = default;

void VXTemplateMessageBuilder::newMessage(const char* name)
{
    mbSBuilt = false;
    mbSClear = false;
    mCurrentSendTotal = 0;
    vx_recycle_message_data(mCurrentSMessageData, mSpareSMessageData);

    if (!mMessageTemplates)
    {
        mCurrentSMessageTemplate = nullptr;
        mCurrentSMessageData = vx_reuse_message_data(mSpareSMessageData, name);
        mCurrentSMessageName = name;
        mCurrentSDataBlock = nullptr;
        mCurrentSBlockName = nullptr;
        return;
    }

    auto found = mMessageTemplates->find(name);
    if (found == mMessageTemplates->end())
    {
        VX_ERRS() << "newMessage - Message " << text(name) << " not registered" << VX_ENDL;
        return;
    }
    const VXMessageTemplate* msgTemplate = found->second;
    mCurrentSMessageTemplate = msgTemplate;
    mCurrentSMessageData = vx_reuse_message_data(mSpareSMessageData, name);
    mCurrentSMessageName = name;
    mCurrentSDataBlock = nullptr;
    mCurrentSBlockName = nullptr;

    if (msgTemplate->getDeprecation() != MD_NOTDEPRECATED)
    {
        VX_WARNS() << "Sending deprecated message " << name << VX_ENDL;
    }
    for (const auto& block : msgTemplate->getBlocks())
    {
        mCurrentSMessageData->reuseBlock(block->getName(), 0, 0);
    }
}

void VXTemplateMessageBuilder::addVariablePlaceholders(VXMsgBlockData& block, const VXMessageBlock& templateBlock)
{
    for (const auto& variable : templateBlock.getVariables())
    {
        block.addVariable(variable->getName(), variable->getType());
    }
}

void VXTemplateMessageBuilder::nextBlock(const char* blockName)
{
    if (!mCurrentSMessageData || (mMessageTemplates && !mCurrentSMessageTemplate))
    {
        VX_ERRS() << "newMessage not called prior to setBlock" << VX_ENDL;
        return;
    }
    const VXMessageBlock* templateBlock = nullptr;
    if (mCurrentSMessageTemplate)
    {
        templateBlock = mCurrentSMessageTemplate->findBlock(blockName);
        if (!templateBlock)
        {
            VX_ERRS() << "VXTemplateMessageBuilder::nextBlock " << text(blockName) << " not a block in "
                      << text(mCurrentSMessageName) << VX_ENDL;
            return;
        }
    }

    VXMsgBlockData* first = mCurrentSMessageData->findBlock(blockName, 0);
    if (!first)
    {
        first = &mCurrentSMessageData->reuseBlock(blockName, 0, 0);
    }
    if (first->mBlockNumber == 0)
    {
        first->mBlockNumber = 1;
        mCurrentSDataBlock = first;
        mCurrentSBlockName = blockName;
        if (templateBlock)
        {
            addVariablePlaceholders(*first, *templateBlock);
        }
        return;
    }

    if (templateBlock && templateBlock->getType() == MBT_SINGLE)
    {
        VX_ERRS() << "VXTemplateMessageBuilder::nextBlock called multiple times for " << blockName
                  << " but is type MBT_SINGLE" << VX_ENDL;
        return;
    }
    if (templateBlock && templateBlock->getType() == MBT_MULTIPLE &&
        first->mBlockNumber == templateBlock->getNumber())
    {
        VX_ERRS() << "VXTemplateMessageBuilder::nextBlock called " << first->mBlockNumber << " times for "
                  << blockName << " exceeding " << templateBlock->getNumber() << " specified in type MBT_MULTIPLE."
                  << VX_ENDL;
        return;
    }

    int32_t index = first->mBlockNumber;
    if (index + 1 > MAX_BLOCKS)
    {
        VX_ERRS() << "Trying to pack too many blocks into MBT_VARIABLE type (limited to " << MAX_BLOCKS << ")"
                  << VX_ENDL;
        return;
    }
    ++first->mBlockNumber;
    mCurrentSDataBlock = &mCurrentSMessageData->reuseBlock(blockName, index, index);
    mCurrentSBlockName = blockName;
    if (templateBlock)
    {
        addVariablePlaceholders(*mCurrentSDataBlock, *templateBlock);
    }
}

bool VXTemplateMessageBuilder::removeLastBlock()
{
    if (!mCurrentSBlockName || !mCurrentSMessageData || !mCurrentSMessageTemplate)
    {
        return false;
    }
    VXMsgBlockData* first = mCurrentSMessageData->findBlock(mCurrentSBlockName, 0);
    if (!first || first->mBlockNumber <= 0)
    {
        return false;
    }
    if (first->mBlockNumber == 1)
    {
        VX_WARNS() << "not blowing away the only block of message " << text(mCurrentSMessageName)
                   << ". Block: " << mCurrentSBlockName << ". Number: " << first->mBlockNumber << VX_ENDL;
        return false;
    }
    const VXMessageBlock* templateBlock = mCurrentSMessageTemplate->findBlock(mCurrentSBlockName);
    if (templateBlock)
    {
        mCurrentSendTotal -= static_cast<int32_t>(templateBlock->getTotalSize());
    }
    int32_t last = first->mBlockNumber - 1;
    mCurrentSMessageData->removeBlock(mCurrentSBlockName, last);
    --first->mBlockNumber;
    // The repetition before the removed one takes the adds, so that a second call removes it in turn.
    mCurrentSDataBlock = mCurrentSMessageData->findBlock(mCurrentSBlockName, first->mBlockNumber - 1);
    return true;
}

void VXTemplateMessageBuilder::addData(const char* varName, const void* data, EMsgVariableType type, int32_t size)
{
    if (!mCurrentSMessageData || (mMessageTemplates && !mCurrentSMessageTemplate))
    {
        VX_ERRS() << "newMessage not called prior to addData" << VX_ENDL;
        return;
    }
    if (!mCurrentSDataBlock)
    {
        VX_ERRS() << "setBlock not called prior to addData" << VX_ENDL;
        return;
    }
    if (!mCurrentSMessageTemplate)
    {
        mCurrentSDataBlock->addData(varName, data, size, type);
        mCurrentSendTotal += size;
        return;
    }

    const VXMessageBlock* templateBlock = mCurrentSMessageTemplate->findBlock(mCurrentSBlockName);
    const VXTemplateVariable* templateVar = templateBlock ? templateBlock->findVariable(varName) : nullptr;
    if (!templateVar)
    {
        VX_ERRS() << text(varName) << " not a variable in block " << text(mCurrentSBlockName) << " of "
                  << text(mCurrentSMessageName) << VX_ENDL;
        return;
    }

    if (templateVar->getType() == MVT_VARIABLE)
    {
        if (templateVar->getSize() == 1 && size > 255)
        {
            VX_WARNS() << "Field " << varName << " is a Variable 1 but program "
                       << "attempted to stuff more than 255 bytes in "
                       << "(" << size << ").  Clamping size and truncating data." << VX_ENDL;
            uint8_t clamped[255];
            std::memcpy(clamped, data, 254);
            clamped[254] = 0;
            mCurrentSDataBlock->addData(varName, clamped, 255, type, templateVar->getSize());
            mCurrentSendTotal += 255;
            return;
        }
        mCurrentSDataBlock->addData(varName, data, size, type, templateVar->getSize());
        mCurrentSendTotal += size;
        return;
    }

    if (size != templateVar->getSize())
    {
        VX_ERRS() << varName << " is type MVT_FIXED but request size " << size << " doesn't match template size "
                  << templateVar->getSize() << VX_ENDL;
        return;
    }
    mCurrentSDataBlock->addData(varName, data, size, type);
    mCurrentSendTotal += size;
}

void VXTemplateMessageBuilder::addBinaryData(const char* varName, const void* data, int32_t size)
{
    addData(varName, data, MVT_FIXED, size);
}

void VXTemplateMessageBuilder::addBOOL(const char* varName, bool value)
{
    uint8_t byte = value ? 1 : 0;
    addData(varName, &byte, MVT_BOOL, 1);
}

void VXTemplateMessageBuilder::addS8(const char* varName, int8_t value)
{
    addData(varName, &value, MVT_S8, 1);
}

void VXTemplateMessageBuilder::addU8(const char* varName, uint8_t value)
{
    addData(varName, &value, MVT_U8, 1);
}

void VXTemplateMessageBuilder::addS16(const char* varName, int16_t value)
{
    addData(varName, &value, MVT_S16, 2);
}

void VXTemplateMessageBuilder::addU16(const char* varName, uint16_t value)
{
    addData(varName, &value, MVT_U16, 2);
}

void VXTemplateMessageBuilder::addF32(const char* varName, float value)
{
    addData(varName, &value, MVT_F32, 4);
}

void VXTemplateMessageBuilder::addS32(const char* varName, int32_t value)
{
    addData(varName, &value, MVT_S32, 4);
}

void VXTemplateMessageBuilder::addU32(const char* varName, uint32_t value)
{
    addData(varName, &value, MVT_U32, 4);
}

void VXTemplateMessageBuilder::addU64(const char* varName, uint64_t value)
{
    addData(varName, &value, MVT_U64, 8);
}

void VXTemplateMessageBuilder::addF64(const char* varName, double value)
{
    addData(varName, &value, MVT_F64, 8);
}

void VXTemplateMessageBuilder::addVector3(const char* varName, const VXVector3& vec)
{
    float v[3] = {vec.mV[0], vec.mV[1], vec.mV[2]};
    addData(varName, v, MVT_VXVector3, 12);
}

void VXTemplateMessageBuilder::addVector4(const char* varName, const VXVector4& vec)
{
    float v[4] = {vec.mV[0], vec.mV[1], vec.mV[2], vec.mV[3]};
    addData(varName, v, MVT_VXVector4, 16);
}

void VXTemplateMessageBuilder::addVector3d(const char* varName, const VXVector3d& vec)
{
    double v[3] = {vec.mdV[0], vec.mdV[1], vec.mdV[2]};
    addData(varName, v, MVT_VXVector3d, 24);
}

void VXTemplateMessageBuilder::addQuat(const char* varName, const VXQuaternion& quat)
{
    VXVector3 packed = quat.packXYZ();
    float v[3] = {packed.mV[0], packed.mV[1], packed.mV[2]};
    addData(varName, v, MVT_VXQuaternion, 12);
}

void VXTemplateMessageBuilder::addUUID(const char* varName, const VXUUID& uuid)
{
    addData(varName, uuid.mData, MVT_VXUUID, 16);
}

void VXTemplateMessageBuilder::addIPAddr(const char* varName, uint32_t ip)
{
    addData(varName, &ip, MVT_IP_ADDR, 4);
}

void VXTemplateMessageBuilder::addIPPort(const char* varName, uint16_t port)
{
    uint8_t bytes[2] = {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF)};
    addData(varName, bytes, MVT_IP_PORT, 2);
}

void VXTemplateMessageBuilder::addString(const char* varName, const char* value)
{
    if (!value)
    {
        addData(varName, nullptr, MVT_VARIABLE, 0);
        return;
    }
    addData(varName, value, MVT_VARIABLE, static_cast<int32_t>(std::strlen(value)) + 1);
}

void VXTemplateMessageBuilder::addString(const char* varName, const std::string& value)
{
    if (value.empty())
    {
        addData(varName, nullptr, MVT_VARIABLE, 0);
        return;
    }
    // c_str() carries the terminating zero.
    addData(varName, value.c_str(), MVT_VARIABLE, static_cast<int32_t>(value.size()) + 1);
}

bool VXTemplateMessageBuilder::isMessageFull(const char* blockName) const
{
    if (mCurrentSendTotal > MESSAGE_SIZE_YARDSTICK)
    {
        return true;
    }
    if (!blockName || !mCurrentSMessageData || !mCurrentSMessageTemplate)
    {
        return false;
    }
    const VXMessageBlock* templateBlock = mCurrentSMessageTemplate->findBlock(blockName);
    const VXMsgBlockData* first = mCurrentSMessageData->findBlock(blockName, 0);
    if (!templateBlock || !first)
    {
        return false;
    }
    int32_t limit = MAX_BLOCKS;
    if (templateBlock->getType() == MBT_SINGLE)
    {
        limit = 1;
    }
    else if (templateBlock->getType() == MBT_MULTIPLE)
    {
        limit = templateBlock->getNumber();
    }
    return first->mBlockNumber >= limit;
}

void VXTemplateMessageBuilder::compressMessage(uint8_t*& bufferp, uint32_t& bufferSize)
{
    if (!mCurrentSMessageTemplate || mCurrentSMessageTemplate->getEncoding() != ME_ZEROCODED ||
        bufferSize < static_cast<uint32_t>(VX_PACKET_HEADER_SIZE) || bufferSize * 2 > ENCODE_BUFFER_SIZE)
    {
        return;
    }
    uint32_t encodedSize = vx_zero_code_encode_packet(bufferp, bufferSize, sEncodedBuffer);
    if (encodedSize < bufferSize)
    {
        sEncodedBuffer[0] |= VX_ZERO_CODE_FLAG;
        bufferp = sEncodedBuffer;
        bufferSize = encodedSize;
    }
}

uint32_t VXTemplateMessageBuilder::buildMessage(uint8_t* buffer, uint32_t bufferSize, uint8_t offsetToData)
{
    if (!mCurrentSMessageTemplate || !mCurrentSMessageData)
    {
        VX_ERRS() << "newMessage not called prior to buildMessage" << VX_ENDL;
        return 0;
    }
    buffer[5] = offsetToData;
    uint32_t number = mCurrentSMessageTemplate->getMessageNumber();
    int32_t pos = VX_PACKET_HEADER_SIZE;
    switch (mCurrentSMessageTemplate->getFrequency())
    {
    case MFT_HIGH:
        buffer[pos++] = static_cast<uint8_t>(number & 0xFF);
        break;
    case MFT_MEDIUM:
        buffer[pos++] = 0xFF;
        buffer[pos++] = static_cast<uint8_t>(number & 0xFF);
        break;
    case MFT_LOW:
        buffer[pos++] = 0xFF;
        buffer[pos++] = 0xFF;
        buffer[pos++] = static_cast<uint8_t>((number >> 8) & 0xFF);
        buffer[pos++] = static_cast<uint8_t>(number & 0xFF);
        break;
    default:
        VX_ERRS() << "unexpected message frequency in buildMessage" << VX_ENDL;
        return 0;
    }
    pos += offsetToData;

    for (const auto& block : mCurrentSMessageTemplate->getBlocks())
    {
        pos += buildBlock(buffer + pos, static_cast<int32_t>(bufferSize) - pos, *block);
    }
    mbSBuilt = true;
    return static_cast<uint32_t>(pos);
}

int32_t VXTemplateMessageBuilder::buildBlock(uint8_t* buffer, int32_t bufferSize, const VXMessageBlock& templateBlock)
{
    const VXMsgBlockData* first = mCurrentSMessageData->findBlock(templateBlock.getName(), 0);
    int32_t count = first ? first->mBlockNumber : 0;
    int32_t written = 0;

    auto refuse = [&](int32_t wanted)
    {
        VX_ERRS() << "buildBlock failed. "
                  << "Attempted to pack " << wanted << " bytes into a buffer with size " << bufferSize << "."
                  << VX_ENDL;
    };

    if (templateBlock.getType() == MBT_VARIABLE)
    {
        if (written + 1 > bufferSize)
        {
            refuse(written + 1);
            return written;
        }
        buffer[written++] = static_cast<uint8_t>(count);
    }
    else if (templateBlock.getType() == MBT_MULTIPLE && count != templateBlock.getNumber())
    {
        VX_ERRS() << "Block " << templateBlock.getName() << " is type MBT_MULTIPLE but only has data for " << count
                  << " out of its " << templateBlock.getNumber() << " blocks" << VX_ENDL;
        return written;
    }

    for (int32_t i = 0; i < count; ++i)
    {
        const VXMsgBlockData* repetition = mCurrentSMessageData->findBlock(templateBlock.getName(), i);
        if (!repetition)
        {
            continue;
        }
        for (const auto& var : repetition->getVariables())
        {
            if (var->getSize() == -1)
            {
                VX_ERRS() << "The variable " << text(var->getName()) << " in block " << templateBlock.getName()
                          << " of message " << text(mCurrentSMessageName) << " wasn't set prior to buildMessage call"
                          << VX_ENDL;
                return written;
            }
            int32_t dataSize = var->getDataSize();
            if (dataSize > 0)
            {
                if (dataSize != 1 && dataSize != 2 && dataSize != 4)
                {
                    VX_ERRS() << "Attempting to build variable field with unknown size of " << var->getSize()
                              << VX_ENDL;
                    return written;
                }
                if (written + dataSize >= bufferSize)
                {
                    refuse(written + dataSize);
                    return written;
                }
                uint32_t size = static_cast<uint32_t>(var->getSize());
                for (int32_t b = 0; b < dataSize; ++b)
                {
                    buffer[written + b] = static_cast<uint8_t>((size >> (8 * b)) & 0xFF);
                }
                written += dataSize;
            }
            if (var->getData() && var->getSize() > 0)
            {
                if (written + var->getSize() >= bufferSize)
                {
                    refuse(written + var->getSize());
                    return written;
                }
                std::memcpy(buffer + written, var->getData(), static_cast<size_t>(var->getSize()));
                written += var->getSize();
            }
        }
    }
    return written;
}

void VXTemplateMessageBuilder::copyFromMessageData(const VXMsgMessageData& data)
{
    int32_t remaining = 0;
    const char* blockName = nullptr;
    for (const auto& [key, block] : data.getBlocks())
    {
        if (remaining == 0)
        {
            remaining = block->mBlockNumber;
            blockName = block->mName;
        }
        nextBlock(blockName);
        for (const auto& var : block->getVariables())
        {
            addData(var->getName(), var->getData(), var->getType(), var->getSize());
        }
        --remaining;
    }
}

void VXTemplateMessageBuilder::clearMessage()
{
    mbSBuilt = false;
    mbSClear = true;
    mCurrentSendTotal = 0;
    mCurrentSMessageTemplate = nullptr;
    vx_recycle_message_data(mCurrentSMessageData, mSpareSMessageData);
    mCurrentSMessageName = nullptr;
    mCurrentSDataBlock = nullptr;
    mCurrentSBlockName = nullptr;
}
