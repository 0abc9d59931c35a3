// Reading short lists of numbers from configuration text.
#include "vxmathtext.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace
{
locale_t classicLocale()
{
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipSpace(const char* p)
{
    while (isSpace(*p))
    {
        ++p;
    }
    return p;
}

// Each reader returns the position after the number, or null when no number starts at p.
const char* readOne(const char* p, float& value)
{
    char* end = nullptr;
    const float v = strtof_l(p, &end, classicLocale());
    if (end == p)
    {
        return nullptr;
    }
    value = v;
    return end;
}

const char* readOne(const char* p, double& value)
{
    char* end = nullptr;
    const double v = strtod_l(p, &end, classicLocale());
    if (end == p)
    {
        return nullptr;
    }
    value = v;
    return end;
}

const char* readOne(const char* p, uint32_t& value)
{
    // Like "%u": an optional sign, then decimal digits; a minus sign wraps the value round.
    const char* q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
    {
        negative = *q == '-';
        ++q;
    }
    if (*q < '0' || *q > '9')
    {
        return nullptr;
    }
    uint64_t n = 0;
    bool overflow = false;
    for (; *q >= '0' && *q <= '9'; ++q)
    {
        if (!overflow)
        {
            n = n * 10 + static_cast<uint64_t>(*q - '0');
            overflow = n > std::numeric_limits<uint32_t>::max();
        }
    }
    if (overflow)
    {
        value = std::numeric_limits<uint32_t>::max();
    }
    else
    {
        const uint32_t narrow = static_cast<uint32_t>(n);
        value = negative ? static_cast<uint32_t>(0u - narrow) : narrow;
    }
    return q;
}

template <typename T>
int scan(const std::string& text, vxmath::Separator separator, T* values, int count)
{
    const char* p = text.c_str();
    int read = 0;
    while (read < count)
    {
        if (read > 0)
        {
            if (separator == vxmath::Separator::Comma)
            {
                if (*p != ',')
                {
                    break;
                }
                ++p;
            }
        }
        p = skipSpace(p);
        T value{};
        const char* next = readOne(p, value);
        if (!next)
        {
            break;
        }
        values[read++] = value;
        p = next;
    }
    return read;
}
} // namespace

namespace vxmath
{
int scanNumbers(const std::string& text, Separator separator, float* values, int count)
{
    return scan(text, separator, values, count);
}

int scanNumbers(const std::string& text, Separator separator, double* values, int count)
{
    return scan(text, separator, values, count);
}

int scanNumbers(const std::string& text, Separator separator, uint32_t* values, int count)
{
    return scan(text, separator, values, count);
}
} // namespace vxmath
