// Unsigned 64-bit numbers as text and as reals: lenient reading, decimal writing, base parsing.
#include "u64.h"

#include "vxerror.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

std::string U64_to_str(uint64_t value)
{
    // Seven-digit pieces keep every piece within 32 bits for the formatter.
    constexpr uint64_t piece = 10000000;
    const auto low = static_cast<unsigned>(value % piece);
    const auto middle = static_cast<unsigned>((value / piece) % piece);
    const auto high = static_cast<unsigned>((value / (piece * piece)) % piece);

    char text[32];
    if (high != 0)
    {
        std::snprintf(text, sizeof(text), "%u%07u%07u", high, middle, low);
    }
    else if (middle != 0)
    {
        std::snprintf(text, sizeof(text), "%u%07u", middle, low);
    }
    else
    {
        std::snprintf(text, sizeof(text), "%u", low);
    }
    return text;
}

char* U64_to_str(uint64_t value, char* result, int32_t result_size)
{
    if (result_size <= 0 || !result)
    {
        return result;
    }
    const std::string text = U64_to_str(value);
    const size_t length = std::min(static_cast<size_t>(result_size - 1), text.size());
    std::memcpy(result, text.data(), length);
    result[length] = '\0';
    return result;
}

double U64_to_F64(uint64_t value)
{
    const double half = static_cast<double>(value >> 1);
    return half * 2.0 + static_cast<double>(value & 1);
}

uint64_t vx_strtou64(const char* text, char** end, int32_t base)
{
    return std::strtoull(text, end, base);
}
