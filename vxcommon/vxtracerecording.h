// Recordings: statistics collected over a span of time, rings of periods, and their stop-watch controls.
#pragma once

#include "vxfasttimer.h"
#include "vxpointer.h"
#include "vxtimer.h"

#include <cstddef>
#include <deque>
#include <vector>

// Start, stop, pause, resume and reset shared by every recording.
class VXStopWatchControlsMixinCommon
{
public:
    enum PlayState
    {
        STATE_STOPPED = 0,
        STATE_PAUSED = 1,
        STATE_STARTED = 2
    };

    virtual ~VXStopWatchControlsMixinCommon() = default;

    void start();
    void stop();
    void pause();
    void resume();
    void restart();
    void reset();
    void changeState(PlayState state);

    bool isStarted() const { return mPlayState == STATE_STARTED; }
    bool isPaused() const { return mPlayState == STATE_PAUSED; }
    bool isStopped() const { return mPlayState == STATE_STOPPED; }
    PlayState getPlayState() const { return mPlayState; }

    // This one stops and `other` carries on in its place, seeded with this one's last values.
    virtual void continueIn(VXStopWatchControlsMixinCommon& other);
    virtual void continueFrom(VXStopWatchControlsMixinCommon& other) { other.onContinueIn(*this); }

protected:
    VXStopWatchControlsMixinCommon() = default;
    VXStopWatchControlsMixinCommon(const VXStopWatchControlsMixinCommon&) = default;
    VXStopWatchControlsMixinCommon& operator=(const VXStopWatchControlsMixinCommon&) = default;

    virtual void onStart() = 0;
    virtual void onStop() = 0;
    virtual void onReset() = 0;
    virtual void onContinueIn(VXStopWatchControlsMixinCommon& other) = 0;

    void setPlayState(PlayState state) { mPlayState = state; }

private:
    PlayState mPlayState = STATE_STOPPED;
};

namespace VXTrace
{

class Recording : public VXStopWatchControlsMixinCommon
{
public:
    explicit Recording(PlayState state = STATE_STOPPED);
    Recording(const Recording& other);
    Recording& operator=(const Recording& other);
    // A started recording leaves the calling thread's activations.
    ~Recording() override;

    // Folds what the thread collected so far into this recording's buffers.
    void update();

    // Counts.
    double getSum(const StatType<CountAccumulator>& stat);
    double getPerSec(const StatType<CountAccumulator>& stat);
    size_t getSampleCount(const StatType<CountAccumulator>& stat);
    bool hasValue(const StatType<CountAccumulator>&) { return true; }

    // Events.
    double getSum(const StatType<EventAccumulator>& stat);
    double getMin(const StatType<EventAccumulator>& stat);
    double getMax(const StatType<EventAccumulator>& stat);
    double getMean(const StatType<EventAccumulator>& stat);
    double getStandardDeviation(const StatType<EventAccumulator>& stat);
    double getLastValue(const StatType<EventAccumulator>& stat);
    size_t getSampleCount(const StatType<EventAccumulator>& stat);
    bool hasValue(const StatType<EventAccumulator>& stat);

    // Samples.
    double getMin(const StatType<SampleAccumulator>& stat);
    double getMax(const StatType<SampleAccumulator>& stat);
    double getMean(const StatType<SampleAccumulator>& stat);
    double getLastValue(const StatType<SampleAccumulator>& stat);
    size_t getSampleCount(const StatType<SampleAccumulator>& stat);
    bool hasValue(const StatType<SampleAccumulator>& stat);

    // Block timers, in seconds and calls.
    double getSum(const StatType<TimeBlockAccumulator>& stat);
    double getSum(const BlockTimerStatHandle::SelfTimeFacet& facet);
    uint32_t getSum(const BlockTimerStatHandle::CallCountFacet& facet);
    bool hasValue(const StatType<TimeBlockAccumulator>&) { return true; }

    // The short names.
    template <typename S>
    auto sum(const S& stat)
    {
        return getSum(stat);
    }
    template <typename S>
    double perSecond(const S& stat)
    {
        return getPerSec(stat);
    }
    template <typename S>
    double min(const S& stat)
    {
        return getMin(stat);
    }
    template <typename S>
    double max(const S& stat)
    {
        return getMax(stat);
    }
    template <typename S>
    double mean(const S& stat)
    {
        return getMean(stat);
    }
    template <typename S>
    double standardDeviation(const S& stat)
    {
        return getStandardDeviation(stat);
    }
    template <typename S>
    double lastValue(const S& stat)
    {
        return getLastValue(stat);
    }
    template <typename S>
    size_t sampleCount(const S& stat)
    {
        return getSampleCount(stat);
    }

    double getDuration() const { return mElapsedSeconds; }
    void appendRecording(Recording& other);

protected:
    void onStart() override;
    void onStop() override;
    void onReset() override;
    void onContinueIn(VXStopWatchControlsMixinCommon& other) override;

private:
    friend class PeriodicRecording;

    void ensureUnshared();
    // The thread recorder's partial group for this recording on the calling thread, or null.
    const AccumulatorBufferGroup* liveBuffers() const;

    VXTimer mSamplingTimer;
    double mElapsedSeconds = 0.0;
    VXPointer<AccumulatorBufferGroup> mBuffers;
    AccumulatorBufferGroup* mActiveBuffers = nullptr;
};

class PeriodicRecording : public VXStopWatchControlsMixinCommon
{
public:
    explicit PeriodicRecording(size_t numPeriods, PlayState state = STATE_STOPPED);

    Recording& getCurRecording() { return mRecordingPeriods[mCurPeriod]; }
    Recording& currentPeriod() { return getCurRecording(); }
    Recording& getLastRecording() { return getPrevRecording(1); }
    Recording& lastPeriod() { return getLastRecording(); }
    Recording& getPrevRecording(size_t offset);
    Recording& periodBefore(size_t offset) { return getPrevRecording(offset); }

    size_t getNumRecordedPeriods() const { return mNumRecordedPeriods; }
    size_t getNumPeriods() const { return mRecordingPeriods.size(); }
    size_t getCurPeriodIndex() const { return mCurPeriod; }
    double getDuration() const;
    double totalDuration() const { return getDuration(); }

    void nextPeriod();
    void advancePeriod() { nextPeriod(); }
    void appendRecording(Recording& recording);
    void appendToCurrent(Recording& recording) { appendRecording(recording); }
    void appendPeriodicRecording(PeriodicRecording& other);
    void appendPeriods(PeriodicRecording& other) { appendPeriodicRecording(other); }

    // Over the last `numPeriods` completed periods that hold data; NaN when none does.
    double getPeriodMin(const StatType<EventAccumulator>& stat, size_t numPeriods = SIZE_MAX);
    double getPeriodMax(const StatType<EventAccumulator>& stat, size_t numPeriods = SIZE_MAX);
    double getPeriodMean(const StatType<EventAccumulator>& stat, size_t numPeriods = SIZE_MAX);
    double getPeriodMin(const StatType<SampleAccumulator>& stat, size_t numPeriods = SIZE_MAX);
    double getPeriodMax(const StatType<SampleAccumulator>& stat, size_t numPeriods = SIZE_MAX);
    double getPeriodMean(const StatType<SampleAccumulator>& stat, size_t numPeriods = SIZE_MAX);
    // 0 when no period has data.
    double getPeriodMedian(const StatType<SampleAccumulator>& stat, size_t numPeriods = SIZE_MAX);

    template <typename S>
    double periodMin(const S& stat, size_t numPeriods = SIZE_MAX)
    {
        return getPeriodMin(stat, numPeriods);
    }
    template <typename S>
    double periodMax(const S& stat, size_t numPeriods = SIZE_MAX)
    {
        return getPeriodMax(stat, numPeriods);
    }
    template <typename S>
    double periodMean(const S& stat, size_t numPeriods = SIZE_MAX)
    {
        return getPeriodMean(stat, numPeriods);
    }
    template <typename S>
    double periodMedian(const S& stat, size_t numPeriods = SIZE_MAX)
    {
        return getPeriodMedian(stat, numPeriods);
    }

protected:
    void onStart() override;
    void onStop() override;
    void onReset() override;
    void onContinueIn(VXStopWatchControlsMixinCommon& other) override;

private:
    size_t periodsToLookAt(size_t numPeriods) const;
    template <typename S, typename Pick>
    double foldPeriods(const S& stat, size_t numPeriods, double start, Pick pick);

    // A deque: growing the ring must not move the periods, whose activations the thread recorder holds.
    std::deque<Recording> mRecordingPeriods;
    const bool mAutoResize;
    size_t mCurPeriod = 0;
    size_t mNumRecordedPeriods = 0;
};

// Periods kept provisionally (potential) until they are accepted.
class ExtendablePeriodicRecording : public VXStopWatchControlsMixinCommon
{
public:
    ExtendablePeriodicRecording();

    void extend() { mPotentialRecording.nextPeriod(); }
    void acceptPotential();
    PeriodicRecording& getAcceptedRecording() { return mAcceptedRecording; }
    PeriodicRecording& getPotentialRecording() { return mPotentialRecording; }

protected:
    void onStart() override;
    void onStop() override;
    void onReset() override;
    void onContinueIn(VXStopWatchControlsMixinCommon& other) override;

private:
    PeriodicRecording mAcceptedRecording;
    PeriodicRecording mPotentialRecording;
};

// The calling thread's frame recording: 200 periods, started on first use, gone with the thread.
PeriodicRecording& get_frame_recording();
inline PeriodicRecording& getFrameRecording()
{
    return get_frame_recording();
}

} // namespace VXTrace
