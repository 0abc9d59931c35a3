// Feeds arbitrary file requests (a location byte, then the name) to the checks of a peer's file request;
// nothing without an approval may resolve outside the cache folder.
#include "vxfuzzcommon.h"
#include "vxxfermanager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size == 0)
    {
        return 0;
    }
    VXXferManager manager;
    const uint32_t location = data[0] % 8;
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file;
    if (manager.fileForRequest(location, name, &file))
    {
        // No approvals were given: only a flat, legal cache name may pass.
        const std::string flat = name.compare(0, 5, "data/") == 0 && location == 0 ? name.substr(5) : name;
        if (!VXXferManager::isLegalCacheFileName(flat) || flat.find('/') != std::string::npos ||
            flat.find("..") != std::string::npos)
        {
            std::abort();
        }
    }
    return 0;
}
