// General-purpose random numbers (not for security) from one generator per thread.
#pragma once

#include <cstdint>

// In [0, 1).
float vx_frand();
// Between 0 and the bound, never equal to it; for a negative bound in (bound, 0].
float vx_frand(float bound);
// In [0, bound) for a positive bound; 0 for a bound of 0 or 1.
int32_t vx_rand(int32_t bound);
// In [0, 32767).
int32_t vx_rand();

// The same draws under the names the value layer uses.
inline int32_t vx_random_int(int32_t bound)
{
    return vx_rand(bound);
}
inline int32_t vx_random_15bit()
{
    return vx_rand();
}
