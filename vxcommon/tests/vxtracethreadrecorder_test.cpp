// Tests of the per-thread statistics recorder: activations, folding, children and thread life.
#include "vxtracethreadrecorder.h"

#include "vxcommon.h"
#include "vxerror.h"
#include "vxerrorcontrol.h"
#include "vxfasttimer.h"
#include "vxthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace VXTrace;

namespace
{
CountStatHandle<> sRecorderCount("vxtracethreadrecorder_test.count");

template <typename F>
void on_fresh_thread(F&& body)
{
    std::thread thread(std::forward<F>(body));
    thread.join();
}

double count_in(const AccumulatorBufferGroup& group)
{
    return group.mCounts[sRecorderCount.getIndex()].mSum;
}

struct CapturedLog
{
    CapturedLog()
    {
        mRecorder = std::make_shared<VXError::GenericRecorder>([this](VXError::ELevel, const std::string& line)
                                                               { mLines.push_back(line); });
        VXError::addRecorder(mRecorder);
    }
    ~CapturedLog() { VXError::removeRecorder(mRecorder); }
    size_t countContaining(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : mLines)
        {
            count += line.find(text) != std::string::npos;
        }
        return count;
    }
    std::shared_ptr<VXError::GenericRecorder> mRecorder;
    std::vector<std::string> mLines;
};
} // namespace

TEST(VXTraceThreadRecorderTest, SetUpGivesTheThreadARecorderTreeAndRunningRoot)
{
    on_fresh_thread(
        []
        {
            EXPECT_EQ(get_thread_recorder(), nullptr);
            {
                ThreadRecorder recorder;
                EXPECT_EQ(get_thread_recorder(), &recorder);
                EXPECT_EQ(recorder.getNumActivations(), 1u);
                EXPECT_TRUE(recorder.getThreadBuffers().mCounts.size() >= 1);
                const BlockTimerStatHandle& root = BlockTimer::rootTimer();
                EXPECT_EQ(detail::tCurrent.mTimeBlocks[root.getIndex()].mActiveCount, 1);
                ASSERT_NE(recorder.treeNodeAt(root.getIndex()), nullptr);
                EXPECT_EQ(recorder.treeNodeAt(root.getIndex())->mParent, &root);
                EXPECT_TRUE(recorder.treeNodeAt(root.getIndex())->mCollapsed);
                EXPECT_EQ(recorder.treeNodeAt(recorder.getNumTreeNodes()), nullptr);
            }
            EXPECT_EQ(get_thread_recorder(), nullptr);
            EXPECT_EQ(detail::tCurrent.mStackRecord, nullptr);
            EXPECT_EQ(detail::tCurrent.mCounts, nullptr);
        });
}

TEST(VXTraceThreadRecorderTest, OlderRecordingHoldsWhatArrivedWhileNewerRan)
{
    on_fresh_thread(
        []
        {
            ThreadRecorder recorder;
            AccumulatorBufferGroup a;
            AccumulatorBufferGroup b;
            recorder.activate(&a);
            addToCount(sRecorderCount, 1);
            recorder.activate(&b);
            addToCount(sRecorderCount, 5);
            recorder.deactivate(&a);
            EXPECT_EQ(count_in(a), 6.0);
            // The newer one still collects and holds the same values.
            addToCount(sRecorderCount, 2);
            recorder.deactivate(&b);
            EXPECT_EQ(count_in(b), 7.0);
            EXPECT_EQ(count_in(a), 6.0);
            EXPECT_EQ(recorder.getNumActivations(), 1u);
            EXPECT_TRUE(recorder.findActivation(&recorder.getThreadBuffers())->isThreadCurrent());
        });
}

TEST(VXTraceThreadRecorderTest, BringingUpAnInactiveTargetWarnsAndFoldsTheRest)
{
    on_fresh_thread(
        []
        {
            CapturedLog log;
            ThreadRecorder recorder;
            AccumulatorBufferGroup active;
            AccumulatorBufferGroup stranger;
            recorder.activate(&active);
            addToCount(sRecorderCount, 3);
            EXPECT_EQ(recorder.bringUpToDate(&stranger), recorder.bringUpToDate(nullptr));
            EXPECT_EQ(log.countContaining("Recording not active on this thread"), 2u);
            EXPECT_EQ(count_in(active), 3.0);
            EXPECT_EQ(count_in(stranger), 0.0);
            recorder.deactivate(&active);
        });
}

TEST(VXTraceThreadRecorderDeathTest, DeactivatingAnInactiveTargetIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThreadRecorder recorder;
            AccumulatorBufferGroup stranger;
            recorder.deactivate(&stranger);
        },
        "ASSERT \\(recording_it != mActiveRecordings.end\\(\\)\\)");
}

TEST(VXTraceThreadRecorderTest, DestroyedRecorderFoldsActiveRecordingsIntoTheirTargets)
{
    on_fresh_thread(
        []
        {
            AccumulatorBufferGroup target;
            {
                ThreadRecorder recorder;
                recorder.activate(&target);
                addToCount(sRecorderCount, 4);
            }
            EXPECT_EQ(count_in(target), 4.0);
            EXPECT_EQ(detail::tCurrent.mCounts, nullptr);
        });
}

TEST(VXTraceThreadRecorderTest, ChildrenJoinLeaveAndOfferTheirSharedData)
{
    on_fresh_thread(
        []
        {
            ThreadRecorder parent;
            std::atomic<bool> shared{false};
            std::atomic<bool> release{false};
            std::thread child(
                [&]
                {
                    ThreadRecorder mine(parent);
                    AccumulatorBufferGroup offered;
                    offered.mCounts[sRecorderCount.getIndex()].mSum = 8.0;
                    mine.shareWithParent(offered);
                    shared = true;
                    while (!release)
                    {
                        std::this_thread::yield();
                    }
                });
            while (!shared)
            {
                std::this_thread::yield();
            }
            EXPECT_EQ(parent.getNumChildren(), 1u);
            AccumulatorBufferGroup frame;
            parent.activate(&frame);
            parent.collectFromChildren();
            // Collected once: the child's shared buffers start over.
            parent.collectFromChildren();
            release = true;
            child.join();
            EXPECT_EQ(parent.getNumChildren(), 0u);
            parent.deactivate(&frame);
            EXPECT_EQ(count_in(frame), 8.0);
        });
}

TEST(VXTraceThreadRecorderTest, RecorderFreedFromAnotherThreadLeavesThatThreadAlone)
{
    on_fresh_thread(
        []
        {
            ThreadRecorder mine;
            std::unique_ptr<ThreadRecorder> orphan;
            std::thread([&orphan, &mine] { orphan = std::make_unique<ThreadRecorder>(mine); }).join();
            EXPECT_EQ(mine.getNumChildren(), 1u);
            orphan.reset();
            EXPECT_EQ(mine.getNumChildren(), 0u);
            EXPECT_EQ(get_thread_recorder(), &mine);
            EXPECT_NE(detail::tCurrent.mStackRecord, nullptr);
            addToCount(sRecorderCount, 1);
            EXPECT_EQ(mine.findActivation(&mine.getThreadBuffers())->mCounts[sRecorderCount.getIndex()].mSum, 1.0);
        });
}

namespace
{
class RecordingThread : public VXThread
{
public:
    RecordingThread() : VXThread("RecordingThread") {}
    std::atomic<ThreadRecorder*> mSeen{nullptr};
    std::atomic<ThreadRecorder*> mSeenParent{nullptr};
    std::atomic<bool> mDone{false};

protected:
    void run() override
    {
        ThreadRecorder* recorder = get_thread_recorder();
        mSeen = recorder;
        mSeenParent = recorder ? recorder->getParent() : nullptr;
        addToCount(sRecorderCount, 1);
        BlockTimer timer(BlockTimer::rootTimer());
        mDone = true;
    }
};
} // namespace

TEST(VXTraceThreadRecorderTest, EveryThreadRunsWithAChildOfTheMasterRecorder)
{
    on_fresh_thread(
        []
        {
            // Stands in for the main thread of an application whose start-up made the master.
            ThreadRecorder master;
            ThreadRecorder* previous = get_master_thread_recorder();
            set_master_thread_recorder(&master);
            {
                RecordingThread thread;
                thread.start();
                while (!thread.mDone)
                {
                    std::this_thread::yield();
                }
                thread.shutdown();
                EXPECT_NE(thread.mSeen.load(), nullptr);
                EXPECT_NE(thread.mSeen.load(), &master);
                EXPECT_EQ(thread.mSeenParent.load(), &master);
            }
            EXPECT_EQ(master.getNumChildren(), 0u);
            set_master_thread_recorder(previous);
        });
}

TEST(VXTraceThreadRecorderTest, CommonStartUpInstallsAndRemovesTheMaster)
{
    if (get_master_thread_recorder() || get_thread_recorder())
    {
        GTEST_SKIP() << "another test left a recorder installed";
    }
    VXCommon::initClass();
    ThreadRecorder* master = get_master_thread_recorder();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(get_thread_recorder(), master);
    VXCommon::initClass();
    EXPECT_EQ(get_master_thread_recorder(), master);
    VXCommon::cleanupClass();
    EXPECT_EQ(get_master_thread_recorder(), nullptr);
    EXPECT_EQ(get_thread_recorder(), nullptr);
}
