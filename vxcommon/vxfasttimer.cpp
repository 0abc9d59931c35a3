// Block timers: cycle rate, per-frame tree maintenance, the dump to the log and the performance log.
#include "vxfasttimer.h"

#include "vxerror.h"
#include "vxmutex.h"
#include "vxsd.h"
#include "vxsdserialize.h"
#include "vxsys.h"
#include "vxtracerecording.h"
#include "vxtracethreadrecorder.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

namespace VXTrace
{
namespace
{
struct BuiltinTimers
{
    BlockTimerStatHandle mRoot{"root", ""};
    BlockTimerStatHandle mProcessTimes{"Process FastTimer Times", ""};
};

// Both handles exist before the first recorder builds its tree, whichever static object asks first.
BuiltinTimers& builtin_timers()
{
    static BuiltinTimers* sTimers = new BuiltinTimers;
    return *sTimers;
}

struct PerformanceLog
{
    std::mutex mSettingsMutex; // guards the flags and name, which the application sets from its thread
    bool mPerformanceLogOn = false;
    bool mMetricLogOn = false;
    std::string mLogName;
    std::deque<VXSD> mRecords;
    VXMutex* mRecordsLock = nullptr;
    int32_t mLogCalls = 0;

    static PerformanceLog& instance()
    {
        static PerformanceLog* sLog = new PerformanceLog;
        return *sLog;
    }
};

uint64_t measure_cycles_per_second()
{
    const auto wallStart = std::chrono::steady_clock::now();
    const uint64_t cyclesStart = get_cpu_clock_count64();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t cyclesEnd = get_cpu_clock_count64();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return seconds > 0.0 ? static_cast<uint64_t>(static_cast<double>(cyclesEnd - cyclesStart) / seconds) : 1;
}

TimeBlockAccumulator* slot_of(const BlockTimerStatHandle& handle)
{
    return detail::current_slot<TimeBlockAccumulator>(handle.getIndex());
}

std::vector<const BlockTimerStatHandle*> all_block_timers()
{
    std::vector<const BlockTimerStatHandle*> result;
    for (StatType<TimeBlockAccumulator>* stat : StatType<TimeBlockAccumulator>::instances())
    {
        result.push_back(static_cast<const BlockTimerStatHandle*>(stat));
    }
    return result;
}

const std::vector<const BlockTimerStatHandle*>& no_children()
{
    static const std::vector<const BlockTimerStatHandle*> sEmpty;
    return sEmpty;
}
} // namespace

// Handles -----------------------------------------------------------------------------------------------------

BlockTimerStatHandle::BlockTimerStatHandle(const char* name, const char* description)
    : StatType<TimeBlockAccumulator>(name, description)
{
}

TimeBlockTreeNode* BlockTimerStatHandle::treeNode() const
{
    ThreadRecorder* recorder = get_thread_recorder();
    return recorder ? recorder->treeNodeAt(getIndex()) : nullptr;
}

std::vector<const BlockTimerStatHandle*>& BlockTimerStatHandle::children() const
{
    TimeBlockTreeNode* node = treeNode();
    return node ? node->mChildren : const_cast<std::vector<const BlockTimerStatHandle*>&>(no_children());
}

// Timers ------------------------------------------------------------------------------------------------------

uint64_t BlockTimer::cyclesPerSecond()
{
    static const uint64_t sCyclesPerSecond = []
    {
        const double mhz = gCPUInfo.getMHz();
        // Without a measured frequency every figure would divide by zero; time the counter instead.
        return mhz > 0.0 ? static_cast<uint64_t>(mhz * 1000000.0) : measure_cycles_per_second();
    }();
    return sCyclesPerSecond;
}

BlockTimerStatHandle& BlockTimer::rootTimer()
{
    return builtin_timers().mRoot;
}

void BlockTimer::flushRunningTimers()
{
    TimerStackRecord* record = detail::tCurrent.mStackRecord;
    if (!record)
    {
        return;
    }
    const uint64_t now = get_cpu_clock_count64();
    BlockTimer* timer = record->mActiveTimer;
    while (timer && timer->mParentTimerData.mActiveTimer != timer)
    {
        const uint64_t elapsed = now - timer->mStartTime;
        timer->mStartTime = now;
        if (record->mTimeBlock)
        {
            if (TimeBlockAccumulator* slot = slot_of(*record->mTimeBlock))
            {
                slot->mTotalTimeCounter += elapsed;
                slot->mSelfTimeCounter += elapsed - record->mChildTime;
            }
        }
        record->mChildTime = 0;
        record = &timer->mParentTimerData;
        timer = record->mActiveTimer;
        record->mChildTime += elapsed;
    }
}

void BlockTimer::processFrameTimes()
{
    BlockTimer timer(builtin_timers().mProcessTimes);
    adoptRootChildren();
    incrementalUpdateTimerTree();
    flushRunningTimers();
    for (const BlockTimerStatHandle* handle : all_block_timers())
    {
        if (TimeBlockAccumulator* slot = slot_of(*handle))
        {
            slot->mLastCaller = nullptr;
            slot->mMoveUpTree = false;
        }
    }
}

void BlockTimer::adoptRootChildren()
{
    const BlockTimerStatHandle& root = rootTimer();
    for (const BlockTimerStatHandle* handle : all_block_timers())
    {
        TimeBlockTreeNode* node = handle->treeNode();
        TimeBlockAccumulator* slot = slot_of(*handle);
        if (handle == &root || !node || !slot || node->mParent != &root)
        {
            continue;
        }
        // A timer that last stopped inside itself (recursion) has no other caller to learn from yet.
        if (slot->mLastCaller && slot->mLastCaller != handle)
        {
            node->setParent(slot->mLastCaller);
            slot->mParent = node->mParent;
        }
        slot->mMoveUpTree = false;
    }
}

void BlockTimer::incrementalUpdateTimerTree()
{
    const BlockTimerStatHandle& root = rootTimer();
    for (TimerTreePostOrder it(root), end; !(it == end); ++it)
    {
        const BlockTimerStatHandle* handle = *it;
        TimeBlockTreeNode* node = handle->treeNode();
        if (!node)
        {
            continue;
        }
        if (node->mNeedsSorting)
        {
            std::sort(node->mChildren.begin(), node->mChildren.end(),
                      [](const BlockTimerStatHandle* a, const BlockTimerStatHandle* b)
                      { return a->getName() < b->getName(); });
            node->mNeedsSorting = false;
        }
        TimeBlockAccumulator* slot = slot_of(*handle);
        if (handle == &root || !slot || !slot->mMoveUpTree || !node->mParent)
        {
            continue;
        }
        const BlockTimerStatHandle* parent = node->mParent;
        TimeBlockTreeNode* parentNode = parent->treeNode();
        const BlockTimerStatHandle* grandparent = parentNode && parentNode->mParent ? parentNode->mParent : &root;
        VX_DEBUGS("FastTimers") << "Moving " << handle->getName() << " from child of " << parent->getName()
                                << " to child of " << grandparent->getName() << VX_ENDL;
        node->setParent(grandparent);
        slot->mParent = node->mParent;
        slot->mMoveUpTree = false;
        // A parent may be reached by its children along some paths only; they settle first.
        it.skipPendingAncestors();
    }
}

void BlockTimer::dumpCurTimes()
{
    Recording& lastFrame = get_frame_recording().getLastRecording();
    const BlockTimerStatHandle& root = rootTimer();
    for (TimerTreePreOrder it(root), end; !(it == end); ++it)
    {
        const BlockTimerStatHandle* handle = *it;
        const double total = lastFrame.getSum(*handle);
        const uint32_t calls = lastFrame.getSum(handle->callCount());
        // The threshold is the single-precision 0.1 ms, kept as the log has always compared it.
        if (total < 0.00010000000149011611)
        {
            continue;
        }
        std::ostringstream line;
        int depth = 0;
        for (const BlockTimerStatHandle* up = handle; up && up != &root && depth < 1000; ++depth)
        {
            TimeBlockTreeNode* node = up->treeNode();
            up = node ? node->mParent : nullptr;
        }
        line << std::string(static_cast<size_t>(depth), '\t') << handle->getName() << " " << std::setprecision(3)
             << total * 1000.0 << " ms, " << calls << " calls";
        VX_INFOS() << line.str() << VX_ENDL;
    }
}

// Performance log ---------------------------------------------------------------------------------------------

void BlockTimer::setPerformanceLogEnabled(bool enabled)
{
    PerformanceLog& log = PerformanceLog::instance();
    std::lock_guard<std::mutex> lock(log.mSettingsMutex);
    log.mPerformanceLogOn = enabled;
}

bool BlockTimer::isPerformanceLogEnabled()
{
    PerformanceLog& log = PerformanceLog::instance();
    std::lock_guard<std::mutex> lock(log.mSettingsMutex);
    return log.mPerformanceLogOn;
}

void BlockTimer::setMetricLogEnabled(bool enabled)
{
    PerformanceLog& log = PerformanceLog::instance();
    std::lock_guard<std::mutex> lock(log.mSettingsMutex);
    log.mMetricLogOn = enabled;
}

bool BlockTimer::isMetricLogEnabled()
{
    PerformanceLog& log = PerformanceLog::instance();
    std::lock_guard<std::mutex> lock(log.mSettingsMutex);
    return log.mMetricLogOn;
}

void BlockTimer::setLogName(const std::string& name)
{
    PerformanceLog& log = PerformanceLog::instance();
    std::lock_guard<std::mutex> lock(log.mSettingsMutex);
    log.mLogName = name;
}

std::string BlockTimer::getLogName()
{
    PerformanceLog& log = PerformanceLog::instance();
    std::lock_guard<std::mutex> lock(log.mSettingsMutex);
    return log.mLogName;
}

void BlockTimer::setLogQueueLock(VXMutex* lock)
{
    PerformanceLog::instance().mRecordsLock = lock;
}

void BlockTimer::logStats()
{
    if (!isPerformanceLogEnabled())
    {
        return;
    }
    PerformanceLog& log = PerformanceLog::instance();
    if (log.mLogCalls % 100 == 0)
    {
        const uint64_t clock = get_cpu_clock_count64();
        const double mhz = gCPUInfo.getMHz();
        VX_DEBUGS("FastTimers") << "countsPerSecond: " << cyclesPerSecond() << VX_ENDL;
        VX_DEBUGS("FastTimers") << "VXProcessorInfo().getCPUFrequency() " << mhz << "MHz" << VX_ENDL;
        VX_DEBUGS("FastTimers") << "getCPUClockCount32() " << static_cast<uint32_t>(clock >> 8) << VX_ENDL;
        VX_DEBUGS("FastTimers") << "getCPUClockCount64() " << clock << VX_ENDL;
        VX_DEBUGS("FastTimers") << "elapsed sec " << static_cast<double>(clock) / static_cast<double>(cyclesPerSecond())
                                << VX_ENDL;
    }
    ++log.mLogCalls;

    Recording& lastFrame = get_frame_recording().getLastRecording();
    VXSD record = VXSD::emptyMap();
    double totalTime = 0.0;
    for (const BlockTimerStatHandle* handle : all_block_timers())
    {
        const double time = lastFrame.getSum(*handle);
        VXSD entry = VXSD::emptyMap();
        entry["Time"] = time;
        entry["Calls"] = static_cast<int32_t>(lastFrame.getSum(handle->callCount()));
        record[handle->getName()] = entry;
        totalTime += time;
    }
    VXSD total = VXSD::emptyMap();
    total["Time"] = totalTime;
    total["Calls"] = 1;
    record["Total"] = total;
    queueLogRecord(record);
}

void BlockTimer::queueLogRecord(const VXSD& record)
{
    PerformanceLog& log = PerformanceLog::instance();
    VXMutexScopedLock lock(log.mRecordsLock);
    log.mRecords.push_back(record);
}

void BlockTimer::writeQueuedLog(std::ostream& out)
{
    PerformanceLog& log = PerformanceLog::instance();
    while (true)
    {
        // The copy shares the record's data; the writing happens outside the lock, so the frame that
        // queues the next record never waits for the disk.
        VXSD front;
        {
            VXMutexScopedLock lock(log.mRecordsLock);
            if (log.mRecords.empty())
            {
                return;
            }
            front = log.mRecords.front();
            log.mRecords.pop_front();
        }
        // The compact form ends its record with a line break.
        VXSDSerialize::toXML(front, out);
    }
}

// Walks --------------------------------------------------------------------------------------------------------

TimerTreePreOrder::TimerTreePreOrder(const BlockTimerStatHandle& start) : mCurrent(&start) {}

TimerTreePreOrder& TimerTreePreOrder::operator++()
{
    if (mCurrent && !mSkipChildren)
    {
        if (TimeBlockTreeNode* node = mCurrent->treeNode())
        {
            mPending.insert(mPending.end(), node->mChildren.rbegin(), node->mChildren.rend());
        }
    }
    mSkipChildren = false;
    if (mPending.empty())
    {
        mCurrent = nullptr;
    }
    else
    {
        mCurrent = mPending.back();
        mPending.pop_back();
    }
    return *this;
}

TimerTreePostOrder::TimerTreePostOrder(const BlockTimerStatHandle& start)
{
    push(&start);
    advance();
}

void TimerTreePostOrder::push(const BlockTimerStatHandle* handle)
{
    Frame frame{handle, {}, 0, false};
    if (TimeBlockTreeNode* node = handle->treeNode())
    {
        // A snapshot: the walk's caller may move nodes while it walks.
        frame.mChildren = node->mChildren;
    }
    mStack.push_back(std::move(frame));
}

void TimerTreePostOrder::advance()
{
    while (!mStack.empty())
    {
        Frame& top = mStack.back();
        if (top.mNext < top.mChildren.size())
        {
            const BlockTimerStatHandle* child = top.mChildren[top.mNext++];
            push(child);
            continue;
        }
        const BlockTimerStatHandle* handle = top.mHandle;
        const bool skip = top.mSkip;
        mStack.pop_back();
        if (!skip)
        {
            mCurrent = handle;
            return;
        }
    }
    mCurrent = nullptr;
}

TimerTreePostOrder& TimerTreePostOrder::operator++()
{
    advance();
    return *this;
}

void TimerTreePostOrder::skipPendingAncestors()
{
    for (Frame& frame : mStack)
    {
        frame.mSkip = true;
    }
}

} // namespace VXTrace
