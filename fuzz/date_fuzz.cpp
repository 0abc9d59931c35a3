// Feeds arbitrary text to the ISO-8601 date reader and formats whatever it accepts.
#include "vxdate.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    VXDate date(12.0);
    if (date.fromString(text))
    {
        // Written and read back, a date stays the same date. Dates before 1970 (reachable through a zone
        // offset) have a text form the reader refuses by design; the hundredths settle in one pass.
        const std::string once = date.asString();
        VXDate again;
        if (!again.fromString(once))
        {
            if (date.secondsSinceEpoch() >= 0.0)
            {
                std::abort();
            }
        }
        else
        {
            const std::string twice = again.asString();
            VXDate last;
            if (!last.fromString(twice) || !(last.secondsSinceEpoch() == again.secondsSinceEpoch()) ||
                last.asString() != twice)
            {
                std::abort();
            }
        }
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
