// The per-frame fraction that eases a value towards its target at a rate independent of the frame rate.
#pragma once

#include <cstddef>

// With the factor f, value += (target - value) * f each frame closes half the remaining gap per time
// constant. Main thread only: the table and the frame time have no lock.
class VXSmoothInterpolation
{
public:
    // 1 - 2^(-frame time / timeConstant), clamped to [0, 1]; a time constant of 0 gives 1. Fixed time
    // constants should use the cache; ones computed each frame should not (they would only fill the table).
    static float getInterpolant(float timeConstant, bool useCache = true);
    // Once per frame from the idle step: takes the time since the previous call as the frame time and
    // refreshes every cached factor.
    static void updateInterpolants();

    static float getFrameTime();
    static size_t getCacheSize();
};
