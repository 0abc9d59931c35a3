// Building the blocks and fields of an outgoing message.
#include "vxtemplatemessagebuilder.h"

#include "vxerror.h"

namespace
{
// A variable block's repetition count travels in one byte.
constexpr int32_t BUILDER_MAX_BLOCKS = 255;
} // namespace

VXTemplateMessageBuilder::~VXTemplateMessageBuilder() = default;

void VXTemplateMessageBuilder::newMessage(const char* name)
{
    mbSBuilt = false;
    mbSClear = false;
    mCurrentSendTotal = 0;
    mCurrentSMessageData = std::make_unique<VXMsgMessageData>(name);
    mCurrentSMessageName = name;
    mCurrentSDataBlock = nullptr;
    mCurrentSBlockName = nullptr;
}

void VXTemplateMessageBuilder::nextBlock(const char* blockName)
{
    if (!mCurrentSMessageData)
    {
        VX_ERRS() << "newMessage not called prior to setBlock" << VX_ENDL;
        return;
    }
    VXMsgBlockData* first = mCurrentSMessageData->findBlock(blockName, 0);
    if (!first || first->mBlockNumber == 0)
    {
        if (!first)
        {
            first = &mCurrentSMessageData->addBlock(std::make_unique<VXMsgBlockData>(blockName, 0), 0);
        }
        first->mBlockNumber = 1;
        mCurrentSDataBlock = first;
        mCurrentSBlockName = blockName;
        return;
    }

    int32_t index = first->mBlockNumber;
    if (++first->mBlockNumber > BUILDER_MAX_BLOCKS)
    {
        VX_ERRS() << "Trying to pack too many blocks into MBT_VARIABLE type (limited to " << BUILDER_MAX_BLOCKS << ")"
                  << VX_ENDL;
        return;
    }
    mCurrentSDataBlock = &mCurrentSMessageData->addBlock(std::make_unique<VXMsgBlockData>(blockName, index), index);
    mCurrentSBlockName = blockName;
}

void VXTemplateMessageBuilder::addData(const char* varName, const void* data, EMsgVariableType type, int32_t size)
{
    if (!mCurrentSMessageData)
    {
        VX_ERRS() << "newMessage not called prior to addData" << VX_ENDL;
        return;
    }
    if (!mCurrentSDataBlock)
    {
        VX_ERRS() << "setBlock not called prior to addData" << VX_ENDL;
        return;
    }
    mCurrentSDataBlock->addData(varName, data, size, type);
    mCurrentSendTotal += size;
}

void VXTemplateMessageBuilder::addBinaryData(const char* varName, const void* data, int32_t size)
{
    addData(varName, data, MVT_FIXED, size);
}

void VXTemplateMessageBuilder::addS8(const char* varName, int8_t value)
{
    addData(varName, &value, MVT_S8, 1);
}

void VXTemplateMessageBuilder::addU8(const char* varName, uint8_t value)
{
    addData(varName, &value, MVT_U8, 1);
}

void VXTemplateMessageBuilder::addU16(const char* varName, uint16_t value)
{
    addData(varName, &value, MVT_U16, 2);
}

void VXTemplateMessageBuilder::clearMessage()
{
    mbSBuilt = false;
    mbSClear = true;
    mCurrentSendTotal = 0;
    mCurrentSMessageData.reset();
    mCurrentSMessageName = nullptr;
    mCurrentSDataBlock = nullptr;
    mCurrentSBlockName = nullptr;
}
