// Recordings: activation on the thread recorder, queries combining stored and live data, rings of periods.
#include "vxtracerecording.h"

#include "vxerror.h"
#include "vxtracethreadrecorder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

// Stop-watch controls ----------------------------------------------------------------------------------------

void VXStopWatchControlsMixinCommon::start()
{
    switch (mPlayState)
    {
    case STATE_STOPPED:
        onReset();
        onStart();
        break;
    case STATE_PAUSED:
        onStart();
        break;
    case STATE_STARTED:
        return;
    }
    mPlayState = STATE_STARTED;
}

void VXStopWatchControlsMixinCommon::stop()
{
    switch (mPlayState)
    {
    case STATE_STOPPED:
        return;
    case STATE_PAUSED:
        break;
    case STATE_STARTED:
        onStop();
        break;
    }
    mPlayState = STATE_STOPPED;
}

void VXStopWatchControlsMixinCommon::pause()
{
    if (mPlayState == STATE_STARTED)
    {
        onStop();
        mPlayState = STATE_PAUSED;
    }
}

void VXStopWatchControlsMixinCommon::resume()
{
    if (mPlayState != STATE_STARTED)
    {
        onStart();
        mPlayState = STATE_STARTED;
    }
}

void VXStopWatchControlsMixinCommon::restart()
{
    if (mPlayState == STATE_STARTED)
    {
        onReset();
        return;
    }
    onReset();
    onStart();
    mPlayState = STATE_STARTED;
}

void VXStopWatchControlsMixinCommon::reset()
{
    onReset();
}

void VXStopWatchControlsMixinCommon::changeState(PlayState state)
{
    if (state == mPlayState)
    {
        return;
    }
    switch (state)
    {
    case STATE_STOPPED:
        stop();
        break;
    case STATE_PAUSED:
        if (mPlayState == STATE_STARTED)
        {
            onStop();
        }
        mPlayState = STATE_PAUSED;
        break;
    case STATE_STARTED:
        start();
        break;
    }
}

void VXStopWatchControlsMixinCommon::continueIn(VXStopWatchControlsMixinCommon& other)
{
    const PlayState state = mPlayState;
    if (state == STATE_STARTED)
    {
        onStop();
    }
    mPlayState = STATE_STOPPED;
    other.onReset();
    onContinueIn(other);
    other.changeState(state);
}

namespace VXTrace
{
namespace
{
const CountAccumulator kNoCount{};
const EventAccumulator kNoEvent{};
const SampleAccumulator kNoSample{};
const TimeBlockAccumulator kNoTimeBlock{};

template <typename T>
const T& slot_in(const AccumulatorBuffer<T>& buffer, size_t index, const T& none)
{
    return index < buffer.size() ? buffer[index] : none;
}
} // namespace

// Recording ------------------------------------------------------------------------------------------------------

Recording::Recording(PlayState state) : mBuffers(new AccumulatorBufferGroup)
{
    changeState(state);
}

Recording::Recording(const Recording& other) : VXStopWatchControlsMixinCommon(), mBuffers(new AccumulatorBufferGroup)
{
    *this = other;
}

Recording& Recording::operator=(const Recording& other)
{
    if (this == &other)
    {
        return *this;
    }
    if (isStarted())
    {
        onStop();
    }
    setPlayState(STATE_PAUSED);
    Recording& source = const_cast<Recording&>(other);
    source.update();
    // What the source collected since its last fold is part of what is copied.
    ThreadRecorder* recorder = get_thread_recorder();
    if (source.isStarted() && recorder && recorder->findActivation(source.mBuffers.get()))
    {
        source.ensureUnshared();
        recorder->bringUpToDate(source.mBuffers.get());
    }
    mBuffers = source.mBuffers;
    mElapsedSeconds = source.mElapsedSeconds;
    mSamplingTimer = source.mSamplingTimer;
    changeState(other.getPlayState());
    return *this;
}

Recording::~Recording()
{
    if (!isStarted())
    {
        return;
    }
    ThreadRecorder* recorder = get_thread_recorder();
    if (recorder && recorder->findActivation(mBuffers.get()))
    {
        recorder->deactivate(mBuffers.get());
    }
}

void Recording::ensureUnshared()
{
    if (mBuffers->getNumRefs() <= 1)
    {
        return;
    }
    AccumulatorBufferGroup* shared = mBuffers.get();
    mBuffers = new AccumulatorBufferGroup(*shared);
    // Only a running recording has an activation aimed at its group; a copy that shares the group of a
    // running source must leave the source's activation alone.
    ThreadRecorder* recorder = get_thread_recorder();
    if (recorder && mActiveBuffers && recorder->findActivation(shared) == mActiveBuffers)
    {
        recorder->retarget(shared, mBuffers.get());
    }
}

const AccumulatorBufferGroup* Recording::liveBuffers() const
{
    if (!mActiveBuffers)
    {
        return nullptr;
    }
    // The activation belongs to one thread's recorder; elsewhere (or after that recorder went) it is not
    // this thread's to read.
    ThreadRecorder* recorder = get_thread_recorder();
    return recorder ? recorder->findActivation(mBuffers.get()) : nullptr;
}

void Recording::onStart()
{
    mSamplingTimer.reset();
    ensureUnshared();
    ThreadRecorder* recorder = get_thread_recorder();
    if (!recorder)
    {
        VX_WARNS("VXTrace") << "Recording started on a thread without a recorder collects nothing" << VX_ENDL;
        mActiveBuffers = nullptr;
        return;
    }
    mActiveBuffers = recorder->activate(mBuffers.get());
}

void Recording::onStop()
{
    mElapsedSeconds += mSamplingTimer.getElapsedSecondsF64();
    ensureUnshared();
    ThreadRecorder* recorder = get_thread_recorder();
    if (recorder && recorder->findActivation(mBuffers.get()))
    {
        recorder->deactivate(mBuffers.get());
    }
    else if (mActiveBuffers)
    {
        VX_WARNS("VXTrace") << "Recording stopped on a thread where it is not active" << VX_ENDL;
    }
    mActiveBuffers = nullptr;
}

void Recording::onReset()
{
    const bool wasStarted = isStarted();
    if (wasStarted)
    {
        onStop();
    }
    ensureUnshared();
    mBuffers->clearSpan(nullptr);
    mElapsedSeconds = 0.0;
    mSamplingTimer.reset();
    if (wasStarted)
    {
        onStart();
    }
}

void Recording::onContinueIn(VXStopWatchControlsMixinCommon& other)
{
    auto& next = static_cast<Recording&>(other);
    ensureUnshared();
    next.ensureUnshared();
    next.mBuffers->clearSpan(mBuffers.get());
}

void Recording::update()
{
    if (!isStarted())
    {
        return;
    }
    mElapsedSeconds += mSamplingTimer.getElapsedSecondsF64();
    ThreadRecorder* recorder = get_thread_recorder();
    if (recorder)
    {
        AccumulatorBufferGroup* partial = recorder->findActivation(mBuffers.get());
        if (!partial)
        {
            // The thread's recorder was replaced since this started: join the new one.
            ensureUnshared();
            mActiveBuffers = recorder->activate(mBuffers.get());
        }
        else if (!partial->isThreadCurrent())
        {
            ensureUnshared();
            recorder->deactivate(mBuffers.get());
            mActiveBuffers = recorder->activate(mBuffers.get());
        }
    }
    mSamplingTimer.reset();
}

void Recording::appendRecording(Recording& other)
{
    update();
    other.update();
    ensureUnshared();
    mBuffers->appendSpan(*other.mBuffers);
    mElapsedSeconds += other.mElapsedSeconds;
}

// Counts

double Recording::getSum(const StatType<CountAccumulator>& stat)
{
    update();
    const size_t i = stat.getIndex();
    const AccumulatorBufferGroup* live = liveBuffers();
    double sum = slot_in(mBuffers->mCounts, i, kNoCount).mSum;
    if (live)
    {
        sum += slot_in(live->mCounts, i, kNoCount).mSum;
    }
    return sum;
}

double Recording::getPerSec(const StatType<CountAccumulator>& stat)
{
    const double sum = getSum(stat);
    return mElapsedSeconds > 0.0 ? sum / mElapsedSeconds : 0.0;
}

size_t Recording::getSampleCount(const StatType<CountAccumulator>& stat)
{
    update();
    const size_t i = stat.getIndex();
    const AccumulatorBufferGroup* live = liveBuffers();
    size_t count = slot_in(mBuffers->mCounts, i, kNoCount).mNumSamples;
    if (live)
    {
        count += slot_in(live->mCounts, i, kNoCount).mNumSamples;
    }
    return count;
}

// Events

#define VX_EVENT_PARTS(stat)                                                                                           \
    update();                                                                                                          \
    const AccumulatorBufferGroup* live = liveBuffers();                                                                \
    const EventAccumulator& recorded = slot_in(mBuffers->mEvents, (stat).getIndex(), kNoEvent);                        \
    const EventAccumulator& active = live ? slot_in(live->mEvents, (stat).getIndex(), kNoEvent) : kNoEvent

double Recording::getSum(const StatType<EventAccumulator>& stat)
{
    VX_EVENT_PARTS(stat);
    return recorded.mSum + (active.mNumSamples > 0 ? active.mSum : 0.0);
}

double Recording::getMin(const StatType<EventAccumulator>& stat)
{
    VX_EVENT_PARTS(stat);
    if (active.mNumSamples == 0)
    {
        return recorded.mMin;
    }
    return recorded.mNumSamples == 0 ? active.mMin : std::min(recorded.mMin, active.mMin);
}

double Recording::getMax(const StatType<EventAccumulator>& stat)
{
    VX_EVENT_PARTS(stat);
    if (active.mNumSamples == 0)
    {
        return recorded.mMax;
    }
    return recorded.mNumSamples == 0 ? active.mMax : std::max(recorded.mMax, active.mMax);
}

double Recording::getMean(const StatType<EventAccumulator>& stat)
{
    VX_EVENT_PARTS(stat);
    if (active.mNumSamples == 0)
    {
        return recorded.mMean;
    }
    if (recorded.mNumSamples == 0)
    {
        return active.mMean;
    }
    const double a = active.mNumSamples;
    const double r = recorded.mNumSamples;
    return std::lerp(recorded.mMean, active.mMean, a / (a + r));
}

double Recording::getStandardDeviation(const StatType<EventAccumulator>& stat)
{
    VX_EVENT_PARTS(stat);
    const double samples = static_cast<double>(recorded.mNumSamples) + active.mNumSamples;
    if (samples == 0.0)
    {
        return kNaN;
    }
    const double sumOfSquares = active.mNumSamples > 0 ? recorded.combinedSumOfSquares(active) : recorded.mSumOfSquares;
    return std::sqrt(sumOfSquares / samples);
}

double Recording::getLastValue(const StatType<EventAccumulator>& stat)
{
    VX_EVENT_PARTS(stat);
    return live && active.mNumSamples > 0 ? active.mLastValue : recorded.mLastValue;
}

size_t Recording::getSampleCount(const StatType<EventAccumulator>& stat)
{
    VX_EVENT_PARTS(stat);
    return static_cast<size_t>(recorded.mNumSamples) + active.mNumSamples;
}

bool Recording::hasValue(const StatType<EventAccumulator>& stat)
{
    return getSampleCount(stat) > 0;
}

#undef VX_EVENT_PARTS

// Samples

#define VX_SAMPLE_PARTS(stat)                                                                                          \
    update();                                                                                                          \
    const AccumulatorBufferGroup* live = liveBuffers();                                                                \
    const SampleAccumulator& recorded = slot_in(mBuffers->mSamples, (stat).getIndex(), kNoSample);                     \
    const SampleAccumulator& active = live ? slot_in(live->mSamples, (stat).getIndex(), kNoSample) : kNoSample

double Recording::getMin(const StatType<SampleAccumulator>& stat)
{
    VX_SAMPLE_PARTS(stat);
    if (!active.mHasValue)
    {
        return recorded.mMin;
    }
    return recorded.mHasValue ? std::min(recorded.mMin, active.mMin) : active.mMin;
}

double Recording::getMax(const StatType<SampleAccumulator>& stat)
{
    VX_SAMPLE_PARTS(stat);
    if (!active.mHasValue)
    {
        return recorded.mMax;
    }
    return recorded.mHasValue ? std::max(recorded.mMax, active.mMax) : active.mMax;
}

double Recording::getMean(const StatType<SampleAccumulator>& stat)
{
    VX_SAMPLE_PARTS(stat);
    if (!active.mHasValue)
    {
        return recorded.mMean;
    }
    if (!recorded.mHasValue)
    {
        return active.mMean;
    }
    // A level counts for as long as it held, as in the accumulators themselves.
    const double tr = recorded.mTotalSamplingTime;
    const double ta = active.mTotalSamplingTime;
    if (tr > 0.0 && ta > 0.0)
    {
        return (recorded.mMean * tr + active.mMean * ta) / (tr + ta);
    }
    if (tr > 0.0 || ta > 0.0)
    {
        return tr > 0.0 ? recorded.mMean : active.mMean;
    }
    const double a = active.mNumSamples;
    const double r = recorded.mNumSamples;
    return a + r > 0.0 ? std::lerp(recorded.mMean, active.mMean, a / (a + r)) : active.mMean;
}

double Recording::getLastValue(const StatType<SampleAccumulator>& stat)
{
    VX_SAMPLE_PARTS(stat);
    return active.mHasValue ? active.mLastValue : recorded.mLastValue;
}

size_t Recording::getSampleCount(const StatType<SampleAccumulator>& stat)
{
    VX_SAMPLE_PARTS(stat);
    return static_cast<size_t>(recorded.mNumSamples) + (active.mHasValue ? active.mNumSamples : 0);
}

bool Recording::hasValue(const StatType<SampleAccumulator>& stat)
{
    VX_SAMPLE_PARTS(stat);
    return recorded.mHasValue || active.mHasValue;
}

#undef VX_SAMPLE_PARTS

// Block timers

#define VX_TIMER_PARTS(stat)                                                                                           \
    update();                                                                                                          \
    const AccumulatorBufferGroup* live = liveBuffers();                                                                \
    const TimeBlockAccumulator& recorded = slot_in(mBuffers->mStackTimers, (stat).getIndex(), kNoTimeBlock);           \
    const TimeBlockAccumulator& active =                                                                               \
        live ? slot_in(live->mStackTimers, (stat).getIndex(), kNoTimeBlock) : kNoTimeBlock

double Recording::getSum(const StatType<TimeBlockAccumulator>& stat)
{
    VX_TIMER_PARTS(stat);
    return static_cast<double>(recorded.mTotalTimeCounter + active.mTotalTimeCounter) /
           static_cast<double>(BlockTimer::cyclesPerSecond());
}

double Recording::getSum(const BlockTimerStatHandle::SelfTimeFacet& facet)
{
    VX_TIMER_PARTS(facet.mHandle);
    return static_cast<double>(recorded.mSelfTimeCounter + active.mSelfTimeCounter) /
           static_cast<double>(BlockTimer::cyclesPerSecond());
}

uint32_t Recording::getSum(const BlockTimerStatHandle::CallCountFacet& facet)
{
    VX_TIMER_PARTS(facet.mHandle);
    return recorded.mCalls + active.mCalls;
}

#undef VX_TIMER_PARTS

// Periodic recording ----------------------------------------------------------------------------------------------

PeriodicRecording::PeriodicRecording(size_t numPeriods, PlayState state)
    : mRecordingPeriods(std::max<size_t>(numPeriods, 1)), mAutoResize(numPeriods == 0)
{
    changeState(state);
}

Recording& PeriodicRecording::getPrevRecording(size_t offset)
{
    const size_t count = mRecordingPeriods.size();
    const size_t back = std::min(offset, count - 1);
    return mRecordingPeriods[(mCurPeriod + count - back) % count];
}

double PeriodicRecording::getDuration() const
{
    double total = 0.0;
    for (const Recording& period : mRecordingPeriods)
    {
        total += period.getDuration();
    }
    return total;
}

void PeriodicRecording::nextPeriod()
{
    if (mAutoResize)
    {
        mRecordingPeriods.emplace_back();
    }
    const size_t count = mRecordingPeriods.size();
    Recording& old = getCurRecording();
    mCurPeriod = (mCurPeriod + 1) % count;
    old.continueIn(getCurRecording());
    mNumRecordedPeriods = std::min(count - 1, mNumRecordedPeriods + 1);
}

void PeriodicRecording::appendRecording(Recording& recording)
{
    getCurRecording().appendRecording(recording);
    nextPeriod();
}

void PeriodicRecording::appendPeriodicRecording(PeriodicRecording& other)
{
    if (other.mRecordingPeriods.empty())
    {
        return;
    }
    getCurRecording().update();
    other.getCurRecording().update();

    const size_t n = other.mRecordingPeriods.size();
    const size_t k = other.mNumRecordedPeriods + (other.isStarted() ? 0 : 1);
    const size_t oldest = (other.mCurPeriod + n - std::min(n - 1, k)) % n;

    getCurRecording().appendRecording(other.mRecordingPeriods[oldest]);

    if (mAutoResize)
    {
        for (size_t i = (oldest + 1) % n; i != other.mCurPeriod; i = (i + 1) % n)
        {
            mRecordingPeriods.push_back(other.mRecordingPeriods[i]);
        }
        if (k > 1)
        {
            mRecordingPeriods.push_back(other.mRecordingPeriods[other.mCurPeriod]);
        }
        mCurPeriod = mRecordingPeriods.size() - 1;
        mNumRecordedPeriods = mRecordingPeriods.size() - 1;
    }
    else
    {
        const size_t count = mRecordingPeriods.size();
        const size_t taken = std::min(k, count);
        if (taken > 1)
        {
            for (size_t j = 1; j < taken; ++j)
            {
                mRecordingPeriods[(mCurPeriod + j) % count] = other.mRecordingPeriods[(oldest + j) % n];
            }
        }
        mCurPeriod = (mCurPeriod + (taken > 0 ? taken - 1 : 0)) % count;
        mNumRecordedPeriods = std::min(count, taken + mNumRecordedPeriods) - 1;
    }
    nextPeriod();
    getCurRecording().changeState(getPlayState());
}

size_t PeriodicRecording::periodsToLookAt(size_t numPeriods) const
{
    return std::min(numPeriods, mNumRecordedPeriods + (isStarted() ? 0 : 1));
}

template <typename S, typename Pick>
double PeriodicRecording::foldPeriods(const S& stat, size_t numPeriods, double start, Pick pick)
{
    const size_t count = periodsToLookAt(numPeriods);
    double result = start;
    bool any = false;
    for (size_t i = 1; i <= count; ++i)
    {
        Recording& period = getPrevRecording(i);
        if (period.hasValue(stat))
        {
            result = pick(result, period);
            any = true;
        }
    }
    return any ? result : kNaN;
}

double PeriodicRecording::getPeriodMin(const StatType<EventAccumulator>& stat, size_t numPeriods)
{
    return foldPeriods(stat, numPeriods, std::numeric_limits<double>::max(),
                       [&](double acc, Recording& r) { return std::min(acc, r.getMin(stat)); });
}

double PeriodicRecording::getPeriodMax(const StatType<EventAccumulator>& stat, size_t numPeriods)
{
    return foldPeriods(stat, numPeriods, std::numeric_limits<double>::lowest(),
                       [&](double acc, Recording& r) { return std::max(acc, r.getMax(stat)); });
}

double PeriodicRecording::getPeriodMean(const StatType<EventAccumulator>& stat, size_t numPeriods)
{
    size_t periods = 0;
    const double sum = foldPeriods(stat, numPeriods, 0.0,
                                   [&](double acc, Recording& r)
                                   {
                                       ++periods;
                                       return acc + r.getMean(stat);
                                   });
    return periods ? sum / static_cast<double>(periods) : kNaN;
}

double PeriodicRecording::getPeriodMin(const StatType<SampleAccumulator>& stat, size_t numPeriods)
{
    return foldPeriods(stat, numPeriods, std::numeric_limits<double>::max(),
                       [&](double acc, Recording& r) { return std::min(acc, r.getMin(stat)); });
}

double PeriodicRecording::getPeriodMax(const StatType<SampleAccumulator>& stat, size_t numPeriods)
{
    return foldPeriods(stat, numPeriods, std::numeric_limits<double>::lowest(),
                       [&](double acc, Recording& r) { return std::max(acc, r.getMax(stat)); });
}

double PeriodicRecording::getPeriodMean(const StatType<SampleAccumulator>& stat, size_t numPeriods)
{
    size_t periods = 0;
    const double sum = foldPeriods(stat, numPeriods, 0.0,
                                   [&](double acc, Recording& r)
                                   {
                                       ++periods;
                                       return acc + r.getMean(stat);
                                   });
    return periods ? sum / static_cast<double>(periods) : kNaN;
}

double PeriodicRecording::getPeriodMedian(const StatType<SampleAccumulator>& stat, size_t numPeriods)
{
    const size_t count = periodsToLookAt(numPeriods);
    std::vector<double> means;
    for (size_t i = 1; i <= count; ++i)
    {
        Recording& period = getPrevRecording(i);
        if (period.hasValue(stat) && period.getDuration() > 0.0)
        {
            means.push_back(period.getMean(stat));
        }
    }
    if (means.empty())
    {
        return 0.0;
    }
    std::sort(means.begin(), means.end());
    const size_t middle = means.size() / 2;
    return means.size() % 2 ? means[middle] : (means[middle - 1] + means[middle]) / 2.0;
}

void PeriodicRecording::onStart()
{
    getCurRecording().start();
}

void PeriodicRecording::onStop()
{
    getCurRecording().pause();
}

void PeriodicRecording::onReset()
{
    getCurRecording().stop();
    if (mAutoResize)
    {
        mRecordingPeriods.clear();
        mRecordingPeriods.emplace_back();
    }
    else
    {
        for (Recording& period : mRecordingPeriods)
        {
            period.onReset();
        }
    }
    mCurPeriod = 0;
    mNumRecordedPeriods = 0;
    getCurRecording().changeState(getPlayState());
}

void PeriodicRecording::onContinueIn(VXStopWatchControlsMixinCommon& other)
{
    getCurRecording().continueIn(static_cast<PeriodicRecording&>(other).getCurRecording());
}

// Extendable periodic recording -------------------------------------------------------------------------------

ExtendablePeriodicRecording::ExtendablePeriodicRecording() : mAcceptedRecording(0), mPotentialRecording(0) {}

void ExtendablePeriodicRecording::acceptPotential()
{
    mAcceptedRecording.appendPeriodicRecording(mPotentialRecording);
    mPotentialRecording.reset();
}

void ExtendablePeriodicRecording::onStart()
{
    mPotentialRecording.start();
}

void ExtendablePeriodicRecording::onStop()
{
    mPotentialRecording.pause();
}

void ExtendablePeriodicRecording::onReset()
{
    mAcceptedRecording.reset();
    mPotentialRecording.reset();
}

void ExtendablePeriodicRecording::onContinueIn(VXStopWatchControlsMixinCommon& other)
{
    mPotentialRecording.continueIn(static_cast<ExtendablePeriodicRecording&>(other).mPotentialRecording);
}

PeriodicRecording& get_frame_recording()
{
    thread_local std::unique_ptr<PeriodicRecording> tFrameRecording;
    if (!tFrameRecording)
    {
        tFrameRecording = std::make_unique<PeriodicRecording>(200, VXStopWatchControlsMixinCommon::STATE_STARTED);
    }
    return *tFrameRecording;
}

} // namespace VXTrace
