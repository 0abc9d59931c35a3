// VXMessageReader: the interface through which the fields of the message being handled are read.
#pragma once

#include <climits>
#include <cstdint>

// All names are interned (VXMessageStringTable); a repetition index counts from 0.
class VXMessageReader
{
public:
    virtual ~VXMessageReader() = default;

    // size 0 takes the field's own size; at most maxSize bytes are copied.
    virtual void getBinaryData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum = 0,
                               int32_t maxSize = INT32_MAX) = 0;
    virtual void getS8(const char* block, const char* var, int8_t& value, int32_t blocknum = 0) = 0;
    virtual void getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0) = 0;
    virtual void getU16(const char* block, const char* var, uint16_t& value, int32_t blocknum = 0) = 0;
    virtual int32_t getNumberOfBlocks(const char* block) = 0;
    // -1 when the message lacks the block repetition, -2 when the repetition lacks the variable.
    virtual int32_t getSize(const char* block, const char* var) = 0;
    virtual int32_t getSize(const char* block, int32_t blocknum, const char* var) = 0;
    virtual void clearMessage() = 0;
    virtual const char* getMessageName() const = 0;
    virtual int32_t getMessageSize() const = 0;
};
