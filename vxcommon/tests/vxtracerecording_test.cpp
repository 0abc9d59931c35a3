// Tests of recordings: stop-watch controls, queries over stored and live data, and rings of periods.
#include "vxtracerecording.h"

#include "vxtracethreadrecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace VXTrace;

namespace
{
CountStatHandle<> sRecCount("vxtracerecording_test.count");
EventStatHandle<> sRecEvent("vxtracerecording_test.event");
SampleStatHandle<> sRecSample("vxtracerecording_test.sample");

template <typename F>
void with_recorder(F&& body)
{
    std::thread thread(
        [&body]
        {
            ThreadRecorder recorder;
            body();
        });
    thread.join();
}

// Counts the hooks the controls call.
class HookCounter : public VXStopWatchControlsMixinCommon
{
public:
    std::string mCalls;

protected:
    void onStart() override { mCalls += "S"; }
    void onStop() override { mCalls += "T"; }
    void onReset() override { mCalls += "R"; }
    void onContinueIn(VXStopWatchControlsMixinCommon&) override { mCalls += "C"; }
};
} // namespace

TEST(VXTraceRecordingTest, StopWatchControlsFollowTheStateTable)
{
    using S = VXStopWatchControlsMixinCommon;
    struct Case
    {
        S::PlayState from;
        const char* op;
        const char* calls;
        S::PlayState to;
    };
    const std::vector<Case> cases = {
        {S::STATE_STOPPED, "start", "RS", S::STATE_STARTED},  {S::STATE_PAUSED, "start", "S", S::STATE_STARTED},
        {S::STATE_STARTED, "start", "", S::STATE_STARTED},    {S::STATE_STOPPED, "stop", "", S::STATE_STOPPED},
        {S::STATE_PAUSED, "stop", "", S::STATE_STOPPED},      {S::STATE_STARTED, "stop", "T", S::STATE_STOPPED},
        {S::STATE_STOPPED, "pause", "", S::STATE_STOPPED},    {S::STATE_STARTED, "pause", "T", S::STATE_PAUSED},
        {S::STATE_STOPPED, "resume", "S", S::STATE_STARTED},  {S::STATE_PAUSED, "resume", "S", S::STATE_STARTED},
        {S::STATE_STARTED, "resume", "", S::STATE_STARTED},   {S::STATE_STOPPED, "restart", "RS", S::STATE_STARTED},
        {S::STATE_PAUSED, "restart", "RS", S::STATE_STARTED}, {S::STATE_STARTED, "restart", "R", S::STATE_STARTED},
        {S::STATE_STARTED, "reset", "R", S::STATE_STARTED},   {S::STATE_STOPPED, "paused", "", S::STATE_PAUSED},
        {S::STATE_STARTED, "paused", "T", S::STATE_PAUSED},   {S::STATE_PAUSED, "started", "S", S::STATE_STARTED},
    };
    for (const Case& c : cases)
    {
        HookCounter watch;
        if (c.from == S::STATE_STARTED)
        {
            watch.start();
        }
        else if (c.from == S::STATE_PAUSED)
        {
            watch.changeState(S::STATE_PAUSED);
        }
        watch.mCalls.clear();
        const std::string op = c.op;
        if (op == "start")
            watch.start();
        else if (op == "stop")
            watch.stop();
        else if (op == "pause")
            watch.pause();
        else if (op == "resume")
            watch.resume();
        else if (op == "restart")
            watch.restart();
        else if (op == "reset")
            watch.reset();
        else if (op == "paused")
            watch.changeState(S::STATE_PAUSED);
        else if (op == "started")
            watch.changeState(S::STATE_STARTED);
        EXPECT_EQ(watch.mCalls, c.calls) << c.op << " from " << c.from;
        EXPECT_EQ(watch.getPlayState(), c.to) << c.op << " from " << c.from;
    }
}

TEST(VXTraceRecordingTest, CollectsWhileStartedAndKeepsDataOverPause)
{
    with_recorder(
        []
        {
            Recording recording;
            addToCount(sRecCount, 1);
            recording.start();
            addToCount(sRecCount, 10);
            EXPECT_EQ(recording.sum(sRecCount), 10.0);
            recording.pause();
            addToCount(sRecCount, 100);
            recording.resume();
            addToCount(sRecCount, 5);
            EXPECT_EQ(recording.sum(sRecCount), 15.0);
            EXPECT_EQ(recording.sampleCount(sRecCount), 2u);
            recording.pause();
            EXPECT_DOUBLE_EQ(recording.perSecond(sRecCount), 15.0 / recording.getDuration());
            recording.resume();

            recording.restart();
            EXPECT_TRUE(recording.isStarted());
            EXPECT_EQ(recording.sum(sRecCount), 0.0);
            addToCount(sRecCount, 2);
            recording.stop();
            EXPECT_EQ(recording.sum(sRecCount), 2.0);
            recording.start();
            EXPECT_EQ(recording.sum(sRecCount), 0.0);
            recording.stop();
        });
}

TEST(VXTraceRecordingTest, EventQueriesCombineStoredAndLiveData)
{
    with_recorder(
        []
        {
            Recording recording(VXStopWatchControlsMixinCommon::STATE_STARTED);
            for (double value : {-4.0, -2.0})
            {
                recordEvent(sRecEvent, value);
            }
            // A newer recording makes this one fold its data when it is asked next.
            Recording newer(VXStopWatchControlsMixinCommon::STATE_STARTED);
            EXPECT_DOUBLE_EQ(recording.max(sRecEvent), -2.0);
            recordEvent(sRecEvent, -9.0);
            EXPECT_DOUBLE_EQ(recording.sum(sRecEvent), -15.0);
            EXPECT_DOUBLE_EQ(recording.min(sRecEvent), -9.0);
            // Negative values only: the maximum is the largest of them.
            EXPECT_DOUBLE_EQ(recording.max(sRecEvent), -2.0);
            EXPECT_DOUBLE_EQ(recording.mean(sRecEvent), -5.0);
            EXPECT_NEAR(recording.standardDeviation(sRecEvent), std::sqrt((1.0 + 9.0 + 16.0) / 3.0), 1e-12);
            EXPECT_DOUBLE_EQ(recording.lastValue(sRecEvent), -9.0);
            EXPECT_EQ(recording.sampleCount(sRecEvent), 3u);
            EXPECT_DOUBLE_EQ(newer.sum(sRecEvent), -9.0);
            newer.stop();
            recording.stop();
            EXPECT_DOUBLE_EQ(recording.mean(sRecEvent), -5.0);
        });
}

TEST(VXTraceRecordingTest, CopiesShareDataUntilOneWrites)
{
    with_recorder(
        []
        {
            Recording original(VXStopWatchControlsMixinCommon::STATE_STARTED);
            addToCount(sRecCount, 3);
            original.stop();
            Recording copy(original);
            EXPECT_EQ(copy.sum(sRecCount), 3.0);
            EXPECT_TRUE(copy.isStopped());
            copy.resume();
            addToCount(sRecCount, 4);
            copy.stop();
            EXPECT_EQ(copy.sum(sRecCount), 7.0);
            EXPECT_EQ(original.sum(sRecCount), 3.0);

            // A started copy collects on its own.
            Recording running(VXStopWatchControlsMixinCommon::STATE_STARTED);
            addToCount(sRecCount, 1);
            Recording runningCopy(running);
            EXPECT_TRUE(runningCopy.isStarted());
            addToCount(sRecCount, 2);
            EXPECT_EQ(runningCopy.sum(sRecCount), 3.0);
            EXPECT_EQ(running.sum(sRecCount), 3.0);
            runningCopy.stop();
            running.stop();
        });
}

TEST(VXTraceRecordingTest, ContinuingCarriesLastValuesIntoTheSuccessor)
{
    with_recorder(
        []
        {
            Recording first(VXStopWatchControlsMixinCommon::STATE_STARTED);
            sampleLevel(sRecSample, 42.0);
            Recording second;
            first.continueIn(second);
            EXPECT_TRUE(first.isStopped());
            EXPECT_TRUE(second.isStarted());
            EXPECT_TRUE(second.hasValue(sRecSample));
            EXPECT_DOUBLE_EQ(second.lastValue(sRecSample), 42.0);
            EXPECT_EQ(second.sampleCount(sRecSample), 0u);
            second.stop();
        });
}

TEST(VXTraceRecordingTest, StartingWithoutARecorderCollectsNothing)
{
    std::thread(
        []
        {
            Recording recording(VXStopWatchControlsMixinCommon::STATE_STARTED);
            addToCount(sRecCount, 1);
            EXPECT_EQ(recording.sum(sRecCount), 0.0);
            recording.stop();
        })
        .join();
}

TEST(VXTracePeriodicRecordingTest, RingSizeAndRecordedPeriods)
{
    with_recorder(
        []
        {
            PeriodicRecording growing(0, VXStopWatchControlsMixinCommon::STATE_STARTED);
            EXPECT_EQ(growing.getNumPeriods(), 1u);
            EXPECT_EQ(&growing.lastPeriod(), &growing.currentPeriod());
            for (int i = 0; i < 4; ++i)
            {
                growing.nextPeriod();
            }
            EXPECT_EQ(growing.getNumPeriods(), 5u);
            EXPECT_EQ(growing.getNumRecordedPeriods(), 4u);

            PeriodicRecording fixed(3, VXStopWatchControlsMixinCommon::STATE_STARTED);
            for (int i = 0; i < 5; ++i)
            {
                addToCount(sRecCount, i);
                fixed.nextPeriod();
            }
            EXPECT_EQ(fixed.getNumPeriods(), 3u);
            EXPECT_EQ(fixed.getNumRecordedPeriods(), 2u);
            EXPECT_EQ(fixed.lastPeriod().sum(sRecCount), 4.0);
            EXPECT_EQ(fixed.periodBefore(2).sum(sRecCount), 3.0);
            EXPECT_EQ(fixed.periodBefore(7).sum(sRecCount), 3.0);
            fixed.stop();
            growing.stop();
        });
}

TEST(VXTracePeriodicRecordingTest, PeriodStatisticsOverPeriodsWithData)
{
    with_recorder(
        []
        {
            PeriodicRecording periods(8, VXStopWatchControlsMixinCommon::STATE_STARTED);
            EXPECT_TRUE(std::isnan(periods.periodMax(sRecSample)));
            EXPECT_EQ(periods.periodMedian(sRecSample), 0.0);
            for (double value : {1.0, 10.0, 3.0, 2.0})
            {
                sampleLevel(sRecSample, value);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                periods.nextPeriod();
            }
            // Each period starts at the level the previous one left, held until its own sample.
            EXPECT_NEAR(periods.periodMedian(sRecSample), 2.5, 0.2);
            EXPECT_DOUBLE_EQ(periods.periodMin(sRecSample), 1.0);
            EXPECT_DOUBLE_EQ(periods.periodMax(sRecSample, 1), 3.0);
            EXPECT_DOUBLE_EQ(periods.periodMax(sRecSample, 2), 10.0);

            for (double value : {-5.0, -7.0})
            {
                recordEvent(sRecEvent, value);
                periods.nextPeriod();
            }
            EXPECT_DOUBLE_EQ(periods.periodMax(sRecEvent), -5.0);
            EXPECT_DOUBLE_EQ(periods.periodMean(sRecEvent), -6.0);
            periods.stop();
        });
}

TEST(VXTracePeriodicRecordingTest, AppendingRecordingsAndPeriodicRecordings)
{
    with_recorder(
        []
        {
            Recording piece(VXStopWatchControlsMixinCommon::STATE_STARTED);
            addToCount(sRecCount, 6);
            piece.stop();
            PeriodicRecording ring(4);
            ring.appendRecording(piece);
            EXPECT_EQ(ring.lastPeriod().sum(sRecCount), 6.0);
            EXPECT_EQ(ring.getNumRecordedPeriods(), 1u);

            ExtendablePeriodicRecording extendable;
            extendable.start();
            addToCount(sRecCount, 2);
            extendable.extend();
            addToCount(sRecCount, 3);
            extendable.stop();
            extendable.acceptPotential();
            PeriodicRecording& accepted = extendable.getAcceptedRecording();
            double total = 0.0;
            for (size_t i = 0; i < accepted.getNumPeriods(); ++i)
            {
                total += accepted.periodBefore(i).sum(sRecCount);
            }
            EXPECT_EQ(total, 5.0);
            EXPECT_EQ(extendable.getPotentialRecording().getNumPeriods(), 1u);
        });
}

TEST(VXTracePeriodicRecordingTest, FrameRecordingIsPerThreadAndStarted)
{
    with_recorder(
        []
        {
            PeriodicRecording& frames = get_frame_recording();
            EXPECT_EQ(frames.getNumPeriods(), 200u);
            EXPECT_TRUE(frames.isStarted());
            EXPECT_EQ(&get_frame_recording(), &frames);
            addToCount(sRecCount, 9);
            frames.nextPeriod();
            EXPECT_EQ(frames.lastPeriod().sum(sRecCount), 9.0);
            PeriodicRecording* other = nullptr;
            std::thread([&other] { other = &get_frame_recording(); }).join();
            EXPECT_NE(other, &frames);
        });
}
