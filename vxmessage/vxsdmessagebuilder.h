// VXSDMessageBuilder: builds a message in its structured-data form: block name to an array of repetition maps.
#pragma once

#include <string>

#include "vxmessagebuilder.h"
#include "vxsd.h"

class VXSDMessageBuilder : public VXMessageBuilder
{
public:
    VXSDMessageBuilder();
    ~VXSDMessageBuilder() override;

    void newMessage(const char* name) override;
    void nextBlock(const char* blockName) override;
    bool removeLastBlock() override { return false; }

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

    bool isMessageFull(const char*) const override { return false; }
    void compressMessage(uint8_t*&, uint32_t&) override {}
    int32_t getMessageSize() override;
    bool isBuilt() const override { return mbSBuilt; }
    bool isClear() const override { return mbSClear; }
    uint32_t buildMessage(uint8_t*, uint32_t, uint8_t) override { return 0; }
    void clearMessage() override;
    void setBuilt(bool built) override { mbSBuilt = built; }
    const char* getMessageName() const override { return mMessageName.c_str(); }

    void copyFromMessageData(const VXMsgMessageData& data) override;
    void copyFromVXSD(const VXSD& data) override;

    // The body built so far.
    const VXSD& getMessage() const { return mCurrentMessage; }

private:
    void add(const char* varName, VXSD value);

    VXSD mCurrentMessage;
    // The repetition that takes the adds: its block and index in the block's array; no block before nextBlock.
    std::string mCurrentBlock;
    size_t mCurrentIndex = 0;
    bool mHasBlock = false;
    std::string mMessageName;
    bool mbSBuilt = false;
    bool mbSClear = true;
};
