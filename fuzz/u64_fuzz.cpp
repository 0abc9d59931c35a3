// Feeds arbitrary text to the lenient 64-bit number reader.
#include "u64.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    std::string text(reinterpret_cast<const char*>(data), size);
    volatile uint64_t value = str_to_U64(text);
    (void)value;
    return 0;
}
