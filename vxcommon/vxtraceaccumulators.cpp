// Statistic accumulators: how values enter them, how spans combine, and the per-kind buffers and groups.
#include "vxtraceaccumulators.h"

#include "vxtimer.h"
#include "vxtracethreadrecorder.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace VXTrace
{
namespace detail
{
constinit thread_local ThreadCurrent tCurrent;
} // namespace detail

namespace
{
constexpr std::align_val_t kStorageAlignment{32};
constexpr size_t kInitialDefaultSlots = 32;

// Widens towards `candidate` unless either value is NaN.
inline void widen_min(double& value, double candidate)
{
    if (value > candidate)
    {
        value = candidate;
    }
}
inline void widen_max(double& value, double candidate)
{
    if (candidate > value)
    {
        value = candidate;
    }
}

// Sum of squared deviations of two populations together (the parallel form of the running variance).
inline double pooled_sum_of_squares(double weight1, double mean1, double sumsq1, double weight2, double mean2,
                                    double sumsq2)
{
    const double total = weight1 + weight2;
    const double delta = mean2 - mean1;
    return sumsq1 + sumsq2 + delta * delta * weight1 * weight2 / total;
}

// The slot counter and default buffer of one kind. Registration may happen from any thread (a statistic
// can be a function-local static), so both are behind a lock; recording never touches them.
template <typename T>
struct KindRegistry
{
    std::mutex mMutex;
    size_t mNumIndices = 0;
    AccumulatorBuffer<T>* mDefault = nullptr;

    static KindRegistry& instance()
    {
        // Never destroyed: statistics are static objects whose destructors may run after this one's would.
        static KindRegistry* sRegistry = new KindRegistry;
        return *sRegistry;
    }

    AccumulatorBuffer<T>& defaultBuffer()
    {
        if (!mDefault)
        {
            mDefault = new AccumulatorBuffer<T>;
            mDefault->ref();
            mDefault->reserve(kInitialDefaultSlots);
        }
        return *mDefault;
    }
};
} // namespace

// Counts -------------------------------------------------------------------------------------------------------

void CountAccumulator::addSamples(const CountAccumulator& other, AppendMode)
{
    mSum += other.mSum;
    mNumSamples += other.mNumSamples;
}

void CountAccumulator::reset(const CountAccumulator*)
{
    mSum = 0.0;
    mNumSamples = 0;
}

// Events -------------------------------------------------------------------------------------------------------

void EventAccumulator::record(double value)
{
    if (mNumSamples == 0)
    {
        mNumSamples = 1;
        mSum = value;
        mMean = value;
        mLastValue = value;
        mMin = value;
        mMax = value;
        return;
    }
    const double n = static_cast<double>(mNumSamples);
    const double oldMean = mMean;
    mSum += value;
    mMean = oldMean + (value - oldMean) / (n + 1.0);
    mSumOfSquares += (value - mMean) * (value - oldMean);
    if (value < mMin)
    {
        mMin = value;
    }
    else if (value > mMax)
    {
        mMax = value;
    }
    ++mNumSamples;
    mLastValue = value;
}

double EventAccumulator::combinedSumOfSquares(const EventAccumulator& other) const
{
    if (mNumSamples == 0 || other.mNumSamples == 0)
    {
        return mSumOfSquares + (mNumSamples == 0 ? other.mSumOfSquares : 0.0);
    }
    return pooled_sum_of_squares(mNumSamples, mMean, mSumOfSquares, other.mNumSamples, other.mMean,
                                 other.mSumOfSquares);
}

void EventAccumulator::addSamples(const EventAccumulator& other, AppendMode mode)
{
    if (other.mNumSamples == 0)
    {
        return;
    }
    if (mNumSamples == 0)
    {
        *this = other;
        return;
    }
    const double n1 = mNumSamples;
    const double n2 = other.mNumSamples;
    mSumOfSquares = pooled_sum_of_squares(n1, mMean, mSumOfSquares, n2, other.mMean, other.mSumOfSquares);
    mSum += other.mSum;
    widen_min(mMin, other.mMin);
    widen_max(mMax, other.mMax);
    const double weight = n1 / (n1 + n2);
    mMean = (1.0 - weight) * other.mMean + weight * mMean;
    mNumSamples += other.mNumSamples;
    if (mode == AppendMode::Sequential)
    {
        mLastValue = other.mLastValue;
    }
}

void EventAccumulator::reset(const EventAccumulator* other)
{
    mNumSamples = 0;
    mSum = 0.0;
    mMin = kNaN;
    mMax = kNaN;
    mMean = kNaN;
    mSumOfSquares = 0.0;
    mLastValue = other ? other->mLastValue : kNaN;
}

// Samples ------------------------------------------------------------------------------------------------------

void SampleAccumulator::sample(double value, double now)
{
    if (mHasValue)
    {
        sync(now);
        if (value < mMin)
        {
            mMin = value;
        }
        else if (value > mMax)
        {
            mMax = value;
        }
    }
    else
    {
        mMean = value;
        mHasValue = true;
        mMin = value;
        mMax = value;
        mLastSampleTimeStamp = now;
    }
    ++mNumSamples;
    mLastValue = value;
}

void SampleAccumulator::sync(double now)
{
    if (!mHasValue || now == mLastSampleTimeStamp)
    {
        return;
    }
    const double dt = now - mLastSampleTimeStamp;
    const double oldMean = mMean;
    mSum += dt * mLastValue;
    mTotalSamplingTime += dt;
    mMean = oldMean + dt / mTotalSamplingTime * (mLastValue - oldMean);
    mSumOfSquares += (mLastValue - mMean) * (mLastValue - oldMean) * dt;
    mLastSampleTimeStamp = now;
}

void SampleAccumulator::addSamples(const SampleAccumulator& other, AppendMode mode)
{
    if (mode == AppendMode::Parallel)
    {
        return;
    }
    if (!mHasValue)
    {
        *this = other;
        return;
    }
    if (!other.mHasValue)
    {
        return;
    }
    mSum += other.mSum;
    widen_min(mMin, other.mMin);
    widen_max(mMax, other.mMax);
    // The later span's weights continue this one's, so the time-weighted figures combine like two
    // populations weighted by their sampling times.
    const double t1 = mTotalSamplingTime;
    const double t2 = other.mTotalSamplingTime;
    if (t1 > 0.0 && t2 > 0.0)
    {
        mSumOfSquares = pooled_sum_of_squares(t1, mMean, mSumOfSquares, t2, other.mMean, other.mSumOfSquares);
        mMean = (mMean * t1 + other.mMean * t2) / (t1 + t2);
    }
    else if (t2 > 0.0)
    {
        mSumOfSquares = other.mSumOfSquares;
        mMean = other.mMean;
    }
    mTotalSamplingTime = t1 + t2;
    mNumSamples += other.mNumSamples;
    mLastValue = other.mLastValue;
    mLastSampleTimeStamp = other.mLastSampleTimeStamp;
}

void SampleAccumulator::reset(const SampleAccumulator* other)
{
    mLastValue = other ? other->mLastValue : kNaN;
    mHasValue = other ? other->mHasValue : false;
    mMean = mLastValue;
    mMin = mLastValue;
    mMax = mLastValue;
    mNumSamples = 0;
    mSum = 0.0;
    mSumOfSquares = 0.0;
    mLastSampleTimeStamp = total_time_seconds();
    mTotalSamplingTime = 0.0;
}

// Block timers -------------------------------------------------------------------------------------------------

void TimeBlockAccumulator::addSamples(const TimeBlockAccumulator& other, AppendMode)
{
    mTotalTimeCounter += other.mTotalTimeCounter;
    mSelfTimeCounter += other.mSelfTimeCounter;
    mCalls += other.mCalls;
    mParent = other.mParent;
    mLastCaller = other.mLastCaller;
    mActiveCount = other.mActiveCount;
    mMoveUpTree = other.mMoveUpTree;
}

void TimeBlockAccumulator::reset(const TimeBlockAccumulator* other)
{
    mTotalTimeCounter = 0;
    mSelfTimeCounter = 0;
    mCalls = 0;
    if (other)
    {
        mParent = other->mParent;
        mLastCaller = other->mLastCaller;
        mActiveCount = other->mActiveCount;
        mMoveUpTree = other->mMoveUpTree;
    }
}

// Buffers ------------------------------------------------------------------------------------------------------

template <typename T>
AccumulatorBuffer<T>::AccumulatorBuffer(const AccumulatorBuffer& other) : VXRefCount()
{
    resizeStorage(std::max(other.mSize, getNumIndices()));
    std::copy(other.mStorage, other.mStorage + other.mSize, mStorage);
}

template <typename T>
AccumulatorBuffer<T>::~AccumulatorBuffer()
{
    if (isCurrent())
    {
        clearCurrent();
    }
    std::destroy_n(mStorage, mSize);
    ::operator delete[](mStorage, kStorageAlignment);
}

template <typename T>
void AccumulatorBuffer<T>::resizeStorage(size_t count)
{
    if (count <= mSize)
    {
        return;
    }
    T* storage = static_cast<T*>(::operator new[](count * sizeof(T), kStorageAlignment));
    std::uninitialized_copy(mStorage, mStorage + mSize, storage);
    std::uninitialized_default_construct(storage + mSize, storage + count);
    const bool wasCurrent = isCurrent();
    std::destroy_n(mStorage, mSize);
    ::operator delete[](mStorage, kStorageAlignment);
    mStorage = storage;
    mSize = count;
    if (wasCurrent)
    {
        makeCurrent();
    }
}

template <typename T>
void AccumulatorBuffer<T>::reserve(size_t count)
{
    resizeStorage(count);
}

template <typename T>
void AccumulatorBuffer<T>::addSamples(const AccumulatorBuffer& other, AppendMode mode)
{
    const size_t count = std::min(mSize, other.mSize);
    for (size_t i = 0; i < count; ++i)
    {
        mStorage[i].addSamples(other.mStorage[i], mode);
    }
}

template <typename T>
void AccumulatorBuffer<T>::reset(const AccumulatorBuffer* other)
{
    const size_t fromOther = other ? std::min(mSize, other->mSize) : 0;
    for (size_t i = 0; i < mSize; ++i)
    {
        mStorage[i].reset(i < fromOther ? &other->mStorage[i] : nullptr);
    }
}

template <typename T>
void AccumulatorBuffer<T>::sync(double now)
{
    for (size_t i = 0; i < mSize; ++i)
    {
        mStorage[i].sync(now);
    }
}

template <typename T>
void AccumulatorBuffer<T>::makeCurrent()
{
    detail::CurrentSlot<T>::data() = mStorage;
    detail::CurrentSlot<T>::size() = mSize;
}

template <typename T>
void AccumulatorBuffer<T>::clearCurrent()
{
    detail::CurrentSlot<T>::data() = nullptr;
    detail::CurrentSlot<T>::size() = 0;
}

template <typename T>
size_t AccumulatorBuffer<T>::getNumIndices()
{
    KindRegistry<T>& registry = KindRegistry<T>::instance();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    return registry.mNumIndices;
}

template <typename T>
size_t AccumulatorBuffer<T>::getNextStorageSlot()
{
    KindRegistry<T>& registry = KindRegistry<T>::instance();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    AccumulatorBuffer<T>& defaults = registry.defaultBuffer();
    const size_t index = registry.mNumIndices++;
    if (index >= defaults.size())
    {
        defaults.reserve(defaults.size() + defaults.size() / 2);
    }
    return index;
}

template <typename T>
size_t AccumulatorBuffer<T>::getDefaultBufferSize()
{
    KindRegistry<T>& registry = KindRegistry<T>::instance();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    return registry.defaultBuffer().size();
}

template <typename T>
void AccumulatorBuffer<T>::copyDefaultInto(AccumulatorBuffer& target)
{
    KindRegistry<T>& registry = KindRegistry<T>::instance();
    std::lock_guard<std::mutex> lock(registry.mMutex);
    const AccumulatorBuffer<T>& defaults = registry.defaultBuffer();
    // At least one slot, so a group of a kind without statistics still has storage to be told apart by.
    target.resizeStorage(std::max<size_t>(registry.mNumIndices, 1));
    std::copy(defaults.mStorage, defaults.mStorage + std::min(defaults.mSize, target.mSize), target.mStorage);
}

template class AccumulatorBuffer<CountAccumulator>;
template class AccumulatorBuffer<SampleAccumulator>;
template class AccumulatorBuffer<EventAccumulator>;
template class AccumulatorBuffer<TimeBlockAccumulator>;

// Groups -------------------------------------------------------------------------------------------------------

AccumulatorBufferGroup::AccumulatorBufferGroup()
{
    AccumulatorBuffer<CountAccumulator>::copyDefaultInto(mCounts);
    AccumulatorBuffer<SampleAccumulator>::copyDefaultInto(mSamples);
    AccumulatorBuffer<EventAccumulator>::copyDefaultInto(mEvents);
    AccumulatorBuffer<TimeBlockAccumulator>::copyDefaultInto(mStackTimers);
}

AccumulatorBufferGroup::AccumulatorBufferGroup(const AccumulatorBufferGroup& other)
    : VXRefCount(), mCounts(other.mCounts), mSamples(other.mSamples), mEvents(other.mEvents),
      mStackTimers(other.mStackTimers)
{
}

AccumulatorBufferGroup::~AccumulatorBufferGroup() = default;

void AccumulatorBufferGroup::appendSpan(const AccumulatorBufferGroup& other)
{
    mCounts.addSamples(other.mCounts, AppendMode::Sequential);
    mSamples.addSamples(other.mSamples, AppendMode::Sequential);
    mEvents.addSamples(other.mEvents, AppendMode::Sequential);
    mStackTimers.addSamples(other.mStackTimers, AppendMode::Sequential);
}

void AccumulatorBufferGroup::mergeSpan(const AccumulatorBufferGroup& other)
{
    mCounts.addSamples(other.mCounts, AppendMode::Parallel);
    mEvents.addSamples(other.mEvents, AppendMode::Parallel);
}

void AccumulatorBufferGroup::clearSpan(const AccumulatorBufferGroup* other)
{
    mCounts.reset(other ? &other->mCounts : nullptr);
    mSamples.reset(other ? &other->mSamples : nullptr);
    mEvents.reset(other ? &other->mEvents : nullptr);
    mStackTimers.reset(other ? &other->mStackTimers : nullptr);
}

void AccumulatorBufferGroup::bringSamplesUpToDate()
{
    if (mSamples.isCurrent())
    {
        mSamples.sync(total_time_seconds());
    }
}

void AccumulatorBufferGroup::makeThreadCurrent()
{
    mCounts.makeCurrent();
    mSamples.makeCurrent();
    mEvents.makeCurrent();
    mStackTimers.makeCurrent();

    // A thread without a recorder has no tree to take the parents from; the slots keep theirs.
    ThreadRecorder* recorder = detail::tCurrent.mRecorder;
    if (!recorder)
    {
        return;
    }
    const size_t count = std::min(recorder->getNumTreeNodes(), mStackTimers.size());
    for (size_t i = 0; i < count; ++i)
    {
        mStackTimers[i].mParent = recorder->treeNodeAt(i)->mParent;
    }
}

bool AccumulatorBufferGroup::isThreadCurrent() const
{
    return mCounts.isCurrent();
}

void AccumulatorBufferGroup::clearThreadCurrent()
{
    AccumulatorBuffer<CountAccumulator>::clearCurrent();
    AccumulatorBuffer<SampleAccumulator>::clearCurrent();
    AccumulatorBuffer<EventAccumulator>::clearCurrent();
    AccumulatorBuffer<TimeBlockAccumulator>::clearCurrent();
}

} // namespace VXTrace
