// Per-thread statistics recorder: activations, folding newer spans into older recordings, children.
#include "vxtracethreadrecorder.h"

#include "vxerror.h"
#include "vxfasttimer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace VXTrace
{
namespace
{
std::atomic<ThreadRecorder*> sMasterThreadRecorder{nullptr};

// Guards the parent links: a parent that goes first (its children's threads were abandoned) and a child
// that leaves its parent must not cross. Taken before any recorder's own locks.
std::mutex& link_mutex()
{
    static std::mutex* sMutex = new std::mutex;
    return *sMutex;
}
} // namespace

ThreadRecorder* get_thread_recorder()
{
    return detail::tCurrent.mRecorder;
}

ThreadRecorder* get_master_thread_recorder()
{
    return sMasterThreadRecorder.load(std::memory_order_acquire);
}

void set_master_thread_recorder(ThreadRecorder* recorder)
{
    sMasterThreadRecorder.store(recorder, std::memory_order_release);
}

ThreadRecorder::ThreadRecorder()
{
    init();
}

ThreadRecorder::ThreadRecorder(ThreadRecorder& parent) : mParentRecorder(&parent)
{
    init();
    std::lock_guard<std::mutex> links(link_mutex());
    VXMutexScopedLock lock(&parent.mChildListMutex);
    parent.mChildThreadRecorders.push_back(this);
}

void ThreadRecorder::init()
{
    detail::ThreadCurrent& current = detail::tCurrent;
    if (current.mRecorder)
    {
        // A second recorder on one thread would leave the first one's timers writing into freed records.
        VX_WARNS("ThreadRecorder") << "Thread already has a recorder; the new one replaces it while it lives"
                                   << VX_ENDL;
    }
    BlockTimerStatHandle& root = BlockTimer::rootTimer();
    mBlockTimerStackRecord.mActiveTimer = nullptr;
    mBlockTimerStackRecord.mTimeBlock = &root;
    mBlockTimerStackRecord.mChildTime = 0;
    current.mStackRecord = &mBlockTimerStackRecord;
    current.mRecorder = this;

    mNumTimeBlockTreeNodes = AccumulatorBuffer<TimeBlockAccumulator>::getNumIndices();
    mTimeBlockTreeNodes = std::make_unique<TimeBlockTreeNode[]>(mNumTimeBlockTreeNodes);

    activate(&mThreadRecordingBuffers);

    for (StatType<TimeBlockAccumulator>* stat : StatType<TimeBlockAccumulator>::instances())
    {
        const auto* handle = static_cast<const BlockTimerStatHandle*>(stat);
        TimeBlockTreeNode* node = treeNodeAt(handle->getIndex());
        if (!node)
        {
            continue;
        }
        node->mBlock = handle;
        node->mParent = &root;
        if (TimeBlockAccumulator* slot = detail::current_slot<TimeBlockAccumulator>(handle->getIndex()))
        {
            slot->mParent = &root;
        }
    }

    mRootTimer = std::make_unique<BlockTimer>(root);
    if (TimeBlockAccumulator* slot = detail::current_slot<TimeBlockAccumulator>(root.getIndex()))
    {
        slot->mActiveCount = 1;
    }
}

bool ThreadRecorder::isOnOwnThread() const
{
    return detail::tCurrent.mRecorder == this;
}

ThreadRecorder::~ThreadRecorder()
{
    if (isOnOwnThread())
    {
        detail::tCurrent.mStackRecord = nullptr;
        if (findActivation(&mThreadRecordingBuffers))
        {
            deactivate(&mThreadRecordingBuffers);
        }
        // The record is gone, so stopping the root timer charges nothing.
        mRootTimer.reset();
        mActiveRecordings.clear();
        AccumulatorBufferGroup::clearThreadCurrent();
        detail::tCurrent.mRecorder = nullptr;
    }
    else
    {
        // The thread this belonged to is gone; its thread-local pointers went with it, and the calling
        // thread's state belongs to its own recorder, so only memory is released here.
        if (mRootTimer)
        {
            mRootTimer->disarm();
        }
        mRootTimer.reset();
        mActiveRecordings.clear();
    }
    mTimeBlockTreeNodes.reset();
    mNumTimeBlockTreeNodes = 0;

    if (get_master_thread_recorder() == this)
    {
        set_master_thread_recorder(nullptr);
    }
    std::lock_guard<std::mutex> links(link_mutex());
    if (mParentRecorder)
    {
        mParentRecorder->removeChildRecorder(this);
    }
    VXMutexScopedLock lock(&mChildListMutex);
    if (!mChildThreadRecorders.empty())
    {
        // Their threads outlive this recorder; they must not reach back into it when they end.
        for (ThreadRecorder* child : mChildThreadRecorders)
        {
            child->mParentRecorder = nullptr;
        }
        mChildThreadRecorders.clear();
    }
}

AccumulatorBufferGroup* ThreadRecorder::activate(AccumulatorBufferGroup* target)
{
    auto activation = std::make_unique<RecordingActivation>(target);
    if (!mActiveRecordings.empty())
    {
        AccumulatorBufferGroup& prev = mActiveRecordings.back()->mPartialRecording;
        prev.bringSamplesUpToDate();
        BlockTimer::flushRunningTimers();
        prev.passOnTo(activation->mPartialRecording);
    }
    AccumulatorBufferGroup* partial = &activation->mPartialRecording;
    mActiveRecordings.push_back(std::move(activation));
    partial->makeThreadCurrent();
    return partial;
}

ThreadRecorder::ActiveRecordings::iterator ThreadRecorder::bringUpToDate(AccumulatorBufferGroup* target)
{
    if (mActiveRecordings.empty())
    {
        return mActiveRecordings.end();
    }
    mActiveRecordings.back()->mPartialRecording.bringSamplesUpToDate();
    BlockTimer::flushRunningTimers();

    for (size_t i = mActiveRecordings.size(); i-- > 0;)
    {
        RecordingActivation& activation = *mActiveRecordings[i];
        if (i > 0)
        {
            mActiveRecordings[i - 1]->mPartialRecording.appendSpan(activation.mPartialRecording);
        }
        activation.mTargetRecording->appendSpan(activation.mPartialRecording);
        activation.mPartialRecording.clearSpan(nullptr);
        if (activation.mTargetRecording == target)
        {
            return mActiveRecordings.begin() + static_cast<std::ptrdiff_t>(i);
        }
    }
    VX_WARNS() << "Recording not active on this thread" << VX_ENDL;
    return mActiveRecordings.end();
}

void ThreadRecorder::deactivate(AccumulatorBufferGroup* target)
{
    auto recording_it = bringUpToDate(target);
    vx_assert(recording_it != mActiveRecordings.end());
    if (recording_it == mActiveRecordings.end())
    {
        return;
    }
    const bool wasCurrent = (*recording_it)->mPartialRecording.isThreadCurrent();
    std::unique_ptr<RecordingActivation> removed = std::move(*recording_it);
    mActiveRecordings.erase(recording_it);
    if (wasCurrent)
    {
        if (mActiveRecordings.empty())
        {
            AccumulatorBufferGroup::clearThreadCurrent();
        }
        else
        {
            mActiveRecordings.back()->mPartialRecording.makeThreadCurrent();
        }
    }
}

AccumulatorBufferGroup* ThreadRecorder::findActivation(const AccumulatorBufferGroup* target) const
{
    for (auto it = mActiveRecordings.rbegin(); it != mActiveRecordings.rend(); ++it)
    {
        if ((*it)->mTargetRecording == target)
        {
            return &(*it)->mPartialRecording;
        }
    }
    return nullptr;
}

void ThreadRecorder::retarget(const AccumulatorBufferGroup* from, AccumulatorBufferGroup* to)
{
    for (auto& activation : mActiveRecordings)
    {
        if (activation->mTargetRecording == from)
        {
            activation->mTargetRecording = to;
        }
    }
}

void ThreadRecorder::collectFromChildren()
{
    if (mActiveRecordings.empty())
    {
        return;
    }
    VXMutexScopedLock lock(&mChildListMutex);
    AccumulatorBufferGroup& target = mActiveRecordings.back()->mPartialRecording;
    target.bringSamplesUpToDate();
    for (ThreadRecorder* child : mChildThreadRecorders)
    {
        VXMutexScopedLock childLock(&child->mSharedRecordingMutex);
        target.mergeSpan(child->mSharedRecordingBuffers);
        child->mSharedRecordingBuffers.clearSpan(nullptr);
    }
}

void ThreadRecorder::shareWithParent(const AccumulatorBufferGroup& group)
{
    VXMutexScopedLock lock(&mSharedRecordingMutex);
    mSharedRecordingBuffers.appendSpan(group);
}

void ThreadRecorder::removeChildRecorder(const ThreadRecorder* child)
{
    VXMutexScopedLock lock(&mChildListMutex);
    mChildThreadRecorders.remove(const_cast<ThreadRecorder*>(child));
}

size_t ThreadRecorder::getNumChildren() const
{
    VXMutexScopedLock lock(&mChildListMutex);
    return mChildThreadRecorders.size();
}

} // namespace VXTrace
