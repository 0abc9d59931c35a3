// Variable and block type codes of the message template, the checked wire copy and one variable's value record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Types of template variables; codes 21 to 23 have no template token but are checked by htolememcpy.
enum EMsgVariableType
{
    MVT_NULL = 0,
    MVT_FIXED = 1,
    MVT_VARIABLE = 2,
    MVT_U8 = 3,
    MVT_U16 = 4,
    MVT_U32 = 5,
    MVT_U64 = 6,
    MVT_S8 = 7,
    MVT_S16 = 8,
    MVT_S32 = 9,
    MVT_S64 = 10,
    MVT_F32 = 11,
    MVT_F64 = 12,
    MVT_VXVector3 = 13,
    MVT_VXVector3d = 14,
    MVT_VXVector4 = 15,
    MVT_VXQuaternion = 16,
    MVT_VXUUID = 17,
    MVT_BOOL = 18,
    MVT_IP_ADDR = 19,
    MVT_IP_PORT = 20,
    MVT_U16Vec3 = 21,
    MVT_U16Quat = 22,
    MVT_S16Array = 23,
    MVT_EOL
};

// Repeat rules of template blocks.
enum EMsgBlockType
{
    MBT_NULL = 0,
    MBT_SINGLE = 1,
    MBT_MULTIPLE = 2,
    MBT_VARIABLE = 3,
    MBT_EOF
};

// Copies a value into its wire form (little-endian, as the host). A size that does not match a checked type is a
// programming error.
void htolememcpy(void* dest, const void* src, EMsgVariableType type, size_t size);

// One variable's value in a message being built or read.
class VXMsgVarData
{
public:
    VXMsgVarData() = default;
    VXMsgVarData(const char* name, EMsgVariableType type) : mName(name), mType(type) {}

    // Stores size bytes through htolememcpy with this record's type; a size of 0 keeps any earlier value.
    void addData(const void* data, int32_t size, EMsgVariableType type, int32_t dataSize = -1);

    const char* getName() const { return mName; }
    int32_t getSize() const { return mSize; }
    int32_t getDataSize() const { return mDataSize; }
    const uint8_t* getData() const { return mData.get(); }
    EMsgVariableType getType() const { return mType; }

private:
    const char* mName = nullptr;
    int32_t mSize = -1;
    int32_t mDataSize = -1;
    std::unique_ptr<uint8_t[]> mData;
    EMsgVariableType mType = MVT_U8;
};
