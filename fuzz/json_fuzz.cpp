// Feeds arbitrary bytes to the JSON text reader; the text written for what it accepts must read back
// to the same structure.
#include "vxfuzzcommon.h"
#include "vxsdjson.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{
// Deep equality, with reals allowed to differ in the last bits: the JSON library's number reading
// is not always correctly rounded for long mantissas.
bool sameStructure(const VXSD& a, const VXSD& b)
{
    // Infinities (from numbers out of range) have no JSON form and come back as null.
    if (a.type() == VXSD::TypeReal && !std::isfinite(a.asReal()))
    {
        return b.type() == VXSD::TypeUndefined;
    }
    if (a.type() != b.type() || a.size() != b.size())
    {
        return false;
    }
    switch (a.type())
    {
    case VXSD::TypeReal:
    {
        const double x = a.asReal();
        const double y = b.asReal();
        return x == y || std::fabs(x - y) <= 1e-12 * std::fmax(std::fabs(x), std::fabs(y));
    }
    case VXSD::TypeMap:
        for (auto i = a.beginMap(), j = b.beginMap(); i != a.endMap(); ++i, ++j)
        {
            if (i->first != j->first || !sameStructure(i->second, j->second))
            {
                return false;
            }
        }
        return true;
    case VXSD::TypeArray:
        for (auto i = a.beginArray(), j = b.beginArray(); i != a.endArray(); ++i, ++j)
        {
            if (!sameStructure(*i, *j))
            {
                return false;
            }
        }
        return true;
    default:
        return a.asString() == b.asString();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    VXSD value;
    if (VxsdFromJsonText(text, value) <= 0)
    {
        // A refused text leaves nothing behind.
        if (value.type() != VXSD::TypeUndefined)
        {
            __builtin_trap();
        }
        return 0;
    }
    VXSD again;
    if (VxsdFromJsonText(VxsdToJsonText(value), again) <= 0 || !sameStructure(value, again))
    {
        __builtin_trap();
    }
    return 0;
}
