// VXSDMessageReader: reads the fields of a message delivered in its structured-data form.
#pragma once

#include "vxmessagereader.h"
#include "vxsd.h"

// A missing block or variable is not an error for the caller: it reads as false, 0, zero vectors, the null id,
// the empty string or no bytes.
class VXSDMessageReader : public VXMessageReader
{
public:
    VXSDMessageReader();
    ~VXSDMessageReader() override;

    // The name is interned; the body is shared.
    void setMessage(const char* name, const VXSD& message);
    const VXSD& getMessage() const { return mMessage; }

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
    const char* getMessageName() const override { return mMessageName ? mMessageName : ""; }
    int32_t getMessageSize() const override { return 0; }
    void copyToBuilder(VXMessageBuilder& builder) const override;

private:
    const VXSD& getVXSD(const char* block, const char* var, int32_t blocknum) const;

    const char* mMessageName = nullptr;
    VXSD mMessage;
};
