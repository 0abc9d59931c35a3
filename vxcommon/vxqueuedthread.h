// A thread serving a table of requests, keyed by handle, through its own work queue, one pass at a time.
#pragma once

#include "vxthread.h"
#include "workqueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class VXSimpleHashEntry
{
public:
    explicit VXSimpleHashEntry(uint32_t key) : mHashKey(key) {}
    virtual ~VXSimpleHashEntry() = default;

    uint32_t getHashKey() const { return mHashKey; }
    VXSimpleHashEntry* getNextEntry() const { return mNextEntry; }
    void setNextEntry(VXSimpleHashEntry* next) { mNextEntry = next; }

private:
    uint32_t mHashKey;
    VXSimpleHashEntry* mNextEntry = nullptr;
};

// Chained table of 512 buckets over the low 9 bits of the key. Owns nothing.
class VXSimpleHash
{
public:
    static constexpr uint32_t BUCKETS = 512;

    VXSimpleHash() = default;
    virtual ~VXSimpleHash() = default;
    VXSimpleHash(const VXSimpleHash&) = delete;
    VXSimpleHash& operator=(const VXSimpleHash&) = delete;

    virtual uint32_t getIndex(uint32_t key) const { return key & 0x1ff; }

    void insert(VXSimpleHashEntry* entry);
    VXSimpleHashEntry* find(uint32_t key) const;
    // Unlinks the first entry with the key; true when there was one.
    bool erase(uint32_t key);
    bool erase(VXSimpleHashEntry* entry) { return erase(entry->getHashKey()); }
    VXSimpleHashEntry* getBucket(uint32_t index) const { return mBuckets[index]; }
    void setBucket(uint32_t index, VXSimpleHashEntry* head) { mBuckets[index] = head; }
    size_t getLength() const;

private:
    VXSimpleHashEntry* mBuckets[BUCKETS] = {};
};

class VXQueuedThread : public VXThread
{
public:
    using handle_t = uint32_t;
    static constexpr handle_t nullHandle() { return 0; }

    enum status_t : uint32_t
    {
        STATUS_UNSET = 0,
        STATUS_QUEUED = 1,
        STATUS_INPROGRESS = 2,
        STATUS_FINISHED = 3,
        STATUS_ABORTED = 4,
        STATUS_DELETED = 5
    };
    enum flags_t : uint32_t
    {
        FLAG_AUTO_RELEASE = 1,
        FLAG_ABORT = 4
    };

    // How long a pass that did not finish waits before the next one.
    static constexpr std::chrono::milliseconds RETRY_DELAY{16};
    // Shutdown waits this many polls of SHUTDOWN_WAIT_POLL (5 s in all) for the body to end.
    static constexpr int SHUTDOWN_WAIT_POLLS = 500;
    static constexpr std::chrono::milliseconds SHUTDOWN_WAIT_POLL{10};

    class QueuedRequest : public VXSimpleHashEntry
    {
    public:
        QueuedRequest(handle_t handle, uint32_t flags = 0);

        status_t getStatus() const { return mStatus.load(); }
        uint32_t getFlags() const { return mFlags; }
        handle_t getHandle() const { return getHashKey(); }
        std::chrono::steady_clock::time_point getDeferredUntil() const { return mDeferUntil; }

        // One pass of the work, on the thread; true when the work is finished.
        virtual bool processRequest() = 0;
        // Once, when the request ends, completed or aborted; called with the thread's data lock held.
        virtual void onFinished(bool completed) {}
        virtual void deleteRequest();

    protected:
        // Requests are deleted only through deleteRequest.
        ~QueuedRequest() override;

    private:
        friend class VXQueuedThread;
        void setStatus(status_t status) { mStatus.store(status); }
        void setFlags(uint32_t flags) { mFlags |= flags; }

        std::atomic<status_t> mStatus{STATUS_UNSET};
        uint32_t mFlags;
        std::chrono::steady_clock::time_point mDeferUntil;
    };

    // Threaded: the thread starts with the first request or update (paused first when shouldPause is set),
    // so it never calls into a derived object still being built. Unthreaded: the owner's updateQueue runs the
    // requests.
    VXQueuedThread(const std::string& name, bool threaded = true, bool shouldPause = false);
    ~VXQueuedThread() override;

    void shutdown() override;

    // The first handle is 1; 0 means no request.
    handle_t nextHandle();
    // False while quitting or after shutdown; the request then stays the caller's.
    bool addRequest(QueuedRequest* req);
    QueuedRequest* findRequest(handle_t handle);
    void requestAbort(handle_t handle, bool autoRelease);
    bool completeRequest(handle_t handle);
    // True once the request finished (deleting it with autoRelease); false when it is gone, ended aborted
    // or can no longer run.
    bool waitForCompletion(handle_t handle, bool autoRelease = true);
    void waitOnPending(float timeoutSeconds);
    void printQueueStats();

    virtual int32_t updateQueue(float maxTimeMs);
    virtual size_t getPending();

    bool isThreaded() const { return mThreaded; }
    bool isIdle() const { return mIdle.load(); }

protected:
    void run() override;
    // The thread base's wait predicate: runCondition.
    bool shouldRun() override { return runCondition(); }
    // True while requests are queued or one is being worked on.
    virtual bool runCondition();
    virtual void startThread() {}
    virtual void endThread() {}
    virtual void threadedUpdate() {}

    bool processRequest(QueuedRequest* req);

    VX::WorkQueue mRequestQueue;
    // For derived threads that hand results to the main thread.
    VX::WorkQueueBase::weak_t mMainQueue;

private:
    void postProcess(QueuedRequest* req);
    void ensureStarted();

    bool mThreaded;
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mIdle{true};
    std::atomic<bool> mShutDown{false};
    VXSimpleHash mRequestHash;
    std::atomic<handle_t> mNextHandle{0};
    std::once_flag mStartOnce;
};
