// Feeds arbitrary Retry-After and Content-Range values to their readers: a delay is a whole positive number
// that reads back to the same text, and a range is ordered.
#include "vxhttpoprequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    const int seconds = VXCore::HttpOpRequest::parseRetryAfter(value);
    if (seconds < 0)
    {
        __builtin_trap();
    }
    if (seconds > 0 && std::stoll(value) != seconds)
    {
        __builtin_trap();
    }
    unsigned int first = 0;
    unsigned int last = 0;
    unsigned int full = 0;
    if (VXCore::HttpOpRequest::parseContentRange(value, &first, &last, &full) == VXCore::HttpOpRequest::RANGE_OK)
    {
        if (last < first || (full && last >= full))
        {
            __builtin_trap();
        }
    }
    return 0;
}
