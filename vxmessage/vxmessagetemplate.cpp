// The checked wire copy of values and the variable value record.
#include "vxmessagetemplate.h"

#include <cstring>

#include "vxerror.h"

void htolememcpy(void* dest, const void* src, EMsgVariableType type, size_t size)
{
    bool sizeOk = true;
    switch (type)
    {
    case MVT_U16:
    case MVT_S16:
        sizeOk = size == 2;
        break;
    case MVT_U32:
    case MVT_S32:
    case MVT_F32:
        sizeOk = size == 4;
        break;
    case MVT_U64:
    case MVT_S64:
    case MVT_F64:
    case MVT_U16Quat:
        sizeOk = size == 8;
        break;
    case MVT_VXVector3:
    case MVT_VXQuaternion:
        sizeOk = size == 12;
        break;
    case MVT_VXVector3d:
        sizeOk = size == 24;
        break;
    case MVT_VXVector4:
        sizeOk = size == 16;
        break;
    case MVT_U16Vec3:
        sizeOk = size == 6;
        break;
    case MVT_S16Array:
        sizeOk = size % 2 == 0;
        break;
    default:
        break;
    }
    if (!sizeOk)
    {
        VX_ERRS() << "Size argument passed to htolememcpy doesn't match swizzle type size" << VX_ENDL;
        return;
    }
    if (size > 0)
    {
        std::memcpy(dest, src, size);
    }
}

void VXMsgVarData::addData(const void* data, int32_t size, EMsgVariableType type, int32_t dataSize)
{
    mSize = size;
    mDataSize = dataSize;
    if (type != MVT_FIXED && type != MVT_VARIABLE && mType != MVT_FIXED && mType != MVT_VARIABLE && type != mType)
    {
        VX_WARNS() << "Type mismatch in VXMsgVarData::addData for " << (mName ? mName : "") << VX_ENDL;
    }
    if (size <= 0)
    {
        return;
    }
    mData = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    htolememcpy(mData.get(), data, mType, static_cast<size_t>(size));
}
