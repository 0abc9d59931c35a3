// VXTemplateMessageBuilder: builds one outgoing message checked against its template and writes its binary body.
#pragma once

#include <map>
#include <memory>

#include "vxmessagebuilder.h"
#include "vxmessagetemplate.h"
#include "vxmsgmessagedata.h"

// Interned message name to template (not owned).
using VXTemplateNameMap = std::map<const char*, VXMessageTemplate*>;

// Every step is checked against the message's template; a breach is a programming error and fatal. A builder
// made without templates records what its caller adds unchecked and cannot write a body: packing code is
// tested with it apart from the protocol.
class VXTemplateMessageBuilder : public VXMessageBuilder
{
public:
    VXTemplateMessageBuilder() = default;
    explicit VXTemplateMessageBuilder(const VXTemplateNameMap& templates) : mMessageTemplates(&templates) {}
    ~VXTemplateMessageBuilder() override;

    void newMessage(const char* name) override;
    void nextBlock(const char* blockName) override;
    bool removeLastBlock() override;

    void addBinaryData(const char* varName, const void* data, int32_t size) override;
    void addBOOL(const char* varName, bool value) override;
    void addS8(const char* varName, int8_t value) override;
    void addU8(const char* varName, uint8_t value) override;
    void addS16(const char* varName, int16_t value) override;
    void addU16(const char* varName, uint16_t value) override;
    void addF32(const char* varName, float value) override;
    void addS32(const char* varName, int32_t value) override;
    void addU32(const char* varName, uint32_t value) override;
    void addU64(const char* varName, uint64_t value) override;
    void addF64(const char* varName, double value) override;
    void addVector3(const char* varName, const VXVector3& vec) override;
    void addVector4(const char* varName, const VXVector4& vec) override;
    void addVector3d(const char* varName, const VXVector3d& vec) override;
    void addQuat(const char* varName, const VXQuaternion& quat) override;
    void addUUID(const char* varName, const VXUUID& uuid) override;
    void addIPAddr(const char* varName, uint32_t ip) override;
    void addIPPort(const char* varName, uint16_t port) override;
    void addString(const char* varName, const std::string& value) override;
    void addString(const char* varName, const char* value) override;

    bool isMessageFull(const char* blockName) const override;
    // The coded packet lives in one buffer shared by the process, valid until the next call.
    void compressMessage(uint8_t*& bufferp, uint32_t& bufferSize) override;

    int32_t getMessageSize() override { return mCurrentSendTotal; }
    bool isBuilt() const override { return mbSBuilt; }
    bool isClear() const override { return mbSClear; }
    uint32_t buildMessage(uint8_t* buffer, uint32_t bufferSize, uint8_t offsetToData) override;
    void clearMessage() override;
    void setBuilt(bool built) override { mbSBuilt = built; }
    const char* getMessageName() const override { return mCurrentSMessageName; }

    void copyFromMessageData(const VXMsgMessageData& data) override;
    void copyFromVXSD(const VXSD&) override {}

    // The message built so far, or none.
    const VXMsgMessageData* getMessageData() const { return mCurrentSMessageData.get(); }

private:
    void addData(const char* varName, const void* data, EMsgVariableType type, int32_t size);
    void addVariablePlaceholders(VXMsgBlockData& block, const VXMessageBlock& templateBlock);
    int32_t buildBlock(uint8_t* buffer, int32_t bufferSize, const VXMessageBlock& templateBlock);

    std::unique_ptr<VXMsgMessageData> mCurrentSMessageData;
    // The last message's records, kept so that building the next one allocates nothing.
    std::unique_ptr<VXMsgMessageData> mSpareSMessageData;
    const VXMessageTemplate* mCurrentSMessageTemplate = nullptr;
    VXMsgBlockData* mCurrentSDataBlock = nullptr;
    const char* mCurrentSMessageName = nullptr;
    const char* mCurrentSBlockName = nullptr;
    bool mbSBuilt = false;
    bool mbSClear = true;
    int32_t mCurrentSendTotal = 0;
    const VXTemplateNameMap* mMessageTemplates = nullptr;
};
