// VXTemplateMessageReader: typed access to the fields of a decoded template-encoded message.
#pragma once

#include <memory>

#include "vxmessagereader.h"
#include "vxmsgmessagedata.h"

// Reads the current message's values by block, repetition and variable. Asking for a block repetition or a field
// the message does not hold, or with the wrong size, is a programming error: callers ask getSize or
// getNumberOfBlocks first where a field may be absent.
class VXTemplateMessageReader : public VXMessageReader
{
public:
    VXTemplateMessageReader() = default;
    ~VXTemplateMessageReader() override;

    // Makes decoded message data current, with the length of the packet it came from.
    void setMessageData(std::unique_ptr<VXMsgMessageData> data, int32_t receivedSize);
    const VXMsgMessageData* getMessageData() const { return mCurrentRMessageData.get(); }

    void getBinaryData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum = 0,
                       int32_t maxSize = INT32_MAX) override;
    void getS8(const char* block, const char* var, int8_t& value, int32_t blocknum = 0) override;
    void getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0) override;
    void getU16(const char* block, const char* var, uint16_t& value, int32_t blocknum = 0) override;
    int32_t getNumberOfBlocks(const char* block) override;
    int32_t getSize(const char* block, const char* var) override;
    int32_t getSize(const char* block, int32_t blocknum, const char* var) override;
    void clearMessage() override;
    const char* getMessageName() const override;
    int32_t getMessageSize() const override { return mReceiveSize; }

private:
    void getData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum, int32_t maxSize);
    int32_t sizeOf(const char* block, int32_t blocknum, const char* var, const char* noMessageText);

    int32_t mReceiveSize = 0;
    std::unique_ptr<VXMsgMessageData> mCurrentRMessageData;
};
