// Tests of the per-frame clock and of stop-watches read against it, on a clock driven by the test.
#include "vxframetimer.h"

#include <gtest/gtest.h>

namespace
{
class VXFrameTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedTime = VXFrameTimer::getTotalTime();
        mSavedCount = VXFrameTimer::getFrameCount();
        setFrameTime(100.0);
    }
    void TearDown() override
    {
        VXFrameTimer::updateFrameTime(mSavedTime);
        VXFrameTimer::setFrameCount(mSavedCount);
    }
    static void setFrameTime(double seconds)
    {
        VXFrameTimer::updateFrameTime(VXFrameTimer::getStartTime() + static_cast<uint64_t>(seconds * 1000000.0));
    }
    uint64_t mSavedTime = 0;
    uint32_t mSavedCount = 0;
};
} // namespace

TEST_F(VXFrameTimerTest, FrameUpdateDerivesTimeDeltaAndTotals)
{
    setFrameTime(101.5);
    EXPECT_DOUBLE_EQ(VXFrameTimer::getFrameTime(), 101.5);
    EXPECT_FLOAT_EQ(VXFrameTimer::getFrameDeltaTimeF32(), 1.5f);
    EXPECT_NEAR(VXFrameTimer::getTotalSeconds(), VXFrameTimer::getStartTime() * 0.000001 + 101.5, 1e-6);
}

TEST_F(VXFrameTimerTest, PauseAndUnpauseKeepElapsedTime)
{
    VXFrameTimer timer;
    timer.start();
    setFrameTime(103.0);
    timer.pause();
    EXPECT_DOUBLE_EQ(timer.getElapsedSeconds(), 3.0);
    setFrameTime(110.0);
    EXPECT_DOUBLE_EQ(timer.getElapsedSeconds(), 3.0);
    timer.unpause();
    EXPECT_DOUBLE_EQ(timer.getElapsedSeconds(), 3.0);
    setFrameTime(111.0);
    EXPECT_DOUBLE_EQ(timer.getElapsedSeconds(), 4.0);
}

TEST_F(VXFrameTimerTest, ExpiryIsReachedAtExactlyTheExpiryTime)
{
    VXFrameTimer timer;
    timer.resetWithExpiry(2.0f);
    setFrameTime(101.999);
    EXPECT_FALSE(timer.checkExpirationAndReset(5.0f));
    setFrameTime(102.0);
    EXPECT_TRUE(timer.checkExpirationAndReset(5.0f));
    EXPECT_DOUBLE_EQ(timer.getExpiryTime(), 107.0);
    EXPECT_DOUBLE_EQ(timer.getElapsedSeconds(), 0.0);
}

TEST_F(VXFrameTimerTest, ExpiryAtAnAbsoluteTimeIsExpressedAsFrameTime)
{
    VXFrameTimer timer;
    const double start = VXFrameTimer::getStartTime() * 0.000001;
    timer.setExpiryAt(start + 150.0);
    EXPECT_NEAR(timer.getExpiryTime(), 150.0, 1e-6);
    timer.setExpirySec(4.0f);
    EXPECT_DOUBLE_EQ(timer.getExpiryTime(), 104.0);
}

TEST_F(VXFrameTimerTest, FrameCountWraps)
{
    VXFrameTimer::setFrameCount(0xFFFFFFFFu);
    VXFrameTimer::updateFrameCount();
    EXPECT_EQ(VXFrameTimer::getFrameCount(), 0u);
}
