// Base of every unit of work of the HTTP service, its handles and reply routing, and the stop operation.
#pragma once

#include "vxhttpcommon.h"
#include "vxhttphandler.h"
#include "vxhttpreplyqueue.h"

#include <cstdint>
#include <memory>

namespace VXCore
{
class HttpService;
class HttpRequest;
class HttpOpRequest;

class HttpOperation : public std::enable_shared_from_this<HttpOperation>
{
public:
    typedef std::shared_ptr<HttpOperation> ptr_t;
    typedef std::weak_ptr<HttpOperation> wptr_t;

    HttpOperation();
    virtual ~HttpOperation();
    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;

    void setReplyPath(const HttpReplyQueue::ptr_t& replyQueue, const HttpHandler::ptr_t& handler);
    HttpHandler::ptr_t getUserHandler() const { return mUserHandler; }

    virtual void stageFromRequest(HttpService* service);
    virtual void stageFromReady(HttpService* service);
    virtual void stageFromActive(HttpService* service);
    virtual void deliverReply();
    virtual HttpStatus cancel();

    HttpHandle getHandle();
    static ptr_t findByHandle(HttpHandle handle);
    // The request operation of the handle; null when unknown, gone or another kind.
    static std::shared_ptr<HttpOpRequest> fromHandle(HttpHandle handle);

    void addAsReply();

    HttpReplyQueue::ptr_t mReplyQueue;
    HttpHandler::ptr_t mUserHandler;
    int32_t mReqPolicy = 0;
    HttpStatus mStatus;
    uint64_t mMetricCreated;
    int32_t mTracing = 0;

private:
    HttpHandle mMyHandle = HTTP_HANDLE_INVALID;
};

// Ends the service thread's loop; its handler receives success.
class HttpOpStop : public HttpOperation
{
public:
    void stageFromRequest(HttpService* service) override;
};
} // namespace VXCore
