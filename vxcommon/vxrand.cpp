// The per-thread lagged Fibonacci generator and the mapping of its output to the callers' ranges.
#include "vxrand.h"

#include "vxuuid.h"

#include <boost/random/lagged_fibonacci.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{
double next_double()
{
    thread_local std::unique_ptr<boost::lagged_fibonacci2281> tGenerator;
    if (!tGenerator)
    {
        // The seed source reads the clock; threads that start together would otherwise share a sequence.
        const uint32_t threadMix = static_cast<uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
        uint32_t seed = (VXUUID::makeRandomSeed() ^ (threadMix * 2654435761u)) % 2147483647u;
        if (seed == 0)
        {
            seed = 1;
        }
        tGenerator = std::make_unique<boost::lagged_fibonacci2281>(seed);
    }
    double x = (*tGenerator)();
    if (x < 0.0 || x >= 1.0)
    {
        x = std::fmod(x, 1.0);
    }
    return x;
}
} // namespace

float vx_frand()
{
    const float x = static_cast<float>(next_double());
    // A double just below 1 can round up to 1 as a float.
    if (x >= 0.f && x < 1.f)
    {
        return x;
    }
    return std::fmod(x, 1.f);
}

float vx_frand(float bound)
{
    const float r = vx_frand() * bound;
    if (r == bound || (bound > 0.f && r > bound) || (bound <= 0.f && r < bound))
    {
        return 0.f;
    }
    return r;
}

int32_t vx_rand(int32_t bound)
{
    const int32_t r = static_cast<int32_t>(static_cast<double>(bound) * next_double());
    return r == bound ? 0 : r;
}

int32_t vx_rand()
{
    const int32_t r = static_cast<int32_t>(next_double() * 32767.0);
    return r == 32767 ? 0 : r;
}
