// Worker thread and worker objects: work requests, polling for their end, and the deferred delete list.
#include "vxworkerthread.h"

#include "vxapr.h"
#include "vxerror.h"

#include <vector>

// ---------------------------------------------------------------------------------------------------------------
// VXWorkerThread

VXWorkerThread::VXWorkerThread(const std::string& name, bool threaded, bool shouldPause)
    : VXQueuedThread(name, threaded, shouldPause)
{
    mLocalAPRFilePoolp = std::make_unique<VXVolatileAPRPool>();
}

VXWorkerThread::~VXWorkerThread()
{
    {
        VXMutexScopedLock lock(&mDeleteMutex);
        if (!mDeleteList.empty())
        {
            VX_WARNS() << "Worker Thread: " << getName() << " destroyed with " << mDeleteList.size()
                       << " entries in delete list." << VX_ENDL;
        }
    }
    // Before the delete lock and list go: the thread may still run passes that use them.
    VXQueuedThread::shutdown();
}

size_t VXWorkerThread::getDeleteListSize()
{
    VXMutexScopedLock lock(&mDeleteMutex);
    return mDeleteList.size();
}

void VXWorkerThread::clearDeleteList()
{
    VXMutexScopedLock lock(&mDeleteMutex);
    if (mDeleteList.empty())
    {
        return;
    }
    VX_WARNS() << "Worker Thread: " << getName() << " destroyed with " << mDeleteList.size()
               << " entries in delete list." << VX_ENDL;
    for (VXWorkerClass* worker : mDeleteList)
    {
        worker->mRequestHandle = 0;
        worker->clearFlags(VXWorkerClass::WCF_HAVE_WORK | VXWorkerClass::WCF_WORKING);
        delete worker;
    }
    mDeleteList.clear();
}

void VXWorkerThread::deleteWorker(VXWorkerClass* workerclass)
{
    VXMutexScopedLock lock(&mDeleteMutex);
    mDeleteList.push_back(workerclass);
}

VXQueuedThread::handle_t VXWorkerThread::addWorkRequest(VXWorkerClass* workerclass, int32_t param)
{
    const handle_t handle = nextHandle();
    auto* req = new WorkRequest(handle, workerclass, param);
    if (!addRequest(req))
    {
        VX_ERRS() << "add called after VXWorkerThread::cleanupClass()" << VX_ENDL;
        req->deleteRequest();
        return nullHandle();
    }
    return handle;
}

int32_t VXWorkerThread::updateQueue(float maxTimeMs)
{
    int32_t result = VXQueuedThread::updateQueue(maxTimeMs);

    std::vector<VXWorkerClass*> toAbort;
    std::vector<VXWorkerClass*> toDelete;
    {
        VXMutexScopedLock lock(&mDeleteMutex);
        for (auto it = mDeleteList.begin(); it != mDeleteList.end();)
        {
            VXWorkerClass* worker = *it;
            if (worker->canDelete())
            {
                if (worker->getFlags(VXWorkerClass::WCF_WORK_ENDED))
                {
                    worker->setFlags(VXWorkerClass::WCF_DELETE_REQUESTED);
                    toDelete.push_back(worker);
                    it = mDeleteList.erase(it);
                    continue;
                }
                if (!worker->getFlags(VXWorkerClass::WCF_CANCEL_REQUESTED))
                {
                    toAbort.push_back(worker);
                }
            }
            ++it;
        }
    }

    for (VXWorkerClass* worker : toAbort)
    {
        VXMutexScopedLock lock(&worker->mMutex);
        if (worker->mRequestHandle)
        {
            requestAbort(worker->mRequestHandle, false);
            worker->setFlags(VXWorkerClass::WCF_CANCEL_REQUESTED);
        }
    }

    for (VXWorkerClass* worker : toDelete)
    {
        if (worker->mRequestHandle)
        {
            completeRequest(worker->mRequestHandle);
            worker->mRequestHandle = 0;
            worker->clearFlags(VXWorkerClass::WCF_HAVE_WORK);
        }
        delete worker;
    }
    return result + static_cast<int32_t>(toAbort.size() + toDelete.size());
}

// ---------------------------------------------------------------------------------------------------------------
// VXWorkerThread::WorkRequest

VXWorkerThread::WorkRequest::WorkRequest(handle_t handle, VXWorkerClass* workerclass, int32_t param)
    : QueuedRequest(handle, 0), mWorkerClass(workerclass), mParam(param)
{
}

bool VXWorkerThread::WorkRequest::processRequest()
{
    mWorkerClass->setWorking(true);
    const bool complete = mWorkerClass->doWork(mParam);
    mWorkerClass->setWorking(false);
    return complete;
}

void VXWorkerThread::WorkRequest::onFinished(bool completed)
{
    mWorkerClass->onWorkFinished(mParam, completed);
    mWorkerClass->setFlags(VXWorkerClass::WCF_WORK_ENDED |
                           (completed ? 0u : uint32_t(VXWorkerClass::WCF_WORK_CANCELLED)));
}

// ---------------------------------------------------------------------------------------------------------------
// VXWorkerClass

VXWorkerClass::VXWorkerClass(VXWorkerThread* workerthread, const std::string& name)
    : mWorkerThread(workerthread), mWorkerClassName(name)
{
    if (!mWorkerThread)
    {
        VX_ERRS() << "VXWorkerClass() called with NULL workerthread: " << name << VX_ENDL;
    }
}

VXWorkerClass::~VXWorkerClass()
{
    vx_assert(!(mWorkFlags & WCF_WORKING));
    vx_assert(mWorkFlags & WCF_DELETE_REQUESTED);
    vx_assert(!mMutex.isLocked());
    if (mRequestHandle != 0)
    {
        auto* workreq = static_cast<VXWorkerThread::WorkRequest*>(mWorkerThread->findRequest(mRequestHandle));
        if (!workreq)
        {
            VX_ERRS() << "VXWorkerClass destroyed with stale work handle" << VX_ENDL;
        }
        else if (workreq->getStatus() != VXQueuedThread::STATUS_FINISHED &&
                 workreq->getStatus() != VXQueuedThread::STATUS_ABORTED)
        {
            VX_ERRS() << "VXWorkerClass destroyed with active worker! Worker Status: "
                      << static_cast<uint32_t>(workreq->getStatus()) << VX_ENDL;
        }
    }
}

void VXWorkerClass::setWorking(bool working)
{
    VXMutexScopedLock lock(&mMutex);
    if (working)
    {
        vx_assert(!(mWorkFlags & WCF_WORKING));
        setFlags(WCF_WORKING);
    }
    else
    {
        vx_assert((mWorkFlags & WCF_WORKING));
        clearFlags(WCF_WORKING);
    }
}

void VXWorkerClass::addWork(int32_t param)
{
    VXMutexScopedLock lock(&mMutex);
    vx_assert(!(mWorkFlags & (WCF_WORKING | WCF_HAVE_WORK)));
    if (mRequestHandle != 0)
    {
        VX_ERRS() << "VXWorkerClass attempt to add work with active worker!" << VX_ENDL;
    }
    beginWork(param);
    clearFlags(WCF_WORK_ENDED | WCF_WORK_CANCELLED);
    setFlags(WCF_HAVE_WORK);
    mRequestHandle = mWorkerThread->addWorkRequest(this, param);
}

bool VXWorkerClass::checkWork(bool aborting)
{
    VXMutexScopedLock lock(&mMutex);
    if (mRequestHandle == 0)
    {
        return true;
    }
    auto* workreq = static_cast<VXWorkerThread::WorkRequest*>(mWorkerThread->findRequest(mRequestHandle));
    if (!workreq)
    {
        if (mWorkerThread->isQuitting() || mWorkerThread->isStopped())
        {
            mRequestHandle = 0;
            clearFlags(WCF_HAVE_WORK);
            return true;
        }
        vx_assert(workreq);
        return true;
    }
    const VXQueuedThread::status_t status = workreq->getStatus();
    bool aborted;
    if (status == VXQueuedThread::STATUS_ABORTED)
    {
        aborted = true;
    }
    else if (status == VXQueuedThread::STATUS_FINISHED)
    {
        aborted = false;
    }
    else
    {
        vx_assert(!aborting || (workreq->getFlags() & VXQueuedThread::FLAG_ABORT));
        return false;
    }
    vx_assert(!(getFlags(WCF_WORKING)));
    concludeWork(workreq->getParam(), aborted);
    mWorkerThread->completeRequest(mRequestHandle);
    mRequestHandle = 0;
    clearFlags(WCF_HAVE_WORK);
    return true;
}

void VXWorkerClass::requestDelete()
{
    {
        VXMutexScopedLock lock(&mMutex);
        if (mWorkFlags & WCF_DELETE_REQUESTED)
        {
            return;
        }
        setFlags(WCF_DELETE_REQUESTED);
    }
    mWorkerThread->deleteWorker(this);
}
