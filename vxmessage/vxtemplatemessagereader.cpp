// Typed reads of the current message's fields.
#include "vxtemplatemessagereader.h"

#include <algorithm>
#include <cstring>

#include "vxerror.h"

namespace
{
const char* readerName(const char* name)
{
    return name ? name : "";
}
} // namespace

VXTemplateMessageReader::~VXTemplateMessageReader() = default;

void VXTemplateMessageReader::setMessageData(std::unique_ptr<VXMsgMessageData> data, int32_t receivedSize)
{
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

void VXTemplateMessageReader::getS8(const char* block, const char* var, int8_t& value, int32_t blocknum)
{
    getData(block, var, &value, 1, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum)
{
    getData(block, var, &value, 1, blocknum, INT32_MAX);
}

void VXTemplateMessageReader::getU16(const char* block, const char* var, uint16_t& value, int32_t blocknum)
{
    getData(block, var, &value, 2, blocknum, INT32_MAX);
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

int32_t VXTemplateMessageReader::sizeOf(const char* block, int32_t blocknum, const char* var, const char* noMessageText)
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
    return varData->getSize();
}

int32_t VXTemplateMessageReader::getSize(const char* block, const char* var)
{
    return sizeOf(block, 0, var, "No message waiting for decode 4!");
}

int32_t VXTemplateMessageReader::getSize(const char* block, int32_t blocknum, const char* var)
{
    return sizeOf(block, blocknum, var, "No message waiting for decode 5!");
}

void VXTemplateMessageReader::clearMessage()
{
    mReceiveSize = -1;
    mCurrentRMessageData.reset();
}

const char* VXTemplateMessageReader::getMessageName() const
{
    return mCurrentRMessageData && mCurrentRMessageData->mName ? mCurrentRMessageData->mName : "";
}
