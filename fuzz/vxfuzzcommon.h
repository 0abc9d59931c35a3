// Steps shared by the fuzz targets: a quiet log and a value comparison for round-trip checks.
#pragma once

#include "vxerrorcontrol.h"
#include "vxsd.h"
#include "vxsdserialize.h"

#include <sstream>
#include <string>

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

// Whether two values are the same value, bit for bit: their binary forms are equal (reals and dates travel
// as their eight bytes, so a NaN equals the same NaN, which a comparison of numbers would deny).
inline bool sameValue(const VXSD& lhs, const VXSD& rhs)
{
    std::ostringstream left;
    std::ostringstream right;
    VXSDSerialize::toBinary(lhs, left);
    VXSDSerialize::toBinary(rhs, right);
    return left.str() == right.str();
}
} // namespace vxfuzz
