// Block repetitions and their fields.
#include "vxmsgmessagedata.h"

VXMsgVarData& VXMsgBlockData::addVariable(const char* name, EMsgVariableType type)
{
    auto found = mVarIndex.find(name);
    if (found != mVarIndex.end())
    {
        return *mMemberVarData[found->second];
    }
    mVarIndex.emplace(name, mMemberVarData.size());
    mMemberVarData.push_back(std::make_unique<VXMsgVarData>(name, type));
    return *mMemberVarData.back();
}

void VXMsgBlockData::addData(const char* name, const void* data, int32_t size, EMsgVariableType type, int32_t dataSize)
{
    addVariable(name, type).addData(data, size, type, dataSize);
}

const VXMsgVarData* VXMsgBlockData::findVariable(const char* name) const
{
    auto found = mVarIndex.find(name);
    return found == mVarIndex.end() ? nullptr : mMemberVarData[found->second].get();
}

VXMsgBlockData& VXMsgMessageData::addBlock(std::unique_ptr<VXMsgBlockData> block, int32_t index)
{
    std::unique_ptr<VXMsgBlockData>& slot = mMemberBlocks[BlockKey(block->mName, index)];
    slot = std::move(block);
    return *slot;
}

VXMsgBlockData* VXMsgMessageData::findBlock(const char* name, int32_t index)
{
    auto found = mMemberBlocks.find(BlockKey(name, index));
    return found == mMemberBlocks.end() ? nullptr : found->second.get();
}

const VXMsgBlockData* VXMsgMessageData::findBlock(const char* name, int32_t index) const
{
    auto found = mMemberBlocks.find(BlockKey(name, index));
    return found == mMemberBlocks.end() ? nullptr : found->second.get();
}

bool VXMsgMessageData::removeBlock(const char* name, int32_t index)
{
    return mMemberBlocks.erase(BlockKey(name, index)) > 0;
}
