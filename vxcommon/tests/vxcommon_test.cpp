// Tests of the common library's start-up and shut-down.
#include "vxcommon.h"

#include "vxapr.h"
#include "vxthread.h"
#include "vxtimer.h"

#include <gtest/gtest.h>

TEST(VXCommonTest, InitialisesOnceAndCleansUpEverything)
{
    VXCommon::initClass();
    ASSERT_TRUE(vx_apr_initialized());
    apr_pool_t* pool = vx_apr_root_pool();
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(assert_main_thread());
    const double started = VXTimer::getProcessElapsedSecondsF64();
    EXPECT_GT(started, 0.0);

    // A second call keeps the runtime's pools and the running process timer.
    VXCommon::initClass();
    EXPECT_EQ(vx_apr_root_pool(), pool);
    EXPECT_GE(VXTimer::getProcessElapsedSecondsF64(), started);

    VXCommon::cleanupClass();
    EXPECT_FALSE(vx_apr_initialized());
    EXPECT_EQ(vx_apr_root_pool(), nullptr);
    EXPECT_EQ(VXTimer::getProcessElapsedSecondsF64(), 0.0);

    // Cleaning up again finds nothing to release.
    VXCommon::cleanupClass();
    EXPECT_FALSE(vx_apr_initialized());

    // And the services come back after a clean-up.
    VXCommon::initClass();
    EXPECT_TRUE(vx_apr_initialized());
    EXPECT_NE(vx_apr_root_pool(), nullptr);
    EXPECT_GT(VXTimer::getProcessElapsedSecondsF64(), 0.0);
    VXCommon::cleanupClass();
    EXPECT_FALSE(vx_apr_initialized());
}
