// Tests of the frame-rate independent easing factor.
#include "vxsmoothinterpolation.h"

#include "vxframetimer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Advances the frame clock by the given seconds and runs the per-frame update.
void advanceFrame(double seconds)
{
    const uint64_t now = VXFrameTimer::getStartTime() +
                         static_cast<uint64_t>(std::llround((VXFrameTimer::getFrameTime() + seconds) * 1e6));
    VXFrameTimer::updateFrameTime(now);
    VXSmoothInterpolation::updateInterpolants();
}
} // namespace

// The table and frame time are process-wide, so the whole life cycle is one test.
TEST(VXSmoothInterpolationTest, FactorsFollowTheFrameTimeAndAreCachedOnce)
{
    // Before the first update the frame time is 0: no motion, except a zero time constant.
    EXPECT_EQ(VXSmoothInterpolation::getInterpolant(0.5f), 0.f);
    EXPECT_EQ(VXSmoothInterpolation::getInterpolant(0.f), 1.f);
    EXPECT_EQ(VXSmoothInterpolation::getInterpolant(0.f, false), 1.f);
    EXPECT_EQ(VXSmoothInterpolation::getCacheSize(), 1u) << "0 is never cached";

    advanceFrame(0.0);
    advanceFrame(1.0 / 60.0);
    EXPECT_NEAR(VXSmoothInterpolation::getFrameTime(), 1.f / 60.f, 1e-6f);
    const float f = VXSmoothInterpolation::getInterpolant(0.07f);
    EXPECT_NEAR(f, 0.1521f, 1e-4f);
    const size_t size = VXSmoothInterpolation::getCacheSize();
    EXPECT_EQ(VXSmoothInterpolation::getInterpolant(0.07f), f);
    EXPECT_EQ(VXSmoothInterpolation::getCacheSize(), size);
    EXPECT_NEAR(VXSmoothInterpolation::getInterpolant(0.3f, false), 1.f - std::pow(2.f, -(1.f / 60.f) / 0.3f), 1e-5f);
    EXPECT_EQ(VXSmoothInterpolation::getCacheSize(), size) << "uncached lookups add nothing";
    EXPECT_EQ(VXSmoothInterpolation::getInterpolant(-1.f), 0.f);
    EXPECT_EQ(VXSmoothInterpolation::getInterpolant(1e-9f), 1.f);
    VXSmoothInterpolation::getInterpolant(std::nanf(""));

    // A longer frame refreshes the cached factor as a fresh computation would give it.
    advanceFrame(0.07);
    EXPECT_NEAR(VXSmoothInterpolation::getInterpolant(0.07f), 0.5f, 1e-4f);
    EXPECT_EQ(VXSmoothInterpolation::getInterpolant(0.07f), VXSmoothInterpolation::getInterpolant(0.07f, false));
    EXPECT_NEAR(VXSmoothInterpolation::getInterpolant(0.5f), 1.f - std::pow(2.f, -0.07f / 0.5f), 1e-6f);
}
