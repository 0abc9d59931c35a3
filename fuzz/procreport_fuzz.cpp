// Feeds arbitrary text as the kernel's memory and process status reports to the memory statistics.
#include "vxfuzzcommon.h"
#include "vxmemoryinfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    VXMemorySources sources;
    sources.mMemInfo = text;
    sources.mHaveProcess = true;
    sources.mProcessStatus = text;
    sources.mAddressSpaceBytes = uint64_t(1) << 47;
    VXMemoryFigures figures;
    const VXSD stats = VXMemoryInfo::buildStatsMap(sources, &figures);
    volatile size_t count = stats.size();
    (void)count;
    return 0;
}
