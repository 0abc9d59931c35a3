// Feeds arbitrary bytes to the landmark parser, which must stay within the given length; a parsed landmark
// answers its position queries.
#include "vxfuzzcommon.h"

#include "vxlandmark.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    // An exact-size copy, so that reading one byte past the asset shows as an overflow.
    std::vector<char> bytes(data, data + size);
    std::unique_ptr<VXLandmark> landmark(VXLandmark::constructFromString(bytes.data(), bytes.size()));
    if (landmark)
    {
        VXVector3d pos;
        landmark->getGlobalPos(pos);
        VXUUID region;
        landmark->getRegionID(region);
    }
    return 0;
}
