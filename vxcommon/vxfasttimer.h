// Block timers: scoped objects that charge the processor cycles of a block to a named statistic.
#pragma once

#include "vxtrace.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class VXMutex;
class VXSD;

namespace VXTrace
{

// A named block-timer statistic, usually a static object next to the code it times.
class BlockTimerStatHandle : public StatType<TimeBlockAccumulator>
{
public:
    BlockTimerStatHandle(const char* name, const char* description = nullptr);

    // This handle's node and children in the calling thread's recorder; null / empty without one.
    TimeBlockTreeNode* treeNode() const;
    std::vector<const BlockTimerStatHandle*>& children() const;
    std::vector<const BlockTimerStatHandle*>::iterator childrenBegin() const { return children().begin(); }
    std::vector<const BlockTimerStatHandle*>::iterator childrenEnd() const { return children().end(); }

    // The other figures of the same statistic, for the recordings' queries.
    struct SelfTimeFacet
    {
        const BlockTimerStatHandle& mHandle;
    };
    struct CallCountFacet
    {
        const BlockTimerStatHandle& mHandle;
    };
    SelfTimeFacet selfTime() const { return {*this}; }
    CallCountFacet callCount() const { return {*this}; }
};

// The cycle counter every block timer reads.
inline uint64_t get_cpu_clock_count64()
{
    return __builtin_ia32_rdtsc();
}

class BlockTimer
{
public:
    explicit BlockTimer(const BlockTimerStatHandle& timer)
    {
        TimerStackRecord* record = detail::tCurrent.mStackRecord;
        TimeBlockAccumulator* slots = detail::tCurrent.mTimeBlocks;
        const size_t index = timer.getIndex();
        // A thread without a recorder, or a handle newer than the thread's buffers, measures nothing.
        if (!record || !slots || index >= detail::tCurrent.mTimeBlocksSize) [[unlikely]]
        {
            mStartTime = 0;
            return;
        }
        TimeBlockAccumulator& accumulator = slots[index];
        ++accumulator.mActiveCount;
        const BlockTimerStatHandle* parent = accumulator.mParent;
        if (parent && !accumulator.mMoveUpTree)
        {
            const size_t parentIndex = parent->getIndex();
            accumulator.mMoveUpTree =
                parentIndex < detail::tCurrent.mTimeBlocksSize && slots[parentIndex].mActiveCount == 0;
        }
        mParentTimerData = *record;
        record->mActiveTimer = this;
        record->mTimeBlock = &timer;
        record->mChildTime = 0;
        // Last, so the bookkeeping above is not charged.
        mStartTime = get_cpu_clock_count64();
    }

    ~BlockTimer()
    {
        if (mStartTime == 0) [[unlikely]]
        {
            return;
        }
        const uint64_t elapsed = get_cpu_clock_count64() - mStartTime;
        TimerStackRecord* record = detail::tCurrent.mStackRecord;
        if (!record) [[unlikely]]
        {
            return;
        }
        const size_t index = record->mTimeBlock->getIndex();
        if (index < detail::tCurrent.mTimeBlocksSize) [[likely]]
        {
            TimeBlockAccumulator& accumulator = detail::tCurrent.mTimeBlocks[index];
            ++accumulator.mCalls;
            accumulator.mTotalTimeCounter += elapsed;
            accumulator.mSelfTimeCounter += elapsed - record->mChildTime;
            --accumulator.mActiveCount;
            accumulator.mLastCaller = mParentTimerData.mTimeBlock;
        }
        mParentTimerData.mChildTime += elapsed;
        *record = mParentTimerData;
    }

    BlockTimer(const BlockTimer&) = delete;
    BlockTimer& operator=(const BlockTimer&) = delete;

    static uint64_t cyclesPerSecond();
    static BlockTimerStatHandle& rootTimer();

    // Per-frame tree maintenance on the main thread.
    static void processFrameTimes();
    static void adoptRootChildren();
    static void incrementalUpdateTimerTree();
    // Charges the time so far of every running timer of the calling thread.
    static void flushRunningTimers();
    static void chargeRunningTimers() { flushRunningTimers(); }
    static void dumpCurTimes();

    // The performance log.
    static void logStats();
    static void queueLogRecord(const VXSD& record);
    static void writeQueuedLog(std::ostream& out);
    static void setLogQueueLock(VXMutex* lock);
    static void setPerformanceLogEnabled(bool enabled);
    static bool isPerformanceLogEnabled();
    static void setMetricLogEnabled(bool enabled);
    static bool isMetricLogEnabled();
    static void setLogName(const std::string& name);
    static std::string getLogName();

private:
    friend class ThreadRecorder;
    // Used when a recorder is torn down from another thread: the timer must not touch that thread's record.
    void disarm() { mStartTime = 0; }

    uint64_t mStartTime;
    TimerStackRecord mParentTimerData;
};

// Pre-order walk of the calling thread's timer tree from a handle; a default-constructed walk is the end.
class TimerTreePreOrder
{
public:
    TimerTreePreOrder() = default;
    explicit TimerTreePreOrder(const BlockTimerStatHandle& start);

    const BlockTimerStatHandle* operator*() const { return mCurrent; }
    TimerTreePreOrder& operator++();
    bool operator==(const TimerTreePreOrder& other) const { return mCurrent == other.mCurrent; }
    // The next step leaves out the current node's descendants.
    void skipSubtree() { mSkipChildren = true; }

private:
    const BlockTimerStatHandle* mCurrent = nullptr;
    std::vector<const BlockTimerStatHandle*> mPending;
    bool mSkipChildren = false;
};

// Post-order walk (every node after all its descendants); a default-constructed walk is the end.
class TimerTreePostOrder
{
public:
    TimerTreePostOrder() = default;
    explicit TimerTreePostOrder(const BlockTimerStatHandle& start);

    const BlockTimerStatHandle* operator*() const { return mCurrent; }
    TimerTreePostOrder& operator++();
    bool operator==(const TimerTreePostOrder& other) const { return mCurrent == other.mCurrent; }
    // The rest of the walk leaves out every node on the path from the start to the current node.
    void skipPendingAncestors();

private:
    struct Frame
    {
        const BlockTimerStatHandle* mHandle;
        std::vector<const BlockTimerStatHandle*> mChildren;
        size_t mNext;
        bool mSkip;
    };
    void push(const BlockTimerStatHandle* handle);
    void advance();

    const BlockTimerStatHandle* mCurrent = nullptr;
    std::vector<Frame> mStack;
};

} // namespace VXTrace
