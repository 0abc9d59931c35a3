// Feeds arbitrary text (as translated strings arrive from files) to the bracket-key substitution.
#include "vxfuzzcommon.h"
#include "vxsd.h"
#include "vxsubstitution.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    static std::once_flag names;
    std::call_once(names, [] { VXDateTimeNames::init(false); });
    const std::string text(reinterpret_cast<const char*>(data), size);
    const VXSubstitution::format_map_t map = {
        {"NAME", "Ann"}, {"X", "3.25"}, {"datetime", "1714566600"}, {"[B]", "[NAME]"}};
    std::string a = text;
    VXSubstitution::format(a, map);

    VXSD sd = VXSD::emptyMap();
    sd["NAME"] = "Ann";
    sd["X"] = 2.5;
    sd["datetime"] = int32_t(1714566600);
    std::string b = text;
    VXSubstitution::format(b, sd);
    return 0;
}
