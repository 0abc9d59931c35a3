// Tests of the statistic accumulators, their buffers and groups, and statistic registration.
#include "vxtrace.h"

#include "vxfasttimer.h"
#include "vxtimer.h"
#include "vxtracethreadrecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace VXTrace;

namespace
{
CountStatHandle<> sTraceCount("vxtrace_test.count", "things counted");
EventStatHandle<> sTraceEvent("vxtrace_test.event");
SampleStatHandle<> sTraceSample("vxtrace_test.sample");
CountStatHandle<int> sTraceKilobytes("vxtrace_test.kilobytes", nullptr, "MB", 1.0 / 1024.0);

template <typename F>
void on_fresh_thread(F&& body)
{
    std::thread thread(std::forward<F>(body));
    thread.join();
}

EventAccumulator events_of(const std::vector<double>& values)
{
    EventAccumulator accumulator;
    for (double value : values)
    {
        accumulator.record(value);
    }
    return accumulator;
}
} // namespace

TEST(VXTraceEventTest, RecordsSumMeanExtremesAndLastValue)
{
    const EventAccumulator events = events_of({1.0, 3.0});
    EXPECT_DOUBLE_EQ(events.mSum, 4.0);
    EXPECT_DOUBLE_EQ(events.mMean, 2.0);
    EXPECT_DOUBLE_EQ(events.mMin, 1.0);
    EXPECT_DOUBLE_EQ(events.mMax, 3.0);
    EXPECT_DOUBLE_EQ(events.mLastValue, 3.0);
    EXPECT_EQ(events.mNumSamples, 2u);
    EXPECT_DOUBLE_EQ(events.mSumOfSquares, 2.0);
}

TEST(VXTraceEventTest, AppendedSpansEqualOneSpanOfAllValues)
{
    struct Case
    {
        std::vector<double> first;
        std::vector<double> second;
    };
    const std::vector<Case> cases = {
        {{1.0, 3.0}, {5.0}},
        {{0.0, 2.0, 4.0}, {6.0}},
        {{-4.0, -2.0}, {-8.0, -1.0, -3.0}},
        {{10.0}, {10.0, 10.0}},
    };
    for (const Case& c : cases)
    {
        std::vector<double> all = c.first;
        all.insert(all.end(), c.second.begin(), c.second.end());
        const EventAccumulator whole = events_of(all);
        EventAccumulator combined = events_of(c.first);
        const EventAccumulator later = events_of(c.second);
        EXPECT_NEAR(combined.combinedSumOfSquares(later), whole.mSumOfSquares, 1e-9);
        combined.addSamples(later, AppendMode::Sequential);
        EXPECT_NEAR(combined.mSumOfSquares, whole.mSumOfSquares, 1e-9) << all.size();
        EXPECT_NEAR(combined.mMean, whole.mMean, 1e-12);
        EXPECT_DOUBLE_EQ(combined.mSum, whole.mSum);
        EXPECT_DOUBLE_EQ(combined.mMin, whole.mMin);
        EXPECT_DOUBLE_EQ(combined.mMax, whole.mMax);
        EXPECT_DOUBLE_EQ(combined.mLastValue, whole.mLastValue);
        EXPECT_EQ(combined.mNumSamples, whole.mNumSamples);
    }
}

TEST(VXTraceEventTest, PoolsSpreadOfDescribedSpans)
{
    // Three values of mean 2 and spread 6 followed by one value of 6: the pooled spread is 6 + 0 + 16 * 3/4.
    EventAccumulator first;
    first.mNumSamples = 3;
    first.mMean = 2.0;
    first.mSum = 6.0;
    first.mSumOfSquares = 6.0;
    first.mMin = 0.0;
    first.mMax = 4.0;
    EventAccumulator second = events_of({6.0});
    first.addSamples(second, AppendMode::Sequential);
    EXPECT_EQ(first.mNumSamples, 4u);
    EXPECT_DOUBLE_EQ(first.mMean, 3.0);
    EXPECT_DOUBLE_EQ(first.mSumOfSquares, 18.0);
}

TEST(VXTraceEventTest, AbsorbingEmptyOrIntoEmpty)
{
    for (AppendMode mode : {AppendMode::Sequential, AppendMode::Parallel})
    {
        EventAccumulator full = events_of({2.0, 4.0});
        full.addSamples(EventAccumulator{}, mode);
        EXPECT_EQ(full.mNumSamples, 2u);
        EXPECT_DOUBLE_EQ(full.mMean, 3.0);

        EventAccumulator empty;
        empty.addSamples(events_of({7.0, 9.0}), mode);
        EXPECT_EQ(empty.mNumSamples, 2u);
        EXPECT_DOUBLE_EQ(empty.mLastValue, 9.0);
        EXPECT_DOUBLE_EQ(empty.mMin, 7.0);
    }
    // A parallel span keeps this thread's last value.
    EventAccumulator mine = events_of({1.0});
    mine.addSamples(events_of({5.0}), AppendMode::Parallel);
    EXPECT_DOUBLE_EQ(mine.mLastValue, 1.0);
    EXPECT_EQ(mine.mNumSamples, 2u);
}

TEST(VXTraceSampleTest, LevelIsWeightedByTheTimeItHeld)
{
    SampleAccumulator level;
    level.sample(10.0, 100.0);
    level.sample(20.0, 102.0);
    EXPECT_DOUBLE_EQ(level.mSum, 20.0);
    EXPECT_DOUBLE_EQ(level.mTotalSamplingTime, 2.0);
    EXPECT_DOUBLE_EQ(level.mMean, 10.0);
    EXPECT_DOUBLE_EQ(level.mLastValue, 20.0);
    EXPECT_EQ(level.mNumSamples, 2u);
    level.sync(103.0);
    EXPECT_DOUBLE_EQ(level.mSum, 40.0);
    EXPECT_NEAR(level.mMean, 13.3333333333, 1e-9);
    EXPECT_DOUBLE_EQ(level.mMin, 10.0);
    EXPECT_DOUBLE_EQ(level.mMax, 20.0);
}

TEST(VXTraceSampleTest, AppendedSpansEqualOneSpan)
{
    SampleAccumulator whole;
    whole.sample(4.0, 0.0);
    whole.sample(8.0, 1.0);
    whole.sample(2.0, 4.0);
    whole.sync(6.0);

    SampleAccumulator first;
    first.sample(4.0, 0.0);
    first.sample(8.0, 1.0);
    first.sync(3.0);
    SampleAccumulator second;
    second.reset(&first);
    second.mLastSampleTimeStamp = 3.0;
    second.sync(4.0);
    second.sample(2.0, 4.0);
    second.sync(6.0);

    first.addSamples(second, AppendMode::Sequential);
    EXPECT_DOUBLE_EQ(first.mSum, whole.mSum);
    EXPECT_DOUBLE_EQ(first.mTotalSamplingTime, whole.mTotalSamplingTime);
    EXPECT_NEAR(first.mMean, whole.mMean, 1e-12);
    EXPECT_NEAR(first.mSumOfSquares, whole.mSumOfSquares, 1e-9);
    EXPECT_DOUBLE_EQ(first.mMin, 2.0);
    EXPECT_DOUBLE_EQ(first.mMax, 8.0);
    EXPECT_DOUBLE_EQ(first.mLastValue, 2.0);
    EXPECT_DOUBLE_EQ(first.mLastSampleTimeStamp, 6.0);
}

TEST(VXTraceSampleTest, ParallelAndValuelessSpans)
{
    SampleAccumulator held;
    held.sample(5.0, 0.0);
    held.sync(1.0);
    SampleAccumulator other;
    other.sample(50.0, 0.0);
    other.sync(2.0);

    SampleAccumulator parallel = held;
    parallel.addSamples(other, AppendMode::Parallel);
    EXPECT_DOUBLE_EQ(parallel.mSum, held.mSum);
    EXPECT_DOUBLE_EQ(parallel.mLastValue, 5.0);

    SampleAccumulator empty;
    empty.addSamples(SampleAccumulator{}, AppendMode::Sequential);
    EXPECT_FALSE(empty.mHasValue);
    empty.addSamples(other, AppendMode::Sequential);
    EXPECT_TRUE(empty.mHasValue);
    EXPECT_DOUBLE_EQ(empty.mSum, other.mSum);

    SampleAccumulator unchanged = held;
    unchanged.addSamples(SampleAccumulator{}, AppendMode::Sequential);
    EXPECT_DOUBLE_EQ(unchanged.mSum, held.mSum);
}

TEST(VXTraceResetTest, StartsNewSpansCarryingContinuingValues)
{
    const double before = total_time_seconds();
    SampleAccumulator sample;
    sample.reset(nullptr);
    EXPECT_FALSE(sample.mHasValue);
    EXPECT_TRUE(std::isnan(sample.mLastValue));
    EXPECT_TRUE(std::isnan(sample.mMean));
    EXPECT_TRUE(std::isnan(sample.mMin));
    EXPECT_GE(sample.mLastSampleTimeStamp, before);

    SampleAccumulator source;
    source.sample(7.0, 1.0);
    sample.reset(&source);
    EXPECT_TRUE(sample.mHasValue);
    EXPECT_DOUBLE_EQ(sample.mLastValue, 7.0);
    EXPECT_DOUBLE_EQ(sample.mMean, 7.0);
    EXPECT_EQ(sample.mNumSamples, 0u);

    EventAccumulator event = events_of({3.0});
    event.reset(nullptr);
    EXPECT_TRUE(std::isnan(event.mMean));
    EXPECT_TRUE(std::isnan(event.mLastValue));
    const EventAccumulator eventSource = events_of({4.0});
    event.reset(&eventSource);
    EXPECT_DOUBLE_EQ(event.mLastValue, 4.0);

    CountAccumulator count{5.0, 2};
    const CountAccumulator countSource{9.0, 3};
    count.reset(&countSource);
    EXPECT_EQ(count.mSum, 0.0);
    EXPECT_EQ(count.mNumSamples, 0u);

    TimeBlockAccumulator timer;
    TimeBlockAccumulator timerSource;
    timer.mCalls = 4;
    timerSource.mParent = &BlockTimer::rootTimer();
    timerSource.mActiveCount = 2;
    timer.reset(&timerSource);
    EXPECT_EQ(timer.mCalls, 0u);
    EXPECT_EQ(timer.mParent, &BlockTimer::rootTimer());
    EXPECT_EQ(timer.mActiveCount, 2);
}

TEST(VXTraceStatTest, RegistersByNameWithOptionalDescription)
{
    EXPECT_EQ(sTraceCount.getDescription(), "things counted");
    EXPECT_EQ(sTraceEvent.getDescription(), "");
    EXPECT_EQ(StatType<EventAccumulator>::getInstance("vxtrace_test.event"), &sTraceEvent);
    EXPECT_EQ(sTraceKilobytes.getUnitLabel(), std::string("MB"));
    {
        EventStatHandle<> temporary("vxtrace_test.temporary");
        EXPECT_EQ(StatType<EventAccumulator>::getInstance("vxtrace_test.temporary"), &temporary);
        EXPECT_GT(temporary.getIndex(), sTraceEvent.getIndex());
    }
    EXPECT_EQ(StatType<EventAccumulator>::getInstance("vxtrace_test.temporary"), nullptr);

    const std::vector<StatType<EventAccumulator>*> all = StatType<EventAccumulator>::instances();
    for (size_t i = 1; i < all.size(); ++i)
    {
        EXPECT_LT(all[i - 1]->getName(), all[i]->getName());
    }
}

TEST(VXTraceStatDeathTest, SecondStatisticWithTheSameNameIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({ CountStatHandle<> again("vxtrace_test.count"); },
                 "instance with key vxtrace_test.count already exists!");
}

TEST(VXTraceStatTest, DefaultBufferGrowsByHalves)
{
    std::vector<std::unique_ptr<SampleStatHandle<>>> handles;
    std::vector<size_t> sizes;
    while (AccumulatorBuffer<SampleAccumulator>::getNumIndices() < 80)
    {
        handles.push_back(
            std::make_unique<SampleStatHandle<>>(("vxtrace_test.grow" + std::to_string(handles.size())).c_str()));
        const size_t size = AccumulatorBuffer<SampleAccumulator>::getDefaultBufferSize();
        if (sizes.empty() || sizes.back() != size)
        {
            sizes.push_back(size);
        }
        EXPECT_GE(size, AccumulatorBuffer<SampleAccumulator>::getNumIndices());
    }
    const std::vector<size_t> expected = {32, 48, 72, 108};
    const std::vector<size_t> tail(expected.end() - static_cast<std::ptrdiff_t>(sizes.size()), expected.end());
    EXPECT_EQ(sizes, tail);
}

TEST(VXTraceValueTest, ValuesGoToTheThreadsCurrentBuffersInTheHandlesUnit)
{
    on_fresh_thread(
        []
        {
            ThreadRecorder recorder;
            AccumulatorBufferGroup target;
            recorder.activate(&target);
            addToCount(sTraceCount, 2);
            addToCount(sTraceCount, 3.5);
            addToCount(sTraceKilobytes, 2048);
            recordEvent(sTraceEvent, 4.0);
            sampleLevel(sTraceSample, 9.0);
            recorder.deactivate(&target);
            EXPECT_DOUBLE_EQ(target.mCounts[sTraceCount.getIndex()].mSum, 5.5);
            EXPECT_EQ(target.mCounts[sTraceCount.getIndex()].mNumSamples, 2u);
            EXPECT_DOUBLE_EQ(target.mCounts[sTraceKilobytes.getIndex()].mSum, 2.0);
            EXPECT_DOUBLE_EQ(target.mEvents[sTraceEvent.getIndex()].mLastValue, 4.0);
            EXPECT_TRUE(target.mSamples[sTraceSample.getIndex()].mHasValue);
        });
}

TEST(VXTraceValueTest, ThreadWithoutRecorderRecordsNothingAndDoesNotCrash)
{
    on_fresh_thread(
        []
        {
            addToCount(sTraceCount, 1);
            recordEvent(sTraceEvent, 1.0);
            sampleLevel(sTraceSample, 1.0);
            BlockTimer timer(BlockTimer::rootTimer());
        });
    // The starting values every new group copies are untouched.
    AccumulatorBufferGroup fresh;
    EXPECT_EQ(fresh.mCounts[sTraceCount.getIndex()].mSum, 0.0);
}

TEST(VXTraceGroupTest, MergeMovesCountsAndEventsOnly)
{
    // Registered before the groups are made, as a program's root timer always is.
    const size_t root = BlockTimer::rootTimer().getIndex();
    AccumulatorBufferGroup mine;
    AccumulatorBufferGroup theirs;
    theirs.mCounts[sTraceCount.getIndex()].mSum = 3.0;
    theirs.mEvents[sTraceEvent.getIndex()].record(2.0);
    theirs.mSamples[sTraceSample.getIndex()].sample(8.0, 1.0);
    theirs.mStackTimers[root].mCalls = 5;
    mine.mergeSpan(theirs);
    EXPECT_EQ(mine.mCounts[sTraceCount.getIndex()].mSum, 3.0);
    EXPECT_EQ(mine.mEvents[sTraceEvent.getIndex()].mNumSamples, 1u);
    EXPECT_FALSE(mine.mSamples[sTraceSample.getIndex()].mHasValue);
    EXPECT_EQ(mine.mStackTimers[root].mCalls, 0u);

    AccumulatorBufferGroup copy(theirs);
    EXPECT_EQ(copy.mCounts[sTraceCount.getIndex()].mSum, 3.0);
    copy.mCounts[sTraceCount.getIndex()].mSum = 1.0;
    EXPECT_EQ(theirs.mCounts[sTraceCount.getIndex()].mSum, 3.0);
}

TEST(VXTraceGroupTest, DestroyingTheAttachedGroupDetachesOnlyThatThread)
{
    on_fresh_thread(
        []
        {
            auto group = std::make_unique<AccumulatorBufferGroup>();
            group->attachToThread();
            EXPECT_TRUE(group->isAttachedToThread());
            EXPECT_NE(detail::tCurrent.mCounts, nullptr);

            // Only the count storage decides whether a group is attached.
            AccumulatorBufferGroup other;
            other.mCounts.makeCurrent();
            EXPECT_TRUE(other.isAttachedToThread());
            EXPECT_FALSE(group->isAttachedToThread());
            group->attachToThread();

            // Destroyed elsewhere, this thread keeps its destination.
            AccumulatorBufferGroup* raw = group.release();
            std::thread([raw] { delete raw; }).join();
            EXPECT_NE(detail::tCurrent.mSamples, nullptr);
            AccumulatorBufferGroup::detachFromThread();

            auto attached = std::make_unique<AccumulatorBufferGroup>();
            attached->attachToThread();
            attached.reset();
            EXPECT_EQ(detail::tCurrent.mCounts, nullptr);
            EXPECT_EQ(detail::tCurrent.mSamples, nullptr);
            EXPECT_EQ(detail::tCurrent.mEvents, nullptr);
            EXPECT_EQ(detail::tCurrent.mTimeBlocks, nullptr);
        });
}
