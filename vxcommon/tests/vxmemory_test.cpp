// Tests of the memory figures: refresh against the system, heap ceiling, logging, probe and pressure factor.
#include "vxmemory.h"

#include "vxerror.h"
#include "vxframetimer.h"
#include "vxtrace.h"
#include "vxtracethreadrecorder.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
class VXMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedLevel = VXError::getDefaultLevel();
        mSavedCount = VXFrameTimer::getFrameCount();
        mSavedTime = VXFrameTimer::getTotalTime();
        VXMemory::resetPressure();
    }
    void TearDown() override
    {
        VXError::setDefaultLevel(mSavedLevel);
        VXFrameTimer::setFrameCount(mSavedCount);
        VXFrameTimer::updateFrameTime(mSavedTime);
        VXMemory::initMaxHeapSizeGB(4096.0f);
        VXMemory::resetPressure();
    }
    // A new frame lasting the given seconds, with the given available commit; the cases stay under a second of
    // frame time so that no refresh replaces the figures.
    float factorAfterFrame(int32_t availableMB, double frameSeconds)
    {
        VXFrameTimer::updateFrameTime(VXFrameTimer::getTotalTime() + static_cast<uint64_t>(frameSeconds * 1e6));
        VXFrameTimer::updateFrameCount();
        VXMemory::setFigures(1, 1, 1, availableMB);
        return VXMemory::getMemoryPressureFactor();
    }
    VXError::ELevel mSavedLevel = VXError::LEVEL_WARN;
    uint32_t mSavedCount = 0;
    uint64_t mSavedTime = 0;
};
} // namespace

TEST_F(VXMemoryTest, RefreshReadsTheSystemAndHonoursTheHeapCeiling)
{
    VXMemory::initMaxHeapSizeGB(4.0f);
    EXPECT_EQ(VXMemory::getMaxHeapSizeKB(), 4194304u);
    VXMemory::updateMemoryInfo();
    EXPECT_GT(VXMemory::getMaxMemKB(), 1024u);
    EXPECT_GT(VXMemory::getAllocatedMemKB(), 0u);
    EXPECT_LE(VXMemory::getAvailableMemKB(), 4194304u - VXMemory::getAllocatedMemKB());
    EXPECT_GT(VXMemory::getCurrentRSS(), 0u);
}

TEST_F(VXMemoryTest, WorkingSetAboveTheCeilingLeavesNoRoomRatherThanWrapping)
{
    VXMemory::initMaxHeapSizeGB(0.0001f); // about 104 KB: below any working set
    VXMemory::updateMemoryInfo();
    EXPECT_EQ(VXMemory::getAvailableMemKB(), 0u);
}

TEST_F(VXMemoryTest, LogWithoutRefreshWritesTheCurrentFigures)
{
    VXError::setDefaultLevel(VXError::LEVEL_INFO);
    VXMemory::setFigures(2048, 1024, 4294967295u, -1);
    vxtest::LogCapture log;
    VXMemory::logMemoryInfo(false);
    EXPECT_TRUE(log.contains("Current allocated physical memory: 2.00 MB"));
    EXPECT_TRUE(log.contains("Current allocated page size: 1.00 MB"));
    EXPECT_TRUE(log.contains("Current available physical memory: 4194304.00 MB"));
    EXPECT_TRUE(log.contains("Current max usable memory: "));
}

TEST_F(VXMemoryTest, ReservationProbeAnswersWithoutKeepingTheSpace)
{
    EXPECT_NE(VXMemory::tryToAlloc(nullptr, 64u << 20), nullptr);
    EXPECT_EQ(VXMemory::tryToAlloc(nullptr, 0), nullptr);
}

TEST_F(VXMemoryTest, PressureFactorFollowsAvailableCommit)
{
    struct Step
    {
        int32_t availableMB;
        double frameSeconds;
        float expected;
    };
    // Low at 144 MB: straight to 1 + (256 - 144) / 224; plenty at 500 MB over half a second: down by 0.01;
    // between 256 and 406 MB: unchanged.
    const std::vector<Step> steps{{144, 0.01, 1.5f}, {500, 0.5, 1.49f}, {300, 0.01, 1.49f}, {20, 0.01, 2.0f}};
    for (const Step& step : steps)
    {
        EXPECT_NEAR(factorAfterFrame(step.availableMB, step.frameSeconds), step.expected, 1e-4)
            << step.availableMB << " MB";
    }
}

TEST_F(VXMemoryTest, PressureFactorIsComputedOncePerFrame)
{
    const float first = factorAfterFrame(100, 0.01);
    VXMemory::setFigures(1, 1, 1, 1000);
    EXPECT_EQ(VXMemory::getMemoryPressureFactor(), first);
}

TEST_F(VXMemoryTest, RefreshSamplesTheFiguresInMegabytes)
{
    using SampleStat = VXTrace::StatType<VXTrace::SampleAccumulator>;
    struct Case
    {
        const char* name;
        const char* description;
        uint32_t (*figureKB)();
    };
    const Case cases[] = {
        {"allocated_mem", "active memory in use by application", &VXMemory::getAllocatedMemKB},
        {"virtual_mem", "virtual memory assigned to application", &VXMemory::getAllocatedPageSizeKB},
    };
    // A thread of its own, so the samples land in a recording this test owns.
    std::thread thread(
        [&]
        {
            VXTrace::ThreadRecorder recorder;
            VXTrace::AccumulatorBufferGroup target;
            recorder.activate(&target);
            VXMemory::updateMemoryInfo();
            recorder.deactivate(&target);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                SampleStat* stat = SampleStat::getInstance(c.name);
                ASSERT_NE(nullptr, stat);
                EXPECT_EQ(c.description, stat->getDescription());
                EXPECT_STREQ("MB", stat->getUnitLabel());
                const VXTrace::SampleAccumulator& sample = target.mSamples[stat->getIndex()];
                ASSERT_TRUE(sample.mHasValue);
                EXPECT_GT(c.figureKB(), 0u);
                EXPECT_DOUBLE_EQ(static_cast<double>(c.figureKB()) / 1024.0, sample.mLastValue);
            }
        });
    thread.join();
}
