// Feeds arbitrary bytes to the extra-parameter block decoders. The first byte picks the block by its type
// code; the rest is the block. A block that reads must write bytes that read back and write again unchanged.
#include "vxdatapacker.h"
#include "vxfuzzcommon.h"
#include "vxnetworkdata.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<uint8_t> packed(const VXNetworkData& block)
{
    // Large enough for any block: fourteen material entries are the longest.
    std::vector<uint8_t> buffer(512);
    VXDataPackerBinaryBuffer dp(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (!block.pack(dp))
    {
        std::abort();
    }
    buffer.resize(static_cast<size_t>(dp.getCurrentSize()));
    return buffer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size < 1)
    {
        return 0;
    }
    const uint16_t type = data[0];
    auto block = VXNetworkData::create(type);
    if (!block)
    {
        return 0;
    }
    std::vector<uint8_t> bytes(data + 1, data + size);
    VXDataPackerBinaryBuffer dp(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!block->unpack(dp))
    {
        return 0;
    }
    const std::vector<uint8_t> first = packed(*block);
    auto again = VXNetworkData::create(type);
    std::vector<uint8_t> copy = first;
    VXDataPackerBinaryBuffer dp2(copy.data(), static_cast<int32_t>(copy.size()));
    if (!again->unpack(dp2) || packed(*again) != first)
    {
        std::abort();
    }
    auto copied = VXNetworkData::create(type);
    copied->copy(*again);
    if (packed(*copied) != first)
    {
        std::abort();
    }
    // Change detection compares blocks: equality must be reflexive and symmetric.
    if (!(*block == *block) || !(*again == *copied) || !(*copied == *again))
    {
        std::abort();
    }
    return 0;
}
