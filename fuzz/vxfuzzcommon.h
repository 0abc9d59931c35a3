// Steps shared by the fuzz targets: a quiet log and a value comparison for round-trip checks.
#pragma once

#include "vxerrorcontrol.h"
#include "vxsd.h"
#include "vxsdutil.h"

#include <cmath>

namespace vxfuzz
{
// Bad input makes the readers warn on nearly every run; millions of log lines slow a run and fill the disk.
inline void silenceLogging()
{
    static const bool quiet = []
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_NONE);
        return true;
    }();
    (void)quiet;
}

// Whether two values are the same value: as vxsd_equals, except that a NaN real or date equals a NaN.
inline bool sameValue(const VXSD& lhs, const VXSD& rhs)
{
    if (lhs.type() != rhs.type())
    {
        return false;
    }
    const auto sameReal = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    switch (lhs.type())
    {
    case VXSD::TypeReal:
        return sameReal(lhs.asReal(), rhs.asReal());
    case VXSD::TypeDate:
        return sameReal(lhs.asDate().secondsSinceEpoch(), rhs.asDate().secondsSinceEpoch());
    case VXSD::TypeMap:
    {
        if (lhs.size() != rhs.size())
        {
            return false;
        }
        auto r = rhs.beginMap();
        for (auto l = lhs.beginMap(); l != lhs.endMap(); ++l, ++r)
        {
            if (l->first != r->first || !sameValue(l->second, r->second))
            {
                return false;
            }
        }
        return true;
    }
    case VXSD::TypeArray:
    {
        if (lhs.size() != rhs.size())
        {
            return false;
        }
        auto r = rhs.beginArray();
        for (auto l = lhs.beginArray(); l != lhs.endArray(); ++l, ++r)
        {
            if (!sameValue(*l, *r))
            {
                return false;
            }
        }
        return true;
    }
    default:
        return vxsd_equals(lhs, rhs);
    }
}
} // namespace vxfuzz
