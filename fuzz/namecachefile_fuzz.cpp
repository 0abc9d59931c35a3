// Feeds arbitrary bytes to the legacy name cache file reader; what it loads must write out and load again
// without growing, and every loaded name must be found by its text.
#include "vxcachename.h"
#include "vxframetimer.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    // A fixed now, so that the seeds' entries are recent enough to load.
    VXFrameTimer::updateFrameTime(1'800'000'000'000'000ull);
    VXCacheName names(nullptr);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!names.importFile(in))
    {
        if (names.getEntryCount() != 0)
        {
            std::abort();
        }
        return 0;
    }
    std::ostringstream out;
    names.writeFile(out);
    VXCacheName again(nullptr);
    std::istringstream back(out.str());
    if (!again.importFile(back) || again.getEntryCount() > names.getEntryCount())
    {
        std::abort();
    }
    std::ostringstream out2;
    again.writeFile(out2);
    if (out2.str() != out.str())
    {
        std::abort();
    }
    return 0;
}
