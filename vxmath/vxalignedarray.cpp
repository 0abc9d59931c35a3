// Aligned blocks and the out-of-bounds report of VXAlignedArray.
#include "vxalignedarray.h"

#include "vxerror.h"

#include <cstdlib>

namespace vxalign
{
void* allocate(size_t bytes, size_t alignment) noexcept
{
    if (bytes == 0)
    {
        return nullptr;
    }
    if (alignment < alignof(std::max_align_t))
    {
        alignment = alignof(std::max_align_t);
    }
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    if (rounded < bytes)
    {
        return nullptr;
    }
    return std::aligned_alloc(alignment, rounded);
}

void release(void* block) noexcept
{
    std::free(block);
}

void outOfBounds(const char* function, int64_t index, int64_t size)
{
    VX_ERRS() << "Out of bounds VXAlignedArray, requested: " << index << " size: " << size << " (" << function << ")"
              << VX_ENDL;
    std::abort();
}
} // namespace vxalign
