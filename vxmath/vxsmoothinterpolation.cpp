// Frame-rate independent easing factor.
#include "vxsmoothinterpolation.h"

#include "vxframetimer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct Interpolant
{
    float timeConstant;
    float factor;
};

// Sorted by time constant, no duplicates; it only grows.
std::vector<Interpolant> sTable;
float sFrameTime = 0.f;
double sLastUpdate = 0.0;

float computeFactor(float timeConstant)
{
    const float f = 1.f - std::pow(2.f, -sFrameTime / timeConstant);
    // Positive tests so that a NaN (0/0 with a zero frame time and a zero time constant) clamps to 0.
    if (!(f > 0.f))
    {
        return 0.f;
    }
    return f > 1.f ? 1.f : f;
}
} // namespace

float VXSmoothInterpolation::getInterpolant(float timeConstant, bool useCache)
{
    if (timeConstant == 0.f)
    {
        return 1.f;
    }
    if (!useCache)
    {
        return computeFactor(timeConstant);
    }
    auto it = std::lower_bound(sTable.begin(), sTable.end(), timeConstant,
                               [](const Interpolant& entry, float c) { return entry.timeConstant < c; });
    if (it != sTable.end() && it->timeConstant == timeConstant)
    {
        return it->factor;
    }
    const float f = computeFactor(timeConstant);
    // A NaN time constant would break the table's order and never be found again: it is not cached.
    if (!std::isnan(timeConstant))
    {
        sTable.insert(it, Interpolant{timeConstant, f});
    }
    return f;
}

void VXSmoothInterpolation::updateInterpolants()
{
    const double now = VXFrameTimer::getFrameTime();
    sFrameTime = static_cast<float>(now - sLastUpdate);
    sLastUpdate = now;
    for (Interpolant& entry : sTable)
    {
        entry.factor = computeFactor(entry.timeConstant);
    }
}

float VXSmoothInterpolation::getFrameTime()
{
    return sFrameTime;
}

size_t VXSmoothInterpolation::getCacheSize()
{
    return sTable.size();
}
