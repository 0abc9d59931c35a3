// Statistic accumulators, the per-kind buffers that hold one per statistic, and the per-thread destinations.
#pragma once

#include "vxrefcount.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace VXTrace
{
class BlockTimer;
class BlockTimerStatHandle;
class ThreadRecorder;

// How absorbed data relates in time to the data that absorbs it.
enum class AppendMode
{
    Sequential = 0, // a later span of the same thread
    Parallel = 1    // the same span, from another thread
};

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct CountAccumulator
{
    double mSum = 0.0;
    uint32_t mNumSamples = 0;

    void addSamples(const CountAccumulator& other, AppendMode mode);
    void reset(const CountAccumulator* other);
    void sync(double) {}
};

struct EventAccumulator
{
    double mSum = 0.0;
    double mLastValue = kNaN;
    double mMean = kNaN;
    double mSumOfSquares = 0.0;
    double mMin = kNaN;
    double mMax = kNaN;
    uint32_t mNumSamples = 0;

    void record(double value);
    void addSamples(const EventAccumulator& other, AppendMode mode);
    void reset(const EventAccumulator* other);
    void sync(double) {}
    // The sum of squared deviations both would hold together; neither changes.
    double combinedSumOfSquares(const EventAccumulator& other) const;
};

struct SampleAccumulator
{
    double mSum = 0.0;
    double mLastValue = kNaN;
    double mMean = kNaN;
    double mSumOfSquares = 0.0;
    double mLastSampleTimeStamp = 0.0;
    double mTotalSamplingTime = 0.0;
    double mMin = kNaN;
    double mMax = kNaN;
    uint32_t mNumSamples = 0;
    bool mHasValue = false;

    // A new level at time `now` (process clock, seconds); the previous level is weighted by how long it held.
    void sample(double value, double now);
    void addSamples(const SampleAccumulator& other, AppendMode mode);
    void reset(const SampleAccumulator* other);
    // Weights the level now holding up to `now` without a new value.
    void sync(double now);
};

struct TimeBlockAccumulator
{
    uint64_t mTotalTimeCounter = 0;
    uint64_t mSelfTimeCounter = 0;
    uint32_t mCalls = 0;
    const BlockTimerStatHandle* mParent = nullptr;
    const BlockTimerStatHandle* mLastCaller = nullptr;
    uint16_t mActiveCount = 0;
    bool mMoveUpTree = false;

    void addSamples(const TimeBlockAccumulator& other, AppendMode mode);
    void reset(const TimeBlockAccumulator* other);
    void sync(double) {}
};

// One thread's running-timer record: the innermost running block timer, its handle and the time of the
// timers that ran nested in it since it started.
struct TimerStackRecord
{
    BlockTimer* mActiveTimer = nullptr;
    const BlockTimerStatHandle* mTimeBlock = nullptr;
    uint64_t mChildTime = 0;
};
using RunningTimerRecord = TimerStackRecord;

namespace detail
{
// Everything the recording paths look up per thread, in one block so a hot path pays one TLS access.
struct ThreadCurrent
{
    CountAccumulator* mCounts = nullptr;
    size_t mCountsSize = 0;
    SampleAccumulator* mSamples = nullptr;
    size_t mSamplesSize = 0;
    EventAccumulator* mEvents = nullptr;
    size_t mEventsSize = 0;
    TimeBlockAccumulator* mTimeBlocks = nullptr;
    size_t mTimeBlocksSize = 0;
    TimerStackRecord* mStackRecord = nullptr;
    ThreadRecorder* mRecorder = nullptr;
};
extern constinit thread_local ThreadCurrent tCurrent;

template <typename T>
struct CurrentSlot;
template <>
struct CurrentSlot<CountAccumulator>
{
    static CountAccumulator*& data() { return tCurrent.mCounts; }
    static size_t& size() { return tCurrent.mCountsSize; }
};
template <>
struct CurrentSlot<SampleAccumulator>
{
    static SampleAccumulator*& data() { return tCurrent.mSamples; }
    static size_t& size() { return tCurrent.mSamplesSize; }
};
template <>
struct CurrentSlot<EventAccumulator>
{
    static EventAccumulator*& data() { return tCurrent.mEvents; }
    static size_t& size() { return tCurrent.mEventsSize; }
};
template <>
struct CurrentSlot<TimeBlockAccumulator>
{
    static TimeBlockAccumulator*& data() { return tCurrent.mTimeBlocks; }
    static size_t& size() { return tCurrent.mTimeBlocksSize; }
};

// The calling thread's accumulator of a slot, or null when the thread has no destination for it (no
// recording active, or a statistic registered after the destination was made).
template <typename T>
inline T* current_slot(size_t index)
{
    T* data = CurrentSlot<T>::data();
    return (data && index < CurrentSlot<T>::size()) ? data + index : nullptr;
}
} // namespace detail

// One accumulator per registered statistic of kind T, indexed by slot. Belongs to one thread at a time.
template <typename T>
class AccumulatorBuffer : public VXRefCount
{
public:
    AccumulatorBuffer() = default;
    // Copies the other's slots and grows to the kind's slot count.
    AccumulatorBuffer(const AccumulatorBuffer& other);
    AccumulatorBuffer& operator=(const AccumulatorBuffer&) = delete;
    // A buffer that is the destroying thread's destination of its kind stops being it.
    ~AccumulatorBuffer() override;

    size_t size() const { return mSize; }
    T* data() { return mStorage; }
    const T* data() const { return mStorage; }
    T& operator[](size_t index) { return mStorage[index]; }
    const T& operator[](size_t index) const { return mStorage[index]; }

    // Grows to at least `count` slots; existing slots keep their values, new ones are fresh.
    void reserve(size_t count);
    // Slot by slot over the slots both hold.
    void addSamples(const AccumulatorBuffer& other, AppendMode mode);
    // Every slot to its starting state, carrying continuing values over from `other` when given.
    void reset(const AccumulatorBuffer* other);
    void sync(double now);

    void makeCurrent();
    bool isCurrent() const { return mStorage != nullptr && detail::CurrentSlot<T>::data() == mStorage; }
    static void clearCurrent();

    // How many slots of this kind are registered.
    static size_t getNumIndices();
    // Takes the next slot index, growing the default buffer when it is full (32, 48, 72, ...).
    static size_t getNextStorageSlot();
    // Size of the process-wide default buffer (the starting value of every slot).
    static size_t getDefaultBufferSize();
    // A private copy of the default buffer's first `count` slots (fresh slots beyond it).
    static void copyDefaultInto(AccumulatorBuffer& target);

private:
    void resizeStorage(size_t count);

    T* mStorage = nullptr;
    size_t mSize = 0;
};

extern template class AccumulatorBuffer<CountAccumulator>;
extern template class AccumulatorBuffer<SampleAccumulator>;
extern template class AccumulatorBuffer<EventAccumulator>;
extern template class AccumulatorBuffer<TimeBlockAccumulator>;

// One buffer of each kind: the data one recording (or one activation) holds.
class AccumulatorBufferGroup : public VXRefCount
{
public:
    // Every slot holds the default buffers' values.
    AccumulatorBufferGroup();
    AccumulatorBufferGroup(const AccumulatorBufferGroup& other);
    AccumulatorBufferGroup& operator=(const AccumulatorBufferGroup&) = delete;
    ~AccumulatorBufferGroup() override;

    // `other` covers a later span of the same thread.
    void appendSpan(const AccumulatorBufferGroup& other);
    // `other` covers the same span on another thread: counts and events only.
    void mergeSpan(const AccumulatorBufferGroup& other);
    // Empties every accumulator for a new span; continuing values come from `other` when given.
    void clearSpan(const AccumulatorBufferGroup* other);
    void passOnTo(AccumulatorBufferGroup& other) const { other.clearSpan(this); }
    // Weights the sample levels up to now, when this group is the calling thread's destination.
    void bringSamplesUpToDate();

    void makeThreadCurrent();
    bool isThreadCurrent() const;
    static void clearThreadCurrent();

    // The same operations under the other names callers use.
    void append(const AccumulatorBufferGroup& other) { appendSpan(other); }
    void merge(const AccumulatorBufferGroup& other) { mergeSpan(other); }
    void reset(const AccumulatorBufferGroup* other = nullptr) { clearSpan(other); }
    void carryOverTo(AccumulatorBufferGroup& other) const { passOnTo(other); }
    void syncSamples() { bringSamplesUpToDate(); }
    void attachToThread() { makeThreadCurrent(); }
    static void detachFromThread() { clearThreadCurrent(); }
    bool isAttachedToThread() const { return isThreadCurrent(); }

    AccumulatorBuffer<CountAccumulator> mCounts;
    AccumulatorBuffer<SampleAccumulator> mSamples;
    AccumulatorBuffer<EventAccumulator> mEvents;
    AccumulatorBuffer<TimeBlockAccumulator> mStackTimers;
};

} // namespace VXTrace
