// Lenient reading of unsigned 64-bit numbers from text.
#include "u64.h"

#include "vxerror.h"

#include <cstring>

uint64_t str_to_U64(const std::string& str)
{
    const char* text = str.c_str();
    const char* digits = std::strpbrk(text, "0123456789");
    if (!digits)
    {
        VX_WARNS() << "str_to_U64: Bad string to U64 conversion attempt: format\n" << VX_ENDL;
        return 0;
    }
    uint64_t value = 0;
    for (const char* p = digits; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    return value;
}
