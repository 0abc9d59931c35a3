// Worker objects whose work runs in passes on a worker thread, and the thread that runs and deletes them.
#pragma once

#include "vxmutex.h"
#include "vxqueuedthread.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <string>

class VXWorkerClass;

class VXWorkerThread : public VXQueuedThread
{
public:
    class WorkRequest : public VXQueuedThread::QueuedRequest
    {
    public:
        WorkRequest(handle_t handle, VXWorkerClass* workerclass, int32_t param);

        bool processRequest() override;
        void onFinished(bool completed) override;

        VXWorkerClass* getWorkerClass() const { return mWorkerClass; }
        int32_t getParam() const { return mParam; }

    protected:
        ~WorkRequest() override = default;

    private:
        VXWorkerClass* mWorkerClass;
        int32_t mParam;
    };

    VXWorkerThread(const std::string& name, bool threaded = true, bool shouldPause = false);
    ~VXWorkerThread() override;

    // Returns the handle, or 0 (after a fatal error) when the thread is quitting.
    handle_t addWorkRequest(VXWorkerClass* workerclass, int32_t param);
    // The queued thread's update, then the delete list: aborts the work of listed workers once and deletes
    // those whose work has ended.
    int32_t updateQueue(float maxTimeMs) override;
    // Deletes every listed worker at once, for owners shutting down.
    void clearDeleteList();
    size_t getDeleteListSize();

private:
    friend class VXWorkerClass;
    void deleteWorker(VXWorkerClass* workerclass);

    std::list<VXWorkerClass*> mDeleteList;
    VXMutex mDeleteMutex;
};

class VXWorkerClass
{
public:
    enum EWorkFlags : uint32_t
    {
        WCF_HAVE_WORK = 0x01,
        WCF_WORKING = 0x02,
        WCF_WORK_ENDED = 0x10,
        WCF_WORK_CANCELLED = 0x20,
        WCF_DELETE_REQUESTED = 0x40,
        WCF_CANCEL_REQUESTED = 0x80
    };

    VXWorkerClass(VXWorkerThread* workerthread, const std::string& name);
    virtual ~VXWorkerClass();
    VXWorkerClass(const VXWorkerClass&) = delete;
    VXWorkerClass& operator=(const VXWorkerClass&) = delete;

    void addWork(int32_t param);
    // True when there is no outstanding work any more (concluding the ended request on the way).
    bool checkWork(bool aborting = false);
    // Hands the worker to its thread, which deletes it once its work has ended; do not touch it afterwards.
    void requestDelete();
    bool haveWork() const { return getFlags(WCF_HAVE_WORK) != 0; }
    bool isWorking() const { return getFlags(WCF_WORKING) != 0; }
    bool wasAborted() const { return getFlags(WCF_WORK_CANCELLED) != 0; }
    uint32_t getFlags() const { return mWorkFlags.load(); }
    uint32_t getFlags(uint32_t flags) const { return mWorkFlags.load() & flags; }
    const std::string& getName() const { return mWorkerClassName; }
    VXQueuedThread::handle_t getRequestHandle() const { return mRequestHandle; }

protected:
    // One pass, on the worker thread; true when the work is done.
    virtual bool doWork(int32_t param) = 0;
    virtual void onWorkFinished(int32_t param, bool completed) {}
    virtual bool canDelete() { return true; }
    // On the caller's thread, before the request is added.
    virtual void beginWork(int32_t param) = 0;
    // On the polling thread, when the ended request is collected.
    virtual void concludeWork(int32_t param, bool aborted) = 0;

    void setFlags(uint32_t flags) { mWorkFlags.fetch_or(flags); }
    void clearFlags(uint32_t flags) { mWorkFlags.fetch_and(~flags); }

    VXWorkerThread* mWorkerThread;
    std::string mWorkerClassName;
    VXQueuedThread::handle_t mRequestHandle = 0;
    VXMutex mMutex;

private:
    friend class VXWorkerThread;
    void setWorking(bool working);

    std::atomic<uint32_t> mWorkFlags{0};
};
