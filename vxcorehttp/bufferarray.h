// Growable body buffer of large fixed-size blocks whose bytes never move once stored.
#pragma once

#include "vxrefcounted.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VXCore
{
class BufferArray : public VXCoreInt::RefCounted
{
public:
    // Room of every block the array allocates.
    static constexpr size_t BLOCK_ALLOC_SIZE = 65540;

    BufferArray();

    size_t size() const { return mLen; }
    // Returns the bytes added: fewer than asked only when memory runs out.
    size_t append(const void* src, size_t len);
    // Overwrites from pos and appends what runs past the end; nothing when pos is past the end.
    size_t write(size_t pos, const void* src, size_t len);
    size_t read(size_t pos, void* dst, size_t len) const;
    // Index of the block holding byte pos and the offset inside it; -1 when pos is not inside the data.
    int findBlock(size_t pos, size_t* ret_offset) const;
    bool getBlockStartEnd(int block, const char** start, const char** end) const;

protected:
    ~BufferArray() override;

private:
    struct Block
    {
        size_t mUsed = 0;
        size_t mAlloced = 0;
        char* mData = nullptr;
    };

    // A zero-filled block; null when memory runs out.
    static Block* allocBlock();
    void addBlock(Block* block);

    std::vector<Block*> mBlocks;
    size_t mLen = 0;
};
} // namespace VXCore
