// Operation base: staging defaults, the handle map, reply routing; the stop operation.
#include "vxhttpoperation.h"

#include "vxhttpoprequest.h"
#include "vxhttpresponse.h"
#include "vxhttpservice.h"

#include "vxerror.h"
#include "vxtimer.h"

#include <mutex>
#include <unordered_map>

namespace VXCore
{
namespace
{
struct HandleMap
{
    std::mutex mMutex;
    std::unordered_map<HttpHandle, HttpOperation::wptr_t> mMap;
};

HandleMap& handleMap()
{
    // Never destroyed: operations may outlive static destruction on detached threads.
    static HandleMap* map = new HandleMap;
    return *map;
}
} // namespace

HttpOperation::HttpOperation() : mMetricCreated(total_time_micros()) {}

HttpOperation::~HttpOperation()
{
    if (mMyHandle != HTTP_HANDLE_INVALID)
    {
        HandleMap& map = handleMap();
        std::lock_guard<std::mutex> lock(map.mMutex);
        map.mMap.erase(mMyHandle);
    }
}

void HttpOperation::setReplyPath(const HttpReplyQueue::ptr_t& replyQueue, const HttpHandler::ptr_t& handler)
{
    mReplyQueue = replyQueue;
    mUserHandler = handler;
}

void HttpOperation::stageFromRequest(HttpService*)
{
    VX_ERRS("CoreHttp") << "Default stageFromRequest method may not be called." << VX_ENDL;
}

void HttpOperation::stageFromReady(HttpService*)
{
    VX_ERRS("CoreHttp") << "Default stageFromReady method may not be called." << VX_ENDL;
}

void HttpOperation::stageFromActive(HttpService*)
{
    VX_ERRS("CoreHttp") << "Default stageFromActive method may not be called." << VX_ENDL;
}

void HttpOperation::deliverReply()
{
    if (mUserHandler)
    {
        HttpResponse* response = new HttpResponse();
        response->setStatus(mStatus);
        mUserHandler->onCompleted(getHandle(), response);
        response->release();
    }
}

HttpStatus HttpOperation::cancel()
{
    return HttpStatus();
}

HttpHandle HttpOperation::getHandle()
{
    if (mMyHandle == HTTP_HANDLE_INVALID)
    {
        HandleMap& map = handleMap();
        std::lock_guard<std::mutex> lock(map.mMutex);
        mMyHandle = static_cast<HttpHandle>(this);
        map.mMap[mMyHandle] = weak_from_this();
    }
    return mMyHandle;
}

HttpOperation::ptr_t HttpOperation::findByHandle(HttpHandle handle)
{
    if (handle == HTTP_HANDLE_INVALID)
    {
        return ptr_t();
    }
    wptr_t weak;
    {
        HandleMap& map = handleMap();
        std::lock_guard<std::mutex> lock(map.mMutex);
        auto it = map.mMap.find(handle);
        if (it == map.mMap.end())
        {
            VX_WARNS("VXCore::HTTP") << "Could not find operation for handle " << handle << VX_ENDL;
            return ptr_t();
        }
        weak = it->second;
    }
    return weak.lock();
}

std::shared_ptr<HttpOpRequest> HttpOperation::fromHandle(HttpHandle handle)
{
    return std::dynamic_pointer_cast<HttpOpRequest>(findByHandle(handle));
}

void HttpOperation::addAsReply()
{
    if (mTracing > 0)
    {
        VX_INFOS("CoreHttp") << "TRACE, ToReplyQueue, Handle:  " << getHandle() << VX_ENDL;
    }
    if (mReplyQueue)
    {
        mReplyQueue->addOp(shared_from_this());
    }
}

void HttpOpStop::stageFromRequest(HttpService* service)
{
    service->stopRequested();
    addAsReply();
}
} // namespace VXCore
