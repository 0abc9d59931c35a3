// Feeds arbitrary bytes to the layer-data decoder as a whole layer: group header, then patch headers and
// coefficients until the end marker or the data runs out, reconstructing each patch into a bounded grid.
#include "vxpatchdecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
    {
        return 0;
    }
    const bool largeIds = data[0] & 1;
    VXPatchBitReader reader(data + 1, uint32_t(size - 1));
    VXPatchGroupHeader group;
    if (!readPatchGroupHeader(reader, group) || !preparePatchDecoder(group.patchSize))
    {
        return 0;
    }
    setPatchGroupHeader(&group);
    static std::vector<float> grid(256 * 32 + 32);
    std::vector<int32_t> coefficients(VX_PATCH_MAX_SIZE * VX_PATCH_MAX_SIZE, 0);
    // Every patch costs at least one byte of header, so the count is bounded by the input. The transform's
    // memory access does not depend on the data, so only the first patches are rebuilt, leaving the time for
    // the stream readers.
    int rebuilt = 0;
    while (!reader.overrun)
    {
        VXPatchHeader header;
        readPatchHeader(reader, header, largeIds);
        if (header.quantWord == VX_PATCH_END_OF_PATCHES)
        {
            break;
        }
        readPatchCoefficients(reader, coefficients.data());
        if (rebuilt++ < 8)
        {
            reconstructPatch(grid.data(), uint32_t(grid.size()), coefficients.data(), header);
        }
    }
    setPatchGroupHeader(nullptr);
    return 0;
}
