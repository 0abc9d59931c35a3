// VXTemplateMessageBuilder: keeps the blocks and fields of the outgoing template-encoded message.
#pragma once

#include <memory>

#include "vxmessagebuilder.h"
#include "vxmessagetemplate.h"
#include "vxmsgmessagedata.h"

// Collects block repetitions and typed fields in message data records. Until message templates are loaded the
// builder trusts its caller for block and variable names and sizes.
class VXTemplateMessageBuilder : public VXMessageBuilder
{
public:
    VXTemplateMessageBuilder() = default;
    ~VXTemplateMessageBuilder() override;

    void newMessage(const char* name) override;
    void nextBlock(const char* blockName) override;
    void addBinaryData(const char* varName, const void* data, int32_t size) override;
    void addS8(const char* varName, int8_t value) override;
    void addU8(const char* varName, uint8_t value) override;
    void addU16(const char* varName, uint16_t value) override;
    int32_t getMessageSize() override { return mCurrentSendTotal; }
    bool isClear() const override { return mbSClear; }
    void clearMessage() override;
    const char* getMessageName() const override { return mCurrentSMessageName; }

    // The message built so far, or none.
    const VXMsgMessageData* getMessageData() const { return mCurrentSMessageData.get(); }

private:
    void addData(const char* varName, const void* data, EMsgVariableType type, int32_t size);

    std::unique_ptr<VXMsgMessageData> mCurrentSMessageData;
    VXMsgBlockData* mCurrentSDataBlock = nullptr;
    const char* mCurrentSMessageName = nullptr;
    const char* mCurrentSBlockName = nullptr;
    bool mbSBuilt = false;
    bool mbSClear = true;
    int32_t mCurrentSendTotal = 0;
};
