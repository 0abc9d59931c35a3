// Tests of the frame-rate watcher's periods, its ring of rates and its reports of new lows.
#include "vxframewatcher.h"

#include "vxerror.h"
#include "vxerrorcontrol.h"
#include "vxevents.h"
#include "vxsd.h"
#include "vxsys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Collects the watcher's report lines while it lives.
class Reports
{
public:
    Reports()
        : mRecorder(std::make_shared<VXError::GenericRecorder>([this](VXError::ELevel, const std::string& line)
                                                               { mLines.push_back(line); }))
    {
        mRecorder->setWantsMultiline(true);
        VXError::addRecorder(mRecorder);
    }
    ~Reports() { VXError::removeRecorder(mRecorder); }

    // Report texts from the first blank on, without the memory block.
    std::vector<std::string> heads() const
    {
        std::vector<std::string> result;
        for (const std::string& line : mLines)
        {
            const size_t start = line.find(" initial framerate ");
            const size_t other = line.find(" slowest framerate for last ");
            const size_t from = std::min(start, other);
            if (from != std::string::npos)
            {
                result.push_back(line.substr(from, line.find('\n', from) - from));
            }
        }
        return result;
    }
    const std::vector<std::string>& lines() const { return mLines; }

private:
    std::vector<std::string> mLines;
    std::shared_ptr<VXError::GenericRecorder> mRecorder;
};

// Runs one period of frames evenly spread over 20 seconds from *clock; its last frame lands on the period's
// end, which closes it.
void run_period(FrameWatcher& watcher, float& clock, int frames)
{
    const float start = clock;
    for (int i = 1; i <= frames; ++i)
    {
        watcher.tickAt(start +
                       FrameWatcher::SAMPLE_PERIOD_SECONDS * static_cast<float>(i) / static_cast<float>(frames));
    }
    clock = start + FrameWatcher::SAMPLE_PERIOD_SECONDS;
}
} // namespace

TEST(FrameWatcherTest, StartsEmptyAndFirstTickOnlyOpensPeriod)
{
    Reports reports;
    FrameWatcher watcher("FrameWatcherTest");
    EXPECT_EQ(watcher.sampleCount(), 0u);
    EXPECT_EQ(watcher.slowestRate(), std::numeric_limits<float>::max());
    watcher.tickAt(0.0f);
    watcher.tickAt(10.0f);
    EXPECT_EQ(watcher.sampleCount(), 0u);
    EXPECT_TRUE(reports.heads().empty());
    EXPECT_FALSE(watcher.tick(VXSD()));
}

TEST(FrameWatcherTest, ReportsInitialRateThenOnlyNewLows)
{
    Reports reports;
    FrameWatcher watcher("FrameWatcherTest");
    float clock = 0.0f;
    watcher.tickAt(clock);            // opens the first period
    run_period(watcher, clock, 1200); // 60 frames a second
    run_period(watcher, clock, 1400); // faster: nothing
    run_period(watcher, clock, 1200); // same: nothing
    run_period(watcher, clock, 600);  // slower: reported
    EXPECT_EQ(watcher.sampleCount(), 4u);
    EXPECT_NEAR(watcher.slowestRate(), 30.0f, 0.1f);
    const std::vector<std::string> expected = {" initial framerate 60.0",
                                               " slowest framerate for last 60 seconds 30.0"};
    EXPECT_EQ(reports.heads(), expected);
    // Each report carries a fresh memory report.
    bool sawMemory = false;
    for (const std::string& line : reports.lines())
    {
        sawMemory = sawMemory || line.find(" <mem> ") != std::string::npos;
    }
    EXPECT_TRUE(sawMemory);
}

TEST(FrameWatcherTest, ForgetsLowsOlderThanThirtyPeriods)
{
    Reports reports;
    FrameWatcher watcher("FrameWatcherTest");
    float clock = 0.0f;
    watcher.tickAt(clock);
    run_period(watcher, clock, 200); // 10 a second: the low
    for (int i = 0; i < 30; ++i)
    {
        run_period(watcher, clock, 1200);
    }
    // The 10-a-second period has left the ring: the low is now 60.
    EXPECT_EQ(watcher.sampleCount(), 30u);
    EXPECT_NEAR(watcher.slowestRate(), 60.0f, 0.5f);
    run_period(watcher, clock, 1000);
    const std::vector<std::string> heads = reports.heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], " initial framerate 10.0");
    EXPECT_EQ(heads[1], " slowest framerate for last 600 seconds 50.0");
}

TEST(FrameWatcherTest, CountsFramesPostedOnItsPumpUntilDestroyed)
{
    VXEventPump& pump = VXEventPumps::getInstance()->getOrCreate("FrameWatcherTest.frames");
    {
        FrameWatcher watcher("FrameWatcherTest.frames");
        EXPECT_TRUE(pump.findListener("FrameWatcher").connected());
        // The first frame opens the first period; the watcher never claims an event.
        EXPECT_FALSE(pump.post(VXSD()));
        EXPECT_EQ(watcher.framesInPeriod(), 0);
        pump.post(VXSD());
        pump.post(VXSD());
        EXPECT_EQ(watcher.framesInPeriod(), 2);
    }
    EXPECT_FALSE(pump.findListener("FrameWatcher").connected());
    // Posting after the watcher is gone reaches nobody.
    EXPECT_FALSE(pump.post(VXSD()));
}

TEST(FrameWatcherTest, ProcessWatcherListensToMainLoop)
{
    // Built at start-up with the processor summary; referencing it links that start-up in.
    EXPECT_TRUE(gCPUInfo.hasSSE2());
    VXEventPump& mainloop = VXEventPumps::getInstance()->getOrCreate("mainloop");
    EXPECT_TRUE(mainloop.findListener("FrameWatcher").connected());
}
