// Feeds arbitrary text to the ISO-8601 date reader and formats whatever it accepts.
#include "vxdate.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VXDate date(12.0);
    if (date.fromString(text))
    {
        VXDate again;
        again.fromString(date.asString());
        int year = 0;
        date.splitUtc(&year);
        (void)date.asHttpDate();
    }
    else if (date.secondsSinceEpoch() != 12.0)
    {
        __builtin_trap();
    }
    return 0;
}
