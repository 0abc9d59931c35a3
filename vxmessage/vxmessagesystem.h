// VXMessageSystem: field access by name to the message being built and the message being handled.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>

class VXMessageBuilder;
class VXMessageReader;
class VXTemplateMessageBuilder;
class VXTemplateMessageReader;

// Operations ending in "Fast" take interned names (the _PREHASH_ constants or VXMessageStringTable::getString);
// the others take plain text and intern it. Main thread only.
class VXMessageSystem
{
public:
    VXMessageSystem();
    ~VXMessageSystem();
    VXMessageSystem(const VXMessageSystem&) = delete;
    VXMessageSystem& operator=(const VXMessageSystem&) = delete;

    // Outgoing: start a message, open a block repetition, add its fields.
    void newMessageFast(const char* name);
    void newMessage(const char* name);
    void nextBlockFast(const char* blockName);
    void nextBlock(const char* blockName);
    // A size of 0 adds an empty variable.
    void addBinaryDataFast(const char* varName, const void* data, int32_t size);
    void addBinaryData(const char* varName, const void* data, int32_t size);
    void addS8Fast(const char* varName, int8_t value);
    void addS8(const char* varName, int8_t value);
    void addU8Fast(const char* varName, uint8_t value);
    void addU8(const char* varName, uint8_t value);
    void addU16Fast(const char* varName, uint16_t value);
    int32_t getCurrentSendSize() const;

    // Incoming: fields of the message being handled, by block, variable and repetition (0 for the first).
    // size 0 takes the field's own size; at most maxSize bytes are copied.
    void getBinaryDataFast(const char* block, const char* var, void* datap, int32_t size = 0, int32_t blocknum = 0,
                           int32_t maxSize = INT32_MAX);
    void getBinaryData(const char* block, const char* var, void* datap, int32_t size = 0, int32_t blocknum = 0,
                       int32_t maxSize = INT32_MAX);
    void getS8Fast(const char* block, const char* var, int8_t& value, int32_t blocknum = 0);
    void getS8(const char* block, const char* var, int8_t& value, int32_t blocknum = 0);
    void getU8Fast(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0);
    void getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0);
    void getU16Fast(const char* block, const char* var, uint16_t& value, int32_t blocknum = 0);
    int32_t getNumberOfBlocksFast(const char* block);
    int32_t getNumberOfBlocks(const char* block);
    // The field's size in bytes; -1 when the message lacks the block repetition, -2 when it lacks the variable.
    int32_t getSizeFast(const char* block, const char* var);
    int32_t getSizeFast(const char* block, int32_t blocknum, const char* var);
    int32_t getSize(const char* block, const char* var);
    int32_t getReceiveSize() const;
    bool has(const char* block);

    // The template reader and builder, for the receive path that decodes into them and for callers that need the
    // message data itself.
    VXTemplateMessageReader* getTemplateReader() { return mTemplateReader.get(); }
    VXTemplateMessageBuilder* getTemplateBuilder() { return mTemplateBuilder.get(); }

private:
    static const char* intern(const char* name);

    std::unique_ptr<VXTemplateMessageBuilder> mTemplateBuilder;
    std::unique_ptr<VXTemplateMessageReader> mTemplateReader;
    VXMessageBuilder* mCurrentBuilder = nullptr;
    VXMessageReader* mCurrentReader = nullptr;
};
