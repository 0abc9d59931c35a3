// VXMsgBlockData and VXMsgMessageData: the values of one message, by block repetition and variable name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "vxmessagetemplate.h"

// One repetition of a block. Names are interned: variables are found by pointer. A reset block keeps its
// records and their index, so refilling it with the same fields in the same order allocates nothing.
class VXMsgBlockData
{
public:
    VXMsgBlockData(const char* name, int32_t blockNumber) : mBlockNumber(blockNumber), mName(name) {}

    // Adds a field without a value; a name already present is kept as it is.
    VXMsgVarData& addVariable(const char* name, EMsgVariableType type);
    // Stores a value into the field of that name, making the field when it does not exist yet.
    void addData(const char* name, const void* data, int32_t size, EMsgVariableType type, int32_t dataSize = -1);
    const VXMsgVarData* findVariable(const char* name) const;
    // Fields in the order they were added.
    std::span<const std::unique_ptr<VXMsgVarData>> getVariables() const
    {
        return {mMemberVarData.data(), mUsedVars};
    }
    // Empties the block for reuse as a fresh repetition with that count.
    void reset(int32_t blockNumber);

    // Repetition 0 of a block being built counts the repetitions started; a received block's repetitions all hold
    // the received count.
    int32_t mBlockNumber;
    const char* mName;

private:
    void swapSlots(size_t a, size_t b);

    // The first mUsedVars records are the block's fields; the rest wait for reuse.
    std::vector<std::unique_ptr<VXMsgVarData>> mMemberVarData;
    size_t mUsedVars = 0;
    // Name of every record, used or waiting, to its slot.
    std::map<const char*, size_t> mVarIndex;
};

// One message: its block repetitions keyed by (interned block name, repetition index).
class VXMsgMessageData
{
public:
    using BlockKey = std::pair<const char*, int32_t>;
    using BlockMap = std::map<BlockKey, std::unique_ptr<VXMsgBlockData>>;

    explicit VXMsgMessageData(const char* name) : mName(name) {}

    // Takes the repetition and files it under its name and the given index, replacing one already there.
    VXMsgBlockData& addBlock(std::unique_ptr<VXMsgBlockData> block, int32_t index);
    VXMsgBlockData* findBlock(const char* name, int32_t index);
    const VXMsgBlockData* findBlock(const char* name, int32_t index) const;
    bool removeBlock(const char* name, int32_t index);
    // Files an empty repetition under that name and index, reusing one set aside by reset or removeBlock.
    VXMsgBlockData& reuseBlock(const char* name, int32_t index, int32_t blockNumber);
    // Empties the message for reuse under that name; its repetitions are set aside, not freed.
    void reset(const char* name);
    const BlockMap& getBlocks() const { return mMemberBlocks; }

    const char* mName;

private:
    BlockMap mMemberBlocks;
    // Repetitions removed or left from an earlier message, kept with their storage for reuseBlock.
    BlockMap mSpareBlocks;
};

// Sets the finished message aside as the spare, or frees it when a spare is already kept.
void vx_recycle_message_data(std::unique_ptr<VXMsgMessageData>& done, std::unique_ptr<VXMsgMessageData>& spare);
// An empty message under that name, made from the spare when there is one.
std::unique_ptr<VXMsgMessageData> vx_reuse_message_data(std::unique_ptr<VXMsgMessageData>& spare, const char* name);
