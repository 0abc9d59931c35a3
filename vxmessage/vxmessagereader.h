// VXMessageReader: the interface through which the fields of the message being handled are read.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

class VXMessageBuilder;
class VXQuaternion;
class VXUUID;
class VXVector3;
class VXVector3d;
class VXVector4;

// All names are interned (VXMessageStringTable); a repetition index counts from 0.
class VXMessageReader
{
public:
    virtual ~VXMessageReader() = default;

    // size 0 takes the field's own size; at most maxSize bytes are copied.
    virtual void getBinaryData(const char* block, const char* var, void* datap, int32_t size, int32_t blocknum = 0,
                               int32_t maxSize = INT32_MAX) = 0;
    virtual void getBOOL(const char* block, const char* var, bool& value, int32_t blocknum = 0) = 0;
    virtual void getS8(const char* block, const char* var, int8_t& value, int32_t blocknum = 0) = 0;
    virtual void getU8(const char* block, const char* var, uint8_t& value, int32_t blocknum = 0) = 0;
    virtual void getS16(const char* block, const char* var, int16_t& value, int32_t blocknum = 0) = 0;
    virtual void getU16(const char* block, const char* var, uint16_t& value, int32_t blocknum = 0) = 0;
    virtual void getS32(const char* block, const char* var, int32_t& value, int32_t blocknum = 0) = 0;
    virtual void getF32(const char* block, const char* var, float& value, int32_t blocknum = 0) = 0;
    virtual void getU32(const char* block, const char* var, uint32_t& value, int32_t blocknum = 0) = 0;
    virtual void getU64(const char* block, const char* var, uint64_t& value, int32_t blocknum = 0) = 0;
    virtual void getF64(const char* block, const char* var, double& value, int32_t blocknum = 0) = 0;
    virtual void getVector3(const char* block, const char* var, VXVector3& vec, int32_t blocknum = 0) = 0;
    virtual void getVector4(const char* block, const char* var, VXVector4& vec, int32_t blocknum = 0) = 0;
    virtual void getVector3d(const char* block, const char* var, VXVector3d& vec, int32_t blocknum = 0) = 0;
    virtual void getQuat(const char* block, const char* var, VXQuaternion& quat, int32_t blocknum = 0) = 0;
    virtual void getUUID(const char* block, const char* var, VXUUID& uuid, int32_t blocknum = 0) = 0;
    // The address in network byte order.
    virtual void getIPAddr(const char* block, const char* var, uint32_t& ip, int32_t blocknum = 0) = 0;
    // The port in host byte order.
    virtual void getIPPort(const char* block, const char* var, uint16_t& port, int32_t blocknum = 0) = 0;
    virtual void getString(const char* block, const char* var, std::string& outstr, int32_t blocknum = 0) = 0;
    // Copies at most bufferSize bytes and always terminates the text.
    virtual void getString(const char* block, const char* var, int32_t bufferSize, char* buffer,
                           int32_t blocknum = 0) = 0;

    virtual int32_t getNumberOfBlocks(const char* block) = 0;
    // -1 when the message lacks the block repetition, -2 when the repetition lacks the variable.
    virtual int32_t getSize(const char* block, const char* var) = 0;
    virtual int32_t getSize(const char* block, int32_t blocknum, const char* var) = 0;

    virtual void clearMessage() = 0;
    virtual const char* getMessageName() const = 0;
    virtual int32_t getMessageSize() const = 0;
    // Hands the message to a builder so that it can be sent on.
    virtual void copyToBuilder(VXMessageBuilder& builder) const = 0;
};
