// Feeds arbitrary bytes to the experience cache file reader, then sweeps and writes what it loaded; the
// written file must load again to no more records than were written.
#include "vxexperiencecache.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    static const bool gridSet = []
    {
        VXExperienceCache::setGrid("fuzz-grid-without-file", true);
        return true;
    }();
    (void)gridSet;
    VXExperienceCache* cache = VXExperienceCache::getInstance();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    cache->importFile(in);
    std::ostringstream out;
    cache->exportFile(out);
    const size_t loaded = cache->getCacheSize();
    cache->eraseExpired();
    VXExperienceCache::deleteSingleton();
    cache = VXExperienceCache::getInstance();
    std::istringstream back(out.str());
    cache->importFile(back);
    if (cache->getCacheSize() > loaded)
    {
        std::abort();
    }
    VXExperienceCache::deleteSingleton();
    return 0;
}
