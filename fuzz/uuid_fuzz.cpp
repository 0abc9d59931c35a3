// Feeds arbitrary text to the identifier reader; whatever it accepts must print and read back the same.
#include "vxfuzzcommon.h"
#include "vxuuid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    VXUUID id;
    const bool ok = id.set(text, false);
    if (ok != (text.empty() || VXUUID::validate(text)))
    {
        std::abort();
    }
    if (!ok && id.notNull())
    {
        std::abort();
    }
    if (VXUUID(id.asString()) != id)
    {
        std::abort();
    }
    VXUUID trimmed;
    VXUUID::parseTrimmed(text, &trimmed);
    std::istringstream in(text);
    VXUUID streamed;
    in >> streamed;
    return 0;
}
