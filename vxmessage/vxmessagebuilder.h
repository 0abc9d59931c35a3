// VXMessageBuilder: the interface through which outgoing messages are built, whatever their encoding.
#pragma once

#include <cstdint>
#include <string>

class VXMsgMessageData;
class VXQuaternion;
class VXSD;
class VXUUID;
class VXVector3;
class VXVector3d;
class VXVector4;

// All names are interned (VXMessageStringTable).
class VXMessageBuilder
{
public:
    virtual ~VXMessageBuilder() = default;

    virtual void newMessage(const char* name) = 0;
    virtual void nextBlock(const char* blockName) = 0;
    // Drops the last repetition of the current block; false when there is none to drop.
    virtual bool removeLastBlock() = 0;

    virtual void addBinaryData(const char* varName, const void* data, int32_t size) = 0;
    virtual void addBOOL(const char* varName, bool value) = 0;
    virtual void addS8(const char* varName, int8_t value) = 0;
    virtual void addU8(const char* varName, uint8_t value) = 0;
    virtual void addS16(const char* varName, int16_t value) = 0;
    virtual void addU16(const char* varName, uint16_t value) = 0;
    virtual void addF32(const char* varName, float value) = 0;
    virtual void addS32(const char* varName, int32_t value) = 0;
    virtual void addU32(const char* varName, uint32_t value) = 0;
    virtual void addU64(const char* varName, uint64_t value) = 0;
    virtual void addF64(const char* varName, double value) = 0;
    virtual void addVector3(const char* varName, const VXVector3& vec) = 0;
    virtual void addVector4(const char* varName, const VXVector4& vec) = 0;
    virtual void addVector3d(const char* varName, const VXVector3d& vec) = 0;
    virtual void addQuat(const char* varName, const VXQuaternion& quat) = 0;
    virtual void addUUID(const char* varName, const VXUUID& uuid) = 0;
    // The address as a host holds it (network byte order).
    virtual void addIPAddr(const char* varName, uint32_t ip) = 0;
    // The port in host byte order.
    virtual void addIPPort(const char* varName, uint16_t port) = 0;
    virtual void addString(const char* varName, const std::string& value) = 0;
    // A null string adds an empty value.
    virtual void addString(const char* varName, const char* value) = 0;

    // Whether the message has reached its size yardstick, or the block its repetition limit.
    virtual bool isMessageFull(const char* blockName) const = 0;
    // Zero-codes the packet in place of the caller's when that makes it shorter.
    virtual void compressMessage(uint8_t*& bufferp, uint32_t& bufferSize) = 0;

    virtual int32_t getMessageSize() = 0;
    virtual bool isBuilt() const = 0;
    virtual bool isClear() const = 0;
    // Writes the packet from byte 5 on; returns the packet's length.
    virtual uint32_t buildMessage(uint8_t* buffer, uint32_t bufferSize, uint8_t offsetToData) = 0;
    virtual void clearMessage() = 0;
    virtual void setBuilt(bool built) = 0;
    virtual const char* getMessageName() const = 0;

    virtual void copyFromMessageData(const VXMsgMessageData& data) = 0;
    virtual void copyFromVXSD(const VXSD& data) = 0;
};
