// VXTemplateMessageReader: decodes received template-encoded messages and reads their fields.
#pragma once

#include <map>
#include <memory>

#include "vxmessagereader.h"
#include "vxmessagetemplate.h"
#include "vxmsgmessagedata.h"

class VXHost;
class VXSD;

// Message number (with its frequency bits) to template (not owned).
using VXTemplateNumberMap = std::map<uint32_t, VXMessageTemplate*>;

// Reads the current message's values by block, repetition and variable. Received bytes never reach a fatal
// error: short, unknown, banned and cut-off packets are logged and dropped or zero-filled. Asking for a block
// repetition or a field the message does not hold, or with the wrong size, is a programming error: callers ask
// getSize or getNumberOfBlocks first where a field may be absent.
class VXTemplateMessageReader : public VXMessageReader
{
public:
    // A reader made without templates only serves message data handed to it (setMessageData).
    VXTemplateMessageReader() = default;
    explicit VXTemplateMessageReader(const VXTemplateNumberMap& templates) : mMessageNumbers(&templates) {}
    ~VXTemplateMessageReader() override;

    // Makes decoded message data current, with the length of the packet it came from.
    void setMessageData(std::unique_ptr<VXMsgMessageData> data, int32_t receivedSize);
    const VXMsgMessageData* getMessageData() const { return mCurrentRMessageData.get(); }

    void getBinaryData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum = 0,
                       int32_t maxSize = INT32_MAX) override;
    void getBOOL(const char* block, const char* var, bool& value, int32_t blocknum = 0) override;
    void getS8(const char* block, const char* var, int8_t& value, int32_t blocknum = 0) override;
    void getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0) override;
    void getS16(const char* block, const char* var, int16_t& value, int32_t blocknum = 0) override;
    void getU16(const char* block, const char* var, uint16_t& value, int32_t blocknum = 0) override;
    void getS32(const char* block, const char* var, int32_t& value, int32_t blocknum = 0) override;
    void getF32(const char* block, const char* var, float& value, int32_t blocknum = 0) override;
    void getU32(const char* block, const char* var, uint32_t& value, int32_t blocknum = 0) override;
    void getU64(const char* block, const char* var, uint64_t& value, int32_t blocknum = 0) override;
    void getF64(const char* block, const char* var, double& value, int32_t blocknum = 0) override;
    void getVector3(const char* block, const char* var, VXVector3& vec, int32_t blocknum = 0) override;
    void getVector4(const char* block, const char* var, VXVector4& vec, int32_t blocknum = 0) override;
    void getVector3d(const char* block, const char* var, VXVector3d& vec, int32_t blocknum = 0) override;
    void getQuat(const char* block, const char* var, VXQuaternion& quat, int32_t blocknum = 0) override;
    void getUUID(const char* block, const char* var, VXUUID& uuid, int32_t blocknum = 0) override;
    void getIPAddr(const char* block, const char* var, uint32_t& ip, int32_t blocknum = 0) override;
    void getIPPort(const char* block, const char* var, uint16_t& port, int32_t blocknum = 0) override;
    void getString(const char* block, const char* var, std::string& outstr, int32_t blocknum = 0) override;
    void getString(const char* block, const char* var, int32_t bufferSize, char* buffer,
                   int32_t blocknum = 0) override;

    int32_t getNumberOfBlocks(const char* block) override;
    int32_t getSize(const char* block, const char* var) override;
    int32_t getSize(const char* block, int32_t blocknum, const char* var) override;
    void clearMessage() override;
    const char* getMessageName() const override;
    int32_t getMessageSize() const override { return mReceiveSize; }
    void copyToBuilder(VXMessageBuilder& builder) const override;

    // Finds the packet's template and refuses banned and black-listed messages; the template becomes current.
    bool validateMessage(const uint8_t* buffer, int32_t bufferSize, const VXHost& sender, bool trusted = false);
    // Decodes the validated packet and calls its handler; false when nothing was decoded.
    bool readMessage(const uint8_t* buffer, const VXHost& sender);
    // Whether the current template accepts only trusted circuits.
    bool isTrusted() const;
    const VXMessageTemplate* getTemplate() const { return mCurrentRMessageTemplate; }

private:
    void getData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum, int32_t maxSize);
    int32_t sizeOf(const char* block, int32_t blocknum, const char* var, const char* noMessageText,
                   bool singleOnly);
    bool decodeTemplate(const uint8_t* buffer, int32_t bufferSize, VXMessageTemplate** msgTemplate);
    bool decodeData(const uint8_t* buffer, const VXHost& sender);
    void logRanOffEndOfPacket(const VXHost& sender, int32_t decodePos, int32_t wanted);

    int32_t mReceiveSize = 0;
    VXMessageTemplate* mCurrentRMessageTemplate = nullptr;
    std::unique_ptr<VXMsgMessageData> mCurrentRMessageData;
    // The last message's records, kept so that decoding the next one allocates nothing.
    std::unique_ptr<VXMsgMessageData> mSpareRMessageData;
    const VXTemplateNumberMap* mMessageNumbers = nullptr;
};

// Hands template bytes that arrive inside a structured-data message to a template reader.
class VXTemplateMessageDispatcher
{
public:
    explicit VXTemplateMessageDispatcher(VXTemplateMessageReader& reader) : mTemplateMessageReader(reader) {}

    // The bytes are body["binary-template-data"]; a message without them is ignored.
    void dispatch(const std::string& msgName, const VXSD& message);

private:
    VXTemplateMessageReader& mTemplateMessageReader;
};
