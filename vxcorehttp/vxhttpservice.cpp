// HTTP service: start and stop in four states, the thread loop with its sleep rule, option-call checks.
#include "vxhttpservice.h"

#include "vxhttplibcurl.h"
#include "vxhttpoperation.h"
#include "vxhttppolicy.h"
#include "vxhttprequestqueue.h"

#include "vxerror.h"
#include "vxexception.h"
#include "vxmemory.h"
#include "vxthread.h"
#include "vxtimer.h"

#include <new>
#include <thread>

namespace VXCoreInt
{
HttpThread::HttpThread(function_t func)
{
    // The thread keeps its own copy of the function, so this object may go while the thread ends.
    mThread = std::thread([func = std::move(func)]() { func(nullptr); });
    mThread.detach();
}
} // namespace VXCoreInt

namespace VXCore
{
HttpService* HttpService::sInstance = nullptr;
std::atomic<HttpService::EState> HttpService::sState{HttpService::NOT_INITIALIZED};

HttpService::HttpService(HttpRequestQueue* queue) : mRequestQueue(queue)
{
    mRequestQueue->addRef();
    mPolicy = std::make_unique<HttpPolicy>(this);
    mTransport = std::make_unique<HttpLibcurl>(this);
    mRequestQueue->setWakeHook([waker = mTransport->getWaker()] { waker->wake(); });
}

HttpService::~HttpService()
{
    mExitRequested.store(1);
    mRequestQueue->setWakeHook(nullptr);
    if (sState.load() == RUNNING)
    {
        if (mRequestQueue->stopQueue())
        {
            for (int i = 0; i < 600 && sState.load() != STOPPED; ++i)
            {
                sleep_milliseconds(100);
                std::this_thread::yield();
            }
        }
        if (sState.load() == RUNNING && mThread)
        {
            VX_WARNS("CoreHttp") << "Destroying HttpService with running thread.  Expect problems.\n"
                                 << "State: " << int(sState.load()) << " Last policy: " << mLastPolicy << VX_ENDL;
            // The thread still uses what this object owns: abandon them rather than free them under it.
            (void)mTransport.release();
            (void)mPolicy.release();
            (void)mThread.release();
            return;
        }
    }
    mRequestQueue->release();
    mRequestQueue = nullptr;
    mTransport.reset();
    mPolicy.reset();
    mThread.reset();
}

void HttpService::init(HttpRequestQueue* queue)
{
    vx_assert(! sInstance);
    vx_assert(NOT_INITIALIZED == sState);
    sInstance = new HttpService(queue);
    sState.store(INITIALIZED);
}

void HttpService::term()
{
    if (sInstance)
    {
        if (sState.load() == RUNNING && sInstance->mThread)
        {
            sInstance->mExitRequested.store(1);
            sInstance->mRequestQueue->stopQueue();
            for (int i = 0; i < 10 && sState.load() == RUNNING; ++i)
            {
                sleep_milliseconds(100);
            }
        }
        delete sInstance;
        sInstance = nullptr;
    }
    sState.store(NOT_INITIALIZED);
}

bool HttpService::isStopped()
{
    const EState state = sState.load();
    return state == NOT_INITIALIZED || state == STOPPED;
}

void HttpService::startThread()
{
    vx_assert(! mThread || STOPPED == sState);
    vx_assert(INITIALIZED == sState || STOPPED == sState);
    mThread.reset();
    mTransport->start(mLastPolicy + 1);
    sState.store(RUNNING);
    mThread = std::make_unique<VXCoreInt::HttpThread>([this](VXCoreInt::HttpThread* thread) { threadRun(thread); });
}

bool HttpService::cancel(void* handle)
{
    return mPolicy->cancel(handle) || mTransport->cancel(handle);
}

int32_t HttpService::createPolicyClass()
{
    const int32_t pclass = mPolicy->addPolicyClass();
    if (pclass >= 0)
    {
        mLastPolicy = pclass;
    }
    return pclass;
}

void HttpService::threadRun(VXCoreInt::HttpThread*)
{
    vx_set_thread_name("HttpService");
    ELoopSpeed loop = NORMAL;
    while (!mExitRequested.load())
    {
        try
        {
            loop = processRequestQueue(loop);
            loop = std::min(loop, mPolicy->processReadyQueue());
            loop = std::min(loop, mTransport->processTransport());
            if (loop != NORMAL)
            {
                // At most 2 ms, but a reply on the wire ends the wait at once.
                mTransport->waitForActivity(2);
            }
        }
        catch (const VXContinueError&)
        {
            VX_LOG_UNHANDLED_EXCEPTION("");
        }
        catch (const std::bad_alloc&)
        {
            VXMemory::logMemoryInfo(true);
            VXError::showOutOfMemoryWarning();
            VXError::VXCallStacks::print();
            VX_ERRS("CoreHttp") << "Bad memory allocation in HttpService::threadRun()!" << VX_ENDL;
        }
        catch (...)
        {
            VX_FATAL_UNHANDLED_EXCEPTION("");
        }
    }
    shutdown();
    sState.store(STOPPED);
}

HttpService::ELoopSpeed HttpService::processRequestQueue(ELoopSpeed loop)
{
    HttpRequestQueue::OpContainer ops;
    mRequestQueue->fetchAll(loop == NORMAL, ops);
    for (HttpRequestQueue::opPtr_t& op : ops)
    {
        if (mExitRequested.load())
        {
            // Released without a reply: the service is going away.
            continue;
        }
        op->mTracing = std::max<int32_t>(op->mTracing, int32_t(mPolicy->getGlobalOptions().mTrace));
        if (op->mTracing > 0)
        {
            VX_INFOS("CoreHttp") << "TRACE, FromRequestQueue, Handle:  " << op->getHandle() << VX_ENDL;
        }
        op->stageFromRequest(this);
    }
    return NORMAL;
}

void HttpService::shutdown()
{
    mRequestQueue->stopQueue();
    HttpRequestQueue::OpContainer ops;
    mRequestQueue->fetchAll(false, ops);
    for (HttpRequestQueue::opPtr_t& op : ops)
    {
        op->cancel();
    }
    mTransport->shutdown();
    mPolicy->shutdown();
}

bool HttpService::optionCallAllowed(EPolicyOption opt, int32_t pclass, bool numeric, bool setting) const
{
    if (int(opt) < 0 || opt >= POLICY_OPT_LAST)
    {
        return false;
    }
    const PolicyOptionDescriptor& desc = policyOptionDescriptor(opt);
    if (desc.mIsLong != numeric)
    {
        return false;
    }
    if (pclass == GLOBAL_POLICY_CLASS)
    {
        if (!desc.mIsGlobal)
        {
            return false;
        }
    }
    else if (uint32_t(pclass) > uint32_t(mLastPolicy) || !desc.mIsClass)
    {
        return false;
    }
    return !(setting && sState.load() == RUNNING && !desc.mIsDynamic);
}

HttpStatus HttpService::setPolicyOption(EPolicyOption opt, int32_t pclass, long value, long* ret_value)
{
    if (!optionCallAllowed(opt, pclass, true, true))
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    HttpStatus status;
    if (pclass == GLOBAL_POLICY_CLASS)
    {
        status = mPolicy->getGlobalOptions().set(opt, value);
        if (status && ret_value)
        {
            status = mPolicy->getGlobalOptions().get(opt, ret_value);
        }
        return status;
    }
    HttpPolicyClassOptions& options = mPolicy->getClassOptions(pclass);
    status = options.set(opt, value);
    if (status)
    {
        mTransport->applyClassOptions(pclass);
        if (ret_value)
        {
            status = options.get(opt, ret_value);
        }
    }
    return status;
}

HttpStatus HttpService::setPolicyOption(EPolicyOption opt, int32_t pclass, const std::string& value,
                                        std::string* ret_value)
{
    if (pclass != GLOBAL_POLICY_CLASS || !optionCallAllowed(opt, pclass, false, true))
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    HttpStatus status = mPolicy->getGlobalOptions().set(opt, value);
    if (status && ret_value)
    {
        status = mPolicy->getGlobalOptions().get(opt, ret_value);
    }
    return status;
}

HttpStatus HttpService::setPolicyOption(EPolicyOption opt, int32_t pclass, policyCallback_t value,
                                        policyCallback_t* ret_value)
{
    if (pclass != GLOBAL_POLICY_CLASS || !optionCallAllowed(opt, pclass, false, true))
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    HttpStatus status = mPolicy->getGlobalOptions().set(opt, std::move(value));
    if (status && ret_value)
    {
        status = mPolicy->getGlobalOptions().get(opt, ret_value);
    }
    return status;
}

HttpStatus HttpService::getPolicyOption(EPolicyOption opt, int32_t pclass, long* ret_value)
{
    if (!optionCallAllowed(opt, pclass, true, false))
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    if (pclass == GLOBAL_POLICY_CLASS)
    {
        return mPolicy->getGlobalOptions().get(opt, ret_value);
    }
    return mPolicy->getClassOptions(pclass).get(opt, ret_value);
}

HttpStatus HttpService::getPolicyOption(EPolicyOption opt, int32_t pclass, std::string* ret_value)
{
    if (pclass != GLOBAL_POLICY_CLASS || !optionCallAllowed(opt, pclass, false, false))
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    return mPolicy->getGlobalOptions().get(opt, ret_value);
}
} // namespace VXCore
