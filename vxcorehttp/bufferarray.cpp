// Body buffer blocks: appending fills the last block before adding one, reads and writes walk the blocks.
#include "bufferarray.h"

#include "vxerror.h"
#include "vxmemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VXCore
{
BufferArray::BufferArray() = default;

BufferArray::~BufferArray()
{
    for (Block* block : mBlocks)
    {
        delete[] block->mData;
        delete block;
    }
}

BufferArray::Block* BufferArray::allocBlock()
{
    Block* block = new (std::nothrow) Block;
    if (!block)
    {
        return nullptr;
    }
    block->mData = new (std::nothrow) char[BLOCK_ALLOC_SIZE]();
    if (!block->mData)
    {
        delete block;
        return nullptr;
    }
    block->mAlloced = BLOCK_ALLOC_SIZE;
    return block;
}

void BufferArray::addBlock(Block* block)
{
    if (mBlocks.size() == mBlocks.capacity())
    {
        mBlocks.reserve(mBlocks.size() + 5);
    }
    mBlocks.push_back(block);
}

size_t BufferArray::append(const void* src, size_t len)
{
    if (len == 0)
    {
        return 0;
    }
    const char* from = static_cast<const char*>(src);
    size_t remaining = len;
    if (!mBlocks.empty())
    {
        Block& last = *mBlocks.back();
        const size_t spare = last.mAlloced - last.mUsed;
        if (spare > 0)
        {
            const size_t count = std::min(spare, remaining);
            std::memcpy(last.mData + last.mUsed, from, count);
            last.mUsed += count;
            mLen += count;
            from += count;
            remaining -= count;
            vx_assert(last.mUsed <= last.mAlloced);
        }
    }
    while (remaining > 0)
    {
        Block* block = allocBlock();
        if (!block)
        {
            VXMemory::logMemoryInfo(true);
            VXError::VXCallStacks::print();
            VX_WARNS("CoreHttp") << "Bad memory allocation in thrown by Block::alloc in read!" << VX_ENDL;
            break;
        }
        const size_t count = std::min(remaining, BLOCK_ALLOC_SIZE);
        std::memcpy(block->mData, from, count);
        block->mUsed = count;
        vx_assert(block->mUsed <= block->mAlloced);
        addBlock(block);
        mLen += count;
        from += count;
        remaining -= count;
    }
    return len - remaining;
}

size_t BufferArray::write(size_t pos, const void* src, size_t len)
{
    if (pos > mLen || len == 0)
    {
        return 0;
    }
    const char* from = static_cast<const char*>(src);
    size_t written = 0;
    size_t offset = 0;
    int index = findBlock(pos, &offset);
    if (index >= 0)
    {
        for (; index < int(mBlocks.size()) && written < len; ++index)
        {
            Block& block = *mBlocks[index];
            const size_t count = std::min(block.mUsed - offset, len - written);
            std::memcpy(block.mData + offset, from + written, count);
            written += count;
            offset = 0;
        }
        if (written == len)
        {
            return written;
        }
    }
    if (!mBlocks.empty())
    {
        Block& last = *mBlocks.back();
        const size_t count = std::min(last.mAlloced - last.mUsed, len - written);
        if (count > 0)
        {
            std::memcpy(last.mData + last.mUsed, from + written, count);
            last.mUsed += count;
            mLen += count;
            written += count;
        }
    }
    if (written < len)
    {
        written += append(from + written, len - written);
    }
    return written;
}

size_t BufferArray::read(size_t pos, void* dst, size_t len) const
{
    size_t offset = 0;
    int index = findBlock(pos, &offset);
    if (index < 0)
    {
        return 0;
    }
    len = std::min(len, mLen - pos);
    char* to = static_cast<char*>(dst);
    size_t copied = 0;
    for (; index < int(mBlocks.size()) && copied < len; ++index)
    {
        const Block& block = *mBlocks[index];
        const size_t count = std::min(block.mUsed - offset, len - copied);
        std::memcpy(to + copied, block.mData + offset, count);
        copied += count;
        offset = 0;
    }
    return copied;
}

int BufferArray::findBlock(size_t pos, size_t* ret_offset) const
{
    *ret_offset = 0;
    if (pos >= mLen)
    {
        return -1;
    }
    for (size_t i = 0; i < mBlocks.size(); ++i)
    {
        if (pos < mBlocks[i]->mUsed)
        {
            *ret_offset = pos;
            return int(i);
        }
        pos -= mBlocks[i]->mUsed;
    }
    return -1;
}

bool BufferArray::getBlockStartEnd(int block, const char** start, const char** end) const
{
    if (block < 0 || size_t(block) >= mBlocks.size())
    {
        return false;
    }
    *start = mBlocks[block]->mData;
    *end = mBlocks[block]->mData + mBlocks[block]->mUsed;
    return true;
}
} // namespace VXCore
