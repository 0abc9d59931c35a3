// Field access of the message system, forwarded to the current builder and reader.
#include "vxmessagesystem.h"

#include "vxmessagestringtable.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"

VXMessageSystem::VXMessageSystem()
    : mTemplateBuilder(std::make_unique<VXTemplateMessageBuilder>()),
      mTemplateReader(std::make_unique<VXTemplateMessageReader>())
{
    mCurrentBuilder = mTemplateBuilder.get();
    mCurrentReader = mTemplateReader.get();
}

VXMessageSystem::~VXMessageSystem() = default;

const char* VXMessageSystem::intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

void VXMessageSystem::newMessageFast(const char* name)
{
    mCurrentBuilder->newMessage(name);
}

void VXMessageSystem::newMessage(const char* name)
{
    newMessageFast(intern(name));
}

void VXMessageSystem::nextBlockFast(const char* blockName)
{
    mCurrentBuilder->nextBlock(blockName);
}

void VXMessageSystem::nextBlock(const char* blockName)
{
    nextBlockFast(intern(blockName));
}

void VXMessageSystem::addBinaryDataFast(const char* varName, const void* data, int32_t size)
{
    mCurrentBuilder->addBinaryData(varName, data, size);
}

void VXMessageSystem::addBinaryData(const char* varName, const void* data, int32_t size)
{
    addBinaryDataFast(intern(varName), data, size);
}

void VXMessageSystem::addS8Fast(const char* varName, int8_t value)
{
    mCurrentBuilder->addS8(varName, value);
}

void VXMessageSystem::addS8(const char* varName, int8_t value)
{
    addS8Fast(intern(varName), value);
}

void VXMessageSystem::addU8Fast(const char* varName, uint8_t value)
{
    mCurrentBuilder->addU8(varName, value);
}

void VXMessageSystem::addU8(const char* varName, uint8_t value)
{
    addU8Fast(intern(varName), value);
}

void VXMessageSystem::addU16Fast(const char* varName, uint16_t value)
{
    mCurrentBuilder->addU16(varName, value);
}

int32_t VXMessageSystem::getCurrentSendSize() const
{
    return mCurrentBuilder->getMessageSize();
}

void VXMessageSystem::getBinaryDataFast(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum,
                                        int32_t maxSize)
{
    mCurrentReader->getBinaryData(block, var, datap, size, blocknum, maxSize);
}

void VXMessageSystem::getBinaryData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum,
                                    int32_t maxSize)
{
    const char* varName = intern(var);
    getBinaryDataFast(intern(block), varName, datap, size, blocknum, maxSize);
}

void VXMessageSystem::getS8Fast(const char* block, const char* var, int8_t& value, int32_t blocknum)
{
    mCurrentReader->getS8(block, var, value, blocknum);
}

void VXMessageSystem::getS8(const char* block, const char* var, int8_t& value, int32_t blocknum)
{
    const char* varName = intern(var);
    getS8Fast(intern(block), varName, value, blocknum);
}

void VXMessageSystem::getU8Fast(const char* block, const char* var, uint8_t& value, int32_t blocknum)
{
    mCurrentReader->getU8(block, var, value, blocknum);
}

void VXMessageSystem::getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum)
{
    const char* varName = intern(var);
    getU8Fast(intern(block), varName, value, blocknum);
}

void VXMessageSystem::getU16Fast(const char* block, const char* var, uint16_t& value, int32_t blocknum)
{
    mCurrentReader->getU16(block, var, value, blocknum);
}

int32_t VXMessageSystem::getNumberOfBlocksFast(const char* block)
{
    return mCurrentReader->getNumberOfBlocks(block);
}

int32_t VXMessageSystem::getNumberOfBlocks(const char* block)
{
    return getNumberOfBlocksFast(intern(block));
}

int32_t VXMessageSystem::getSizeFast(const char* block, const char* var)
{
    return mCurrentReader->getSize(block, var);
}

int32_t VXMessageSystem::getSizeFast(const char* block, int32_t blocknum, const char* var)
{
    return mCurrentReader->getSize(block, blocknum, var);
}

int32_t VXMessageSystem::getSize(const char* block, const char* var)
{
    const char* varName = intern(var);
    return getSizeFast(intern(block), varName);
}

int32_t VXMessageSystem::getReceiveSize() const
{
    return mCurrentReader->getMessageSize();
}

bool VXMessageSystem::has(const char* block)
{
    return getNumberOfBlocks(block) > 0;
}
