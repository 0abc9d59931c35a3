// Block repetitions and their fields.
#include "vxmsgmessagedata.h"

void VXMsgBlockData::swapSlots(size_t a, size_t b)
{
    if (a == b)
    {
        return;
    }
    std::swap(mMemberVarData[a], mMemberVarData[b]);
    mVarIndex[mMemberVarData[a]->getName()] = a;
    mVarIndex[mMemberVarData[b]->getName()] = b;
}

VXMsgVarData& VXMsgBlockData::addVariable(const char* name, EMsgVariableType type)
{
    // A block refilled as before finds the next field waiting in the next slot.
    if (mUsedVars < mMemberVarData.size() && mMemberVarData[mUsedVars]->getName() == name)
    {
        VXMsgVarData& var = *mMemberVarData[mUsedVars++];
        var.reset(name, type);
        return var;
    }
    auto found = mVarIndex.find(name);
    if (found != mVarIndex.end())
    {
        if (found->second < mUsedVars)
        {
            return *mMemberVarData[found->second];
        }
        // A waiting record of that name moves up to keep the fields in the order they were added.
        swapSlots(found->second, mUsedVars);
        VXMsgVarData& var = *mMemberVarData[mUsedVars++];
        var.reset(name, type);
        return var;
    }
    if (mUsedVars < mMemberVarData.size())
    {
        // A waiting record of another name takes this one, its index entry renamed in place.
        VXMsgVarData& var = *mMemberVarData[mUsedVars];
        auto entry = mVarIndex.extract(var.getName());
        entry.key() = name;
        entry.mapped() = mUsedVars;
        mVarIndex.insert(std::move(entry));
        ++mUsedVars;
        var.reset(name, type);
        return var;
    }
    mVarIndex.emplace(name, mMemberVarData.size());
    mMemberVarData.push_back(std::make_unique<VXMsgVarData>(name, type));
    mUsedVars = mMemberVarData.size();
    return *mMemberVarData.back();
}

void VXMsgBlockData::addData(const char* name, const void* data, int32_t size, EMsgVariableType type, int32_t dataSize)
{
    addVariable(name, type).addData(data, size, type, dataSize);
}

const VXMsgVarData* VXMsgBlockData::findVariable(const char* name) const
{
    auto found = mVarIndex.find(name);
    return found == mVarIndex.end() || found->second >= mUsedVars ? nullptr : mMemberVarData[found->second].get();
}

void VXMsgBlockData::reset(int32_t blockNumber)
{
    mBlockNumber = blockNumber;
    mUsedVars = 0;
}

VXMsgBlockData& VXMsgMessageData::addBlock(std::unique_ptr<VXMsgBlockData> block, int32_t index)
{
    BlockKey key(block->mName, index);
    mSpareBlocks.erase(key);
    std::unique_ptr<VXMsgBlockData>& slot = mMemberBlocks[key];
    slot = std::move(block);
    return *slot;
}

VXMsgBlockData& VXMsgMessageData::reuseBlock(const char* name, int32_t index, int32_t blockNumber)
{
    BlockKey key(name, index);
    // A key set aside is not in use, so the set-aside repetition goes straight in; repetitions mostly arrive in
    // key order, which the hint makes cheap.
    auto spare = mSpareBlocks.extract(key);
    if (!spare.empty())
    {
        spare.mapped()->reset(blockNumber);
        return *mMemberBlocks.insert(mMemberBlocks.end(), std::move(spare))->second;
    }
    auto [slot, made] = mMemberBlocks.try_emplace(key);
    if (made)
    {
        slot->second = std::make_unique<VXMsgBlockData>(name, blockNumber);
    }
    else
    {
        slot->second->reset(blockNumber);
    }
    return *slot->second;
}

void VXMsgMessageData::reset(const char* name)
{
    mName = name;
    // The two maps never share a key: a repetition is either in use or set aside.
    if (mSpareBlocks.empty())
    {
        mSpareBlocks.swap(mMemberBlocks);
    }
    else
    {
        mSpareBlocks.merge(mMemberBlocks);
    }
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
    auto removed = mMemberBlocks.extract(BlockKey(name, index));
    if (removed.empty())
    {
        return false;
    }
    mSpareBlocks.insert(std::move(removed));
    return true;
}

void vx_recycle_message_data(std::unique_ptr<VXMsgMessageData>& done, std::unique_ptr<VXMsgMessageData>& spare)
{
    if (!spare)
    {
        spare = std::move(done);
    }
    done.reset();
}

std::unique_ptr<VXMsgMessageData> vx_reuse_message_data(std::unique_ptr<VXMsgMessageData>& spare, const char* name)
{
    if (!spare)
    {
        return std::make_unique<VXMsgMessageData>(name);
    }
    std::unique_ptr<VXMsgMessageData> data = std::move(spare);
    data->reset(name);
    return data;
}
