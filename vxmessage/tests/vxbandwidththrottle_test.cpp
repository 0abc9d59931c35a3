// Tests of the single throttle and the category set, driven by a message time the test controls.
#include "vxbandwidththrottle.h"

#include <gtest/gtest.h>

namespace
{
double gNow = 0.0;
int gRefreshes = 0;

double testTime(bool refresh)
{
    gRefreshes += refresh ? 1 : 0;
    return gNow;
}

class VXThrottleTimingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gNow = 1000.0;
        gRefreshes = 0;
        vx_set_message_time_source(&testTime);
    }
    void TearDown() override { vx_set_message_time_source(nullptr); }
};

using Set = VXBandwidthThrottleSet;
} // namespace

TEST_F(VXThrottleTimingTest, SingleThrottleWaitsForItsAllowance)
{
    VXBandwidthThrottle throttle(1000.f);
    EXPECT_EQ(1, gRefreshes);
    struct Step
    {
        double elapsed;
        bool overflows;
    };
    // 1000 bits per second with a quarter-second look-ahead: the allowance of 250 bits opens the channel.
    for (const Step& step : {Step{0.0, true}, Step{0.1, true}, Step{0.24, true}, Step{0.25, false}, Step{2.0, false}})
    {
        gNow = 1000.0 + step.elapsed;
        EXPECT_EQ(step.overflows, throttle.wouldOverflow(400.f)) << step.elapsed;
    }
}

TEST_F(VXThrottleTimingTest, SingleThrottleRecordSend)
{
    VXBandwidthThrottle throttle(1000.f);
    gNow += 1.0;
    // Wide open: even a large send passes and leaves allowance minus bits.
    EXPECT_FALSE(throttle.recordSend(1000.f));
    EXPECT_FLOAT_EQ(-750.f, throttle.getAvailable());
    gNow += 0.5;
    // -250 available before the charge: not more than the bits, so an overflow.
    EXPECT_TRUE(throttle.recordSend(100.f));
    EXPECT_FLOAT_EQ(-350.f, throttle.getAvailable());
    gNow += 0.5;
    // 150 before the charge, more than 100 bits: no overflow.
    EXPECT_FALSE(throttle.recordSend(100.f));
    EXPECT_FLOAT_EQ(50.f, throttle.getAvailable());
    throttle.changeRate(2000.f);
    gNow += 0.05;
    EXPECT_FLOAT_EQ(2000.f, throttle.getRate());
    EXPECT_TRUE(throttle.wouldOverflow(150.f));
    EXPECT_FALSE(throttle.wouldOverflow(149.f));
}

TEST_F(VXThrottleTimingTest, NewSetIsFullAtItsNominalRates)
{
    Set set;
    EXPECT_FALSE(set.wouldOverflow(Set::TC_RESEND, 50000.f));
    for (int i = 0; i < Set::TC_EOF; ++i)
    {
        const auto c = Set::Category(i);
        EXPECT_EQ(Set::getDefaultRate(c), set.getCurrentRate(c));
        EXPECT_EQ(Set::getDefaultRate(c), set.getAvailable(c));
    }
}

TEST_F(VXThrottleTimingTest, EmptyCategoryPassesOnceAFullAllowanceAccrued)
{
    Set set;
    EXPECT_FALSE(set.recordSend(Set::TC_LAND, 4000.f));
    EXPECT_EQ(0.f, set.getAvailable(Set::TC_LAND));
    EXPECT_TRUE(set.wouldOverflow(Set::TC_LAND, 8000.f));
    gNow += 1.0;
    EXPECT_FALSE(set.wouldOverflow(Set::TC_LAND, 8000.f));
    EXPECT_EQ(4000.f, set.getAvailable(Set::TC_LAND));
    // Asking with zero bits holds back only while nothing is available.
    EXPECT_FALSE(set.recordSend(Set::TC_LAND, 4000.f));
    EXPECT_TRUE(set.wouldOverflow(Set::TC_LAND, 0.f));
}

TEST_F(VXThrottleTimingTest, LargeSendOnAFullCategoryGoesNegative)
{
    Set set;
    EXPECT_FALSE(set.recordSend(Set::TC_RESEND, 150000.f));
    EXPECT_EQ(-50000.f, set.getAvailable(Set::TC_RESEND));
    gNow += 0.25;
    // -25000 before the charge: an overflow.
    EXPECT_TRUE(set.recordSend(Set::TC_RESEND, 1000.f));
}

TEST_F(VXThrottleTimingTest, RebalanceRunsAtMostOnceASecond)
{
    Set set;
    EXPECT_FALSE(set.rebalance());
    gNow += 1.0;
    set.recordSend(Set::TC_TEXTURE, 20000.f);
    EXPECT_TRUE(set.rebalance());
    const float texture = set.getCurrentRate(Set::TC_TEXTURE);
    gNow += 0.5;
    set.recordSend(Set::TC_TEXTURE, 20000.f);
    EXPECT_FALSE(set.rebalance());
    EXPECT_EQ(texture, set.getCurrentRate(Set::TC_TEXTURE));
}

TEST_F(VXThrottleTimingTest, BusyCategoryIsCappedAndTheExcessGoesToTasks)
{
    Set set;
    gNow += 1.0;
    set.recordSend(Set::TC_TEXTURE, 3000.f);
    ASSERT_TRUE(set.rebalance());
    // Idle resend and asset each give 90 % of what lies above their minimum (81000); texture gets the pool,
    // capped at four times its nominal rate; the rest goes to the task category.
    EXPECT_FLOAT_EQ(16000.f, set.getCurrentRate(Set::TC_TEXTURE));
    EXPECT_FLOAT_EQ(19000.f, set.getCurrentRate(Set::TC_RESEND));
    EXPECT_FLOAT_EQ(19000.f, set.getCurrentRate(Set::TC_ASSET));
    EXPECT_FLOAT_EQ(4000.f + 150000.f, set.getCurrentRate(Set::TC_TASK));
    for (Set::Category c : {Set::TC_LAND, Set::TC_WIND, Set::TC_CLOUD})
    {
        EXPECT_FLOAT_EQ(4000.f, set.getCurrentRate(c)) << c;
    }

    // A quiet period drifts back: over-fed categories give a quarter of their surplus to the starved ones,
    // shared by nominal rate.
    gNow += 1.0;
    ASSERT_TRUE(set.rebalance());
    EXPECT_FLOAT_EQ(13000.f, set.getCurrentRate(Set::TC_TEXTURE));
    EXPECT_FLOAT_EQ(116500.f, set.getCurrentRate(Set::TC_TASK));
    EXPECT_FLOAT_EQ(19000.f + 20250.f, set.getCurrentRate(Set::TC_RESEND));
    EXPECT_FLOAT_EQ(19000.f + 20250.f, set.getCurrentRate(Set::TC_ASSET));

    set.resetBalance();
    EXPECT_EQ(4000.f, set.getCurrentRate(Set::TC_TEXTURE));
    EXPECT_EQ(0.f, set.getSentHistory(Set::TC_TEXTURE));
}
