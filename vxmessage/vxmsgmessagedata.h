// VXMsgBlockData and VXMsgMessageData: the values of one message, by block repetition and variable name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "vxmessagetemplate.h"

// One repetition of a block. Names are interned: variables are found by pointer.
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
    const std::vector<std::unique_ptr<VXMsgVarData>>& getVariables() const { return mMemberVarData; }

    // Repetition 0 of a block being built counts the repetitions started; a received block's repetitions all hold
    // the received count.
    int32_t mBlockNumber;
    const char* mName;

private:
    std::vector<std::unique_ptr<VXMsgVarData>> mMemberVarData;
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
    const BlockMap& getBlocks() const { return mMemberBlocks; }

    const char* mName;

private:
    BlockMap mMemberBlocks;
};
