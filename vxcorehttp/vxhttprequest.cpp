// Request object: the static service calls, request calls that queue operations, and reply delivery.
#include "vxhttprequest.h"

#include "vxhttpoperation.h"
#include "vxhttpoprequest.h"
#include "vxhttprequestqueue.h"
#include "vxhttpservice.h"
#include "vxhttpstats.h"

#include "vxtimer.h"

#include <functional>

namespace VXCore
{
namespace
{
bool sHasService = false;
} // namespace

HttpRequest::HttpRequest()
    : mReplyQueue(std::make_shared<HttpReplyQueue>()), mRequestQueue(HttpRequestQueue::instanceOf())
{
    mRequestQueue->addRef();
    if (HTTPStats* stats = HTTPStats::instance())
    {
        stats->recordRequest();
    }
}

HttpRequest::~HttpRequest()
{
    if (mRequestQueue)
    {
        mRequestQueue->release();
        mRequestQueue = nullptr;
    }
}

HttpStatus HttpRequest::createService()
{
    if (!sHasService)
    {
        HttpRequestQueue::init();
        HttpService::init(HttpRequestQueue::instanceOf());
        HTTPStats::setInstance(new HTTPStats());
        sHasService = true;
    }
    return HttpStatus();
}

HttpStatus HttpRequest::startThread()
{
    HttpService::instanceOf()->startThread();
    return HttpStatus();
}

HttpStatus HttpRequest::destroyService()
{
    if (sHasService)
    {
        HTTPStats* stats = HTTPStats::instance();
        HTTPStats::setInstance(nullptr);
        // The service thread may still count a last transfer: stop it before the statistics go.
        HttpService::term();
        delete stats;
        HttpRequestQueue::term();
        sHasService = false;
    }
    return HttpStatus();
}

HttpRequest::policy_t HttpRequest::createPolicyClass()
{
    if (HttpService::instanceOf()->getState() == HttpService::RUNNING)
    {
        return 0;
    }
    return HttpService::instanceOf()->createPolicyClass();
}

HttpStatus HttpRequest::setStaticPolicyOption(EPolicyOption opt, policy_t pclass, long value, long* ret_value)
{
    if (HttpService::getState() == HttpService::RUNNING)
    {
        return coreStatus(CORE_OPT_NOT_DYNAMIC);
    }
    return HttpService::instanceOf()->setPolicyOption(opt, pclass, value, ret_value);
}

HttpStatus HttpRequest::setStaticPolicyOption(EPolicyOption opt, policy_t pclass, const std::string& value,
                                              std::string* ret_value)
{
    if (HttpService::getState() == HttpService::RUNNING)
    {
        return coreStatus(CORE_OPT_NOT_DYNAMIC);
    }
    return HttpService::instanceOf()->setPolicyOption(opt, pclass, value, ret_value);
}

HttpStatus HttpRequest::setStaticPolicyOption(EPolicyOption opt, policy_t pclass, policyCallback_t value,
                                              policyCallback_t* ret_value)
{
    if (HttpService::getState() == HttpService::RUNNING)
    {
        return coreStatus(CORE_OPT_NOT_DYNAMIC);
    }
    return HttpService::instanceOf()->setPolicyOption(opt, pclass, std::move(value), ret_value);
}

HttpHandle HttpRequest::queue(const std::shared_ptr<HttpOperation>& op, const HttpHandler::ptr_t& handler)
{
    op->setReplyPath(mReplyQueue, handler);
    mLastReqStatus = mRequestQueue->addOp(op);
    if (!mLastReqStatus)
    {
        return HTTP_HANDLE_INVALID;
    }
    return op->getHandle();
}

namespace
{
// Configures a request operation with one of its configure calls and queues it.
template <class Configure>
HttpHandle issue(HttpStatus& lastStatus, Configure&& configure,
                 const std::function<HttpHandle(const std::shared_ptr<HttpOperation>&)>& enqueue)
{
    auto op = std::make_shared<HttpOpRequest>();
    HttpStatus status = configure(*op);
    if (!status)
    {
        lastStatus = status;
        return HTTP_HANDLE_INVALID;
    }
    return enqueue(op);
}
} // namespace

#define VX_HTTP_ISSUE(CALL)                                                                                            \
    issue(                                                                                                             \
        mLastReqStatus, [&](HttpOpRequest& op) { return op.CALL; },                                                   \
        [&](const std::shared_ptr<HttpOperation>& op) { return queue(op, handler); })

HttpHandle HttpRequest::requestGet(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                                   const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configureGet(policy_id, url, options, headers));
}

HttpHandle HttpRequest::requestGetByteRange(policy_t policy_id, const std::string& url, size_t offset, size_t len,
                                            const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                                            HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configureGetRange(policy_id, url, offset, len, options, headers));
}

HttpHandle HttpRequest::requestPost(policy_t policy_id, const std::string& url, BufferArray* body,
                                    const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                                    HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configurePost(policy_id, url, body, options, headers));
}

HttpHandle HttpRequest::requestPut(policy_t policy_id, const std::string& url, BufferArray* body,
                                   const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                                   HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configurePut(policy_id, url, body, options, headers));
}

HttpHandle HttpRequest::requestPatch(policy_t policy_id, const std::string& url, BufferArray* body,
                                     const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                                     HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configurePatch(policy_id, url, body, options, headers));
}

HttpHandle HttpRequest::requestDelete(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                                      const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configureDelete(policy_id, url, options, headers));
}

HttpHandle HttpRequest::requestCopy(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                                    const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configureCopy(policy_id, url, options, headers));
}

HttpHandle HttpRequest::requestMove(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                                    const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler)
{
    return VX_HTTP_ISSUE(configureMove(policy_id, url, options, headers));
}

HttpHandle HttpRequest::requestCancel(HttpHandle request, HttpHandler::ptr_t handler)
{
    return queue(std::make_shared<HttpOpCancel>(request), handler);
}

HttpHandle HttpRequest::requestStopThread(HttpHandler::ptr_t handler)
{
    return queue(std::make_shared<HttpOpStop>(), handler);
}

HttpHandle HttpRequest::setPolicyOption(EPolicyOption opt, policy_t pclass, long value, HttpHandler::ptr_t handler)
{
    auto op = std::make_shared<HttpOpSetGet>();
    HttpStatus status = op->configureSet(opt, pclass, value);
    if (!status)
    {
        mLastReqStatus = status;
        return HTTP_HANDLE_INVALID;
    }
    return queue(op, handler);
}

HttpStatus HttpRequest::update(long usecs)
{
    if (usecs <= 0)
    {
        HttpReplyQueue::OpContainer replies;
        mReplyQueue->fetchAll(replies);
        for (auto& op : replies)
        {
            op->deliverReply();
            op.reset();
        }
        return HttpStatus();
    }
    const uint64_t deadline = total_time_micros() + uint64_t(usecs);
    while (total_time_micros() <= deadline)
    {
        HttpReplyQueue::opPtr_t op = mReplyQueue->fetchOp();
        if (!op)
        {
            break;
        }
        op->deliverReply();
    }
    return HttpStatus();
}
} // namespace VXCore
