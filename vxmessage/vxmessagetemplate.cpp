// Message templates, the checked wire copy of values and the variable value record.
#include "vxmessagetemplate.h"

#include <cstring>

#include "vxerror.h"
#include "vxmessagestringtable.h"

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}
} // namespace

VXTemplateVariable::VXTemplateVariable(const char* name, EMsgVariableType type, int32_t size)
    : mName(intern(name)), mType(type), mSize(size)
{
}

VXMessageBlock::VXMessageBlock(const char* name, EMsgBlockType type, int32_t number)
    : mName(intern(name)), mType(type), mNumber(number)
{
}

void VXMessageBlock::addVariable(const char* name, EMsgVariableType type, int32_t size)
{
    auto variable = std::make_unique<VXTemplateVariable>(name, type, size);
    const char* interned = variable->getName();
    if (!mMemberVariables.add(interned, std::move(variable)))
    {
        VX_ERRS() << interned << " has already been used as a variable name!" << VX_ENDL;
        return;
    }
    mTotalSize += size;
}

VXMessageTemplate::VXMessageTemplate(const char* name, uint32_t messageNumber, EMsgFrequency frequency)
    : mName(intern(name)), mFrequency(frequency), mMessageNumber(messageNumber)
{
}

void VXMessageTemplate::addBlock(std::unique_ptr<VXMessageBlock> block)
{
    const char* name = block->getName();
    if (!mMemberBlocks.add(name, std::move(block)))
    {
        VX_ERRS() << "Block " << name << "has already been used as a block name!" << VX_ENDL;
    }
}

const char* vx_deprecation_name(EMsgDeprecation deprecation)
{
    switch (deprecation)
    {
    case MD_NOTDEPRECATED:
        return "NotDeprecated";
    case MD_UDPDEPRECATED:
        return "UDPDeprecated";
    case MD_UDPBLACKLISTED:
        return "UDPBlackListed";
    case MD_DEPRECATED:
        return "Deprecated";
    }
    return "Unknown";
}

void VXMessageTemplate::banUdp()
{
    if (mDeprecation == MD_DEPRECATED)
    {
        VX_INFOS() << mName << " is already more deprecated than UDPBlackListed" << VX_ENDL;
        return;
    }
    VX_INFOS() << "Setting " << mName << " to UDPBlackListed was " << vx_deprecation_name(mDeprecation) << VX_ENDL;
    mDeprecation = MD_UDPBLACKLISTED;
}

bool VXMessageTemplate::callHandlerFunc(VXMessageSystem* msgsystem) const
{
    if (!mHandlerFunc)
    {
        return false;
    }
    mHandlerFunc(msgsystem, mUserData);
    return true;
}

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
    uint8_t* dest = mInline;
    if (mHeap || size > INLINE_SIZE)
    {
        if (size > mHeapCapacity)
        {
            mHeap = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
            mHeapCapacity = size;
        }
        dest = mHeap.get();
    }
    // A copy refused for a size that does not fit the type leaves zeros, as a fresh record would hold.
    std::memset(dest, 0, static_cast<size_t>(size));
    htolememcpy(dest, data, mType, static_cast<size_t>(size));
    mHasData = true;
}

void VXMsgVarData::reset(const char* name, EMsgVariableType type)
{
    mName = name;
    mType = type;
    mSize = -1;
    mDataSize = -1;
    mHasData = false;
}
