// Per-thread statistics recorder: the stack of recordings active on a thread, its timer tree and root timer.
#pragma once

#include "vxmutex.h"
#include "vxtrace.h"

#include <cstddef>
#include <list>
#include <memory>
#include <vector>

namespace VXTrace
{
class BlockTimer;

// One recording active on a thread: where its data ends up, and the partial group that receives values
// while this activation is the newest.
struct RecordingActivation
{
    explicit RecordingActivation(AccumulatorBufferGroup* target) : mTargetRecording(target) {}

    AccumulatorBufferGroup* mTargetRecording;
    AccumulatorBufferGroup mPartialRecording;
};
using ActiveRecordingEntry = RecordingActivation;

class ThreadRecorder
{
public:
    using ActiveRecordings = std::vector<std::unique_ptr<RecordingActivation>>;

    // The master: no parent.
    ThreadRecorder();
    // A worker's recorder; joins the parent's children (a null parent makes a recorder without one).
    explicit ThreadRecorder(ThreadRecorder& parent);
    // Meant for the recorder's own thread; from another thread (a thread that had to be killed) it frees
    // the recorder without touching the calling thread's statistics.
    ~ThreadRecorder();
    ThreadRecorder(const ThreadRecorder&) = delete;
    ThreadRecorder& operator=(const ThreadRecorder&) = delete;

    // Makes `target` the newest activation on this thread; returns the group new values arrive in.
    AccumulatorBufferGroup* activate(AccumulatorBufferGroup* target);
    // Folds every activation from the newest down to `target`'s into its older neighbour and its target;
    // returns the position of `target`'s activation, or end() (with a warning) when it is not active.
    ActiveRecordings::iterator bringUpToDate(AccumulatorBufferGroup* target);
    // Ends `target`'s activation; fatal when it is not active here.
    void deactivate(AccumulatorBufferGroup* target);
    // The partial group of `target`'s activation, or null when it is not active here.
    AccumulatorBufferGroup* findActivation(const AccumulatorBufferGroup* target) const;
    // Points `from`'s activation at `to` (a recording that copied its shared buffers before writing).
    void retarget(const AccumulatorBufferGroup* from, AccumulatorBufferGroup* to);
    size_t getNumActivations() const { return mActiveRecordings.size(); }

    // The main thread folds what its children offer in their shared buffers into its newest activation.
    void collectFromChildren();
    // Offers what `group` holds to the parent's next collection.
    void shareWithParent(const AccumulatorBufferGroup& group);
    void removeChildRecorder(const ThreadRecorder* child);
    size_t getNumChildren() const;

    TimeBlockTreeNode* treeNodeAt(size_t index) const
    {
        return index < mNumTimeBlockTreeNodes ? &mTimeBlockTreeNodes[index] : nullptr;
    }
    size_t getNumTreeNodes() const { return mNumTimeBlockTreeNodes; }
    ThreadRecorder* getParent() const { return mParentRecorder; }
    AccumulatorBufferGroup& getThreadBuffers() { return mThreadRecordingBuffers; }

private:
    void init();
    void setUp() { init(); }
    bool isOnOwnThread() const;

    AccumulatorBufferGroup mThreadRecordingBuffers;
    TimerStackRecord mBlockTimerStackRecord;
    ActiveRecordings mActiveRecordings;
    std::unique_ptr<BlockTimer> mRootTimer;
    std::unique_ptr<TimeBlockTreeNode[]> mTimeBlockTreeNodes;
    size_t mNumTimeBlockTreeNodes = 0;
    std::list<ThreadRecorder*> mChildThreadRecorders;
    mutable VXMutex mChildListMutex;
    VXMutex mSharedRecordingMutex;
    AccumulatorBufferGroup mSharedRecordingBuffers;
    ThreadRecorder* mParentRecorder = nullptr;
};

// The calling thread's recorder, or null.
ThreadRecorder* get_thread_recorder();
inline ThreadRecorder* threadRecorder()
{
    return get_thread_recorder();
}
ThreadRecorder* get_master_thread_recorder();
void set_master_thread_recorder(ThreadRecorder* recorder);
inline ThreadRecorder* masterRecorder()
{
    return get_master_thread_recorder();
}
inline void setMasterRecorder(ThreadRecorder* recorder)
{
    set_master_thread_recorder(recorder);
}

} // namespace VXTrace
