// Application side of the HTTP layer: one request object per issuing thread, whose calls queue operations for
// the service thread and whose update delivers finished replies to their handlers on the owning thread.
#pragma once

#include "vxhttpcommon.h"
#include "vxhttphandler.h"
#include "vxhttpheaders.h"
#include "vxhttpoptions.h"
#include "vxhttppolicyglobal.h"
#include "vxhttpreplyqueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace VXCore
{
class BufferArray;
class HttpRequestQueue;

class HttpRequest
{
public:
    typedef int32_t policy_t;
    typedef std::shared_ptr<HttpRequest> ptr_t;
    typedef std::weak_ptr<HttpRequest> wptr_t;

    static constexpr policy_t DEFAULT_POLICY_ID = 0;

    // Only between createService and destroyService.
    HttpRequest();
    virtual ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    static HttpStatus createService();
    static HttpStatus startThread();
    static HttpStatus destroyService();
    // 0 while the service runs; -1 when no further class can be made.
    static policy_t createPolicyClass();
    static HttpStatus setStaticPolicyOption(EPolicyOption opt, policy_t pclass, long value, long* ret_value);
    static HttpStatus setStaticPolicyOption(EPolicyOption opt, policy_t pclass, const std::string& value,
                                            std::string* ret_value);
    static HttpStatus setStaticPolicyOption(EPolicyOption opt, policy_t pclass, policyCallback_t value,
                                            policyCallback_t* ret_value);

    HttpStatus getStatus() const { return mLastReqStatus; }

    HttpHandle requestGet(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                          const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler);
    HttpHandle requestGetByteRange(policy_t policy_id, const std::string& url, size_t offset, size_t len,
                                   const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                                   HttpHandler::ptr_t handler);
    HttpHandle requestPost(policy_t policy_id, const std::string& url, BufferArray* body,
                           const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                           HttpHandler::ptr_t handler);
    HttpHandle requestPut(policy_t policy_id, const std::string& url, BufferArray* body,
                          const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                          HttpHandler::ptr_t handler);
    HttpHandle requestPatch(policy_t policy_id, const std::string& url, BufferArray* body,
                            const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers,
                            HttpHandler::ptr_t handler);
    HttpHandle requestDelete(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                             const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler);
    HttpHandle requestCopy(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                           const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler);
    HttpHandle requestMove(policy_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                           const HttpHeaders::ptr_t& headers, HttpHandler::ptr_t handler);
    HttpHandle requestCancel(HttpHandle request, HttpHandler::ptr_t handler);
    HttpHandle requestStopThread(HttpHandler::ptr_t handler);
    HttpHandle setPolicyOption(EPolicyOption opt, policy_t pclass, long value, HttpHandler::ptr_t handler);

    // Delivers finished replies on this thread; 0 delivers everything waiting, otherwise until the budget
    // in microseconds is spent.
    HttpStatus update(long usecs);

private:
    // Gives the operation its reply path and queues it; the handle or HTTP_HANDLE_INVALID.
    HttpHandle queue(const std::shared_ptr<class HttpOperation>& op, const HttpHandler::ptr_t& handler);

    HttpStatus mLastReqStatus;
    HttpReplyQueue::ptr_t mReplyQueue;
    HttpRequestQueue* mRequestQueue;
};
} // namespace VXCore
