// VXMessageBuilder: the interface through which outgoing messages are built, whatever their encoding.
#pragma once

#include <cstdint>

// All names are interned (VXMessageStringTable).
class VXMessageBuilder
{
public:
    virtual ~VXMessageBuilder() = default;

    virtual void newMessage(const char* name) = 0;
    virtual void nextBlock(const char* blockName) = 0;
    virtual void addBinaryData(const char* varName, const void* data, int32_t size) = 0;
    virtual void addS8(const char* varName, int8_t value) = 0;
    virtual void addU8(const char* varName, uint8_t value) = 0;
    virtual void addU16(const char* varName, uint16_t value) = 0;
    virtual int32_t getMessageSize() = 0;
    virtual bool isClear() const = 0;
    virtual void clearMessage() = 0;
    virtual const char* getMessageName() const = 0;
};
