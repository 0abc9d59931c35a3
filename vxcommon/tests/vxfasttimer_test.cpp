// Tests of block timers: nesting, recursion, the self-built timer tree, the dump and the performance log.
#include "vxfasttimer.h"

#include "vxerror.h"
#include "vxerrorcontrol.h"
#include "vxmutex.h"
#include "vxsd.h"
#include "vxtracerecording.h"
#include "vxtracethreadrecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace VXTrace;

namespace
{
BlockTimerStatHandle sOuter("vxfasttimer_test.outer");
BlockTimerStatHandle sInner("vxfasttimer_test.inner");
BlockTimerStatHandle sLeaf("vxfasttimer_test.leaf");
BlockTimerStatHandle sIdle("vxfasttimer_test.idle");

template <typename F>
void on_fresh_thread(F&& body)
{
    std::thread thread(std::forward<F>(body));
    thread.join();
}

const TimeBlockAccumulator& slot(const BlockTimerStatHandle& handle)
{
    return detail::tCurrent.mTimeBlocks[handle.getIndex()];
}

// Busy for at least the given seconds of cycle counter.
void spin(double seconds)
{
    const uint64_t until =
        get_cpu_clock_count64() + static_cast<uint64_t>(seconds * static_cast<double>(BlockTimer::cyclesPerSecond()));
    while (get_cpu_clock_count64() < until)
    {
    }
}

struct CapturedLog
{
    explicit CapturedLog(const char* tag)
    {
        mRecorder = std::make_shared<VXError::GenericRecorder>([this](VXError::ELevel, const std::string& line)
                                                               { mLines.push_back(line); });
        VXError::addRecorder(mRecorder);
        VXError::setTagLevel(tag, VXError::LEVEL_DEBUG);
        mTag = tag;
    }
    ~CapturedLog()
    {
        VXError::setTagLevel(mTag, VXError::LEVEL_INFO);
        VXError::removeRecorder(mRecorder);
    }
    std::vector<std::string> containing(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : mLines)
        {
            if (line.find(text) != std::string::npos)
            {
                found.push_back(line);
            }
        }
        return found;
    }
    std::shared_ptr<VXError::GenericRecorder> mRecorder;
    std::vector<std::string> mLines;
    std::string mTag;
};
} // namespace

TEST(VXFastTimerTest, NestedTimersSplitTotalAndSelfTime)
{
    on_fresh_thread(
        []
        {
            ThreadRecorder recorder;
            {
                BlockTimer outer(sOuter);
                spin(0.0002);
                {
                    BlockTimer inner(sInner);
                    EXPECT_EQ(slot(sInner).mActiveCount, 1);
                    spin(0.0002);
                }
            }
            EXPECT_EQ(slot(sOuter).mCalls, 1u);
            EXPECT_EQ(slot(sInner).mCalls, 1u);
            EXPECT_EQ(slot(sInner).mActiveCount, 0);
            EXPECT_EQ(slot(sInner).mLastCaller, &sOuter);
            EXPECT_EQ(slot(sOuter).mLastCaller, &BlockTimer::rootTimer());
            EXPECT_GE(slot(sOuter).mTotalTimeCounter, slot(sInner).mTotalTimeCounter);
            EXPECT_EQ(slot(sOuter).mSelfTimeCounter, slot(sOuter).mTotalTimeCounter - slot(sInner).mTotalTimeCounter);
            EXPECT_EQ(slot(sInner).mSelfTimeCounter, slot(sInner).mTotalTimeCounter);
        });
}

TEST(VXFastTimerTest, RecursionCountsEachLevelAndExcludesTheInnerFromSelfTime)
{
    on_fresh_thread(
        []
        {
            ThreadRecorder recorder;
            {
                BlockTimer first(sLeaf);
                spin(0.0001);
                {
                    BlockTimer second(sLeaf);
                    EXPECT_EQ(slot(sLeaf).mActiveCount, 2);
                    spin(0.0001);
                }
                EXPECT_EQ(slot(sLeaf).mCalls, 1u);
                const uint64_t innerTotal = slot(sLeaf).mTotalTimeCounter;
                const uint64_t selfBefore = slot(sLeaf).mSelfTimeCounter;
                EXPECT_EQ(selfBefore, innerTotal);
            }
            EXPECT_EQ(slot(sLeaf).mCalls, 2u);
            EXPECT_LT(slot(sLeaf).mSelfTimeCounter, slot(sLeaf).mTotalTimeCounter);
            // A timer that last stopped inside itself has no caller to move under.
            BlockTimer::processFrameTimes();
            ASSERT_NE(sLeaf.treeNode(), nullptr);
            EXPECT_NE(sLeaf.treeNode()->mParent, &sLeaf);
        });
}

TEST(VXFastTimerTest, TreeLearnsCallersAndMovesTimersUp)
{
    on_fresh_thread(
        []
        {
            CapturedLog log("FastTimers");
            ThreadRecorder recorder;
            const BlockTimerStatHandle& root = BlockTimer::rootTimer();
            {
                BlockTimer outer(sOuter);
                BlockTimer inner(sInner);
            }
            BlockTimer::processFrameTimes();
            EXPECT_EQ(sInner.treeNode()->mParent, &sOuter);
            EXPECT_EQ(slot(sInner).mParent, &sOuter);
            EXPECT_EQ(sOuter.treeNode()->mParent, &root);
            EXPECT_EQ(sOuter.children(), std::vector<const BlockTimerStatHandle*>{&sInner});
            // Never run: still under the root, and in nobody's children.
            EXPECT_EQ(sIdle.treeNode()->mParent, &root);
            EXPECT_EQ(std::count(root.childrenBegin(), root.childrenEnd(), &sIdle), 0);

            // Started while its parent is not running: one level up at the next frame.
            {
                BlockTimer inner(sInner);
            }
            EXPECT_TRUE(slot(sInner).mMoveUpTree);
            BlockTimer::processFrameTimes();
            EXPECT_EQ(sInner.treeNode()->mParent, &root);
            EXPECT_FALSE(slot(sInner).mMoveUpTree);
            const std::vector<std::string> moved = log.containing("Moving vxfasttimer_test.inner");
            ASSERT_EQ(moved.size(), 1u);
            EXPECT_NE(moved[0].find("from child of vxfasttimer_test.outer to child of root"), std::string::npos);

            std::vector<const BlockTimerStatHandle*> walked;
            for (TimerTreePreOrder it(root), end; !(it == end); ++it)
            {
                walked.push_back(*it);
            }
            ASSERT_FALSE(walked.empty());
            EXPECT_EQ(walked.front(), &root);
            EXPECT_EQ(std::count(walked.begin(), walked.end(), &sInner), 1);
        });
}

TEST(VXFastTimerTest, FlushChargesRunningTimersSoFar)
{
    on_fresh_thread(
        []
        {
            ThreadRecorder recorder;
            BlockTimer outer(sOuter);
            spin(0.0001);
            BlockTimer::flushRunningTimers();
            EXPECT_GT(slot(sOuter).mTotalTimeCounter, 0u);
            EXPECT_EQ(slot(sOuter).mCalls, 0u);
            EXPECT_GT(slot(BlockTimer::rootTimer()).mTotalTimeCounter, slot(sOuter).mTotalTimeCounter);
        });
}

TEST(VXFastTimerTest, DumpIndentsByDepthAndLeavesOutShortTimers)
{
    on_fresh_thread(
        []
        {
            CapturedLog log("FastTimers");
            ThreadRecorder recorder;
            PeriodicRecording& frames = get_frame_recording();
            {
                BlockTimer outer(sOuter);
                BlockTimer inner(sInner);
                spin(0.001);
            }
            BlockTimer::processFrameTimes();
            frames.nextPeriod();
            {
                BlockTimer outer(sOuter);
                BlockTimer inner(sInner);
                spin(0.002);
            }
            frames.nextPeriod();
            BlockTimer::dumpCurTimes();
            const std::vector<std::string> rootLines = log.containing(" : root ");
            ASSERT_EQ(rootLines.size(), 1u);
            EXPECT_NE(rootLines[0].find(" calls"), std::string::npos);
            EXPECT_EQ(log.containing(" : \tvxfasttimer_test.outer ").size(), 1u);
            const std::vector<std::string> inner = log.containing(" : \t\tvxfasttimer_test.inner ");
            ASSERT_EQ(inner.size(), 1u);
            EXPECT_NE(inner[0].find(" ms, 1 calls"), std::string::npos);
            EXPECT_TRUE(log.containing("vxfasttimer_test.idle").empty());
        });
}

TEST(VXFastTimerTest, PerformanceLogSamplesEachFrameAndWritesRecords)
{
    on_fresh_thread(
        []
        {
            CapturedLog log("FastTimers");
            ThreadRecorder recorder;
            VXMutex lock;
            BlockTimer::setLogQueueLock(&lock);
            std::ostringstream drained;
            BlockTimer::writeQueuedLog(drained);
            std::ostringstream empty;
            BlockTimer::writeQueuedLog(empty);
            EXPECT_EQ(empty.str(), "");

            BlockTimer::logStats();
            EXPECT_TRUE(log.containing("countsPerSecond").empty()) << "off by default";

            BlockTimer::setPerformanceLogEnabled(true);
            for (int i = 0; i < 201; ++i)
            {
                BlockTimer::logStats();
            }
            BlockTimer::setPerformanceLogEnabled(false);
            EXPECT_EQ(log.containing("countsPerSecond: ").size(), 3u);
            EXPECT_EQ(log.containing("elapsed sec ").size(), 3u);

            std::ostringstream out;
            BlockTimer::writeQueuedLog(out);
            BlockTimer::setLogQueueLock(nullptr);
            std::istringstream lines(out.str());
            std::string line;
            int records = 0;
            while (std::getline(lines, line))
            {
                ++records;
                EXPECT_EQ(line.rfind("<vxsd>", 0), 0u);
                EXPECT_NE(line.find("<key>Total</key>"), std::string::npos);
                EXPECT_NE(line.find("<key>root</key>"), std::string::npos);
            }
            EXPECT_EQ(records, 201);
        });
}
