// Tests of the common library's start-up and shut-down.
#include "vxcommon.h"

#include "vxapr.h"
#include "vxerror.h"
#include "vxerrorcontrol.h"
#include "vxthread.h"
#include "vxtimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

TEST(VXCommonTest, CleanupAnnouncesTimerCleanupEvenWithoutSetUp)
{
    // The runtime may have been started by someone else (another test's environment); a clean-up without a
    // set-up must leave it as it found it.
    const bool aprBefore = vx_apr_initialized();
    std::vector<std::string> lines;
    auto recorder = std::make_shared<VXError::GenericRecorder>([&lines](VXError::ELevel, const std::string& line)
                                                               { lines.push_back(line); });
    VXError::addRecorder(recorder);
    VXError::setTagLevel("Cleanup", VXError::LEVEL_DEBUG);
    VXCommon::cleanupClass();
    VXError::setTagLevel("Cleanup", VXError::LEVEL_INFO);
    VXError::removeRecorder(recorder);

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("calling VXTimer::cleanupClass() in "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("VXCommon::cleanupClass"), std::string::npos) << lines[0];
    EXPECT_EQ(vx_apr_initialized(), aprBefore);
}
