// Structured-data arrays of fixed-size numeric components, the form the math values are stored in.
#pragma once

#include "vxsd.h"

#include <cstddef>

namespace vxmath
{
template <class F, size_t N>
VXSD toRealArray(const F (&components)[N])
{
    VXSD sd = VXSD::emptyArray(N);
    for (size_t i = 0; i < N; ++i)
    {
        sd.append(VXSD(static_cast<double>(components[i])));
    }
    return sd;
}

// Elements 0 to N-1 read as reals; a missing element reads as 0.
template <class F, size_t N>
void fromRealArray(const VXSD& sd, F (&components)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        components[i] = static_cast<F>(sd.get(static_cast<int32_t>(i)).asReal());
    }
}
} // namespace vxmath
