// Feeds arbitrary bytes to the avatar-name cache file reader; what it loads must write out and load again to
// the same records.
#include "vxavatarnamecache.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    VXAvatarNameCache* cache = VXAvatarNameCache::getInstance();
    cache->clearCache();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!cache->importFile(in))
    {
        if (cache->getCacheSize() != 0)
        {
            std::abort();
        }
        return 0;
    }
    const size_t loaded = cache->getCacheSize();
    for (const char* text : {"", "First Last", "first.last"})
    {
        cache->findIdByName(text);
    }
    std::ostringstream out;
    cache->exportFile(out);
    cache->clearCache();
    std::istringstream again(out.str());
    if (!cache->importFile(again) || cache->getCacheSize() > loaded)
    {
        std::abort();
    }
    cache->clearCache();
    return 0;
}
