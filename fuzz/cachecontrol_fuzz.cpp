// Feeds arbitrary text to the Cache-Control reader of the name service replies; a max age it accepts lies
// in 0 to 2147483646 and the expiry follows from it.
#include "vxavatarnamecache.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t maxAge = -1;
    if (VXAvatarNameCache::maxAgeFromCacheControl(text, &maxAge) && (maxAge < 0 || maxAge > 2147483646))
    {
        std::abort();
    }
    VXSD headers;
    headers["cache-control"] = text;
    const double expires = VXAvatarNameCache::nameExpirationFromHeaders(headers);
    if (!(expires >= 0.0))
    {
        std::abort();
    }
    return 0;
}
