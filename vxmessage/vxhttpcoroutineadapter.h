// Lets a coroutine make one HTTP request and wait for its result map as if the call blocked.
#pragma once

#include "vxhttpheaders.h"
#include "vxhttpoptions.h"
#include "vxhttprequest.h"

#include "vxassettype.h"
#include "vxsd.h"
#include "vxuuid.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>
#include <string>

class VXEventPump;

namespace VXCore
{
class BufferArray;
}

namespace VXCoreHttpUtil
{
class HttpCoroHandler;

// Delivers the request object's replies on every "mainloop" event while a suspending call waits.
class HttpRequestPumper
{
public:
    explicit HttpRequestPumper(const VXCore::HttpRequest::ptr_t& request);
    ~HttpRequestPumper();
    HttpRequestPumper(const HttpRequestPumper&) = delete;
    HttpRequestPumper& operator=(const HttpRequestPumper&) = delete;

private:
    bool onMainLoop(const VXSD&);

    boost::signals2::connection mBoundListener;
    VXCore::HttpRequest::ptr_t mHttpRequest;
};

class HttpCoroutineAdapter
{
public:
    typedef std::shared_ptr<HttpCoroutineAdapter> ptr_t;
    // Receives a result map; an empty callback is not called.
    typedef std::function<void(const VXSD&)> CompletionCallback;
    typedef CompletionCallback completionCallback_t;
    typedef std::weak_ptr<HttpCoroutineAdapter> wptr_t;

    HttpCoroutineAdapter(std::string name, VXCore::HttpRequest::policy_t policyId);
    ~HttpCoroutineAdapter();
    HttpCoroutineAdapter(const HttpCoroutineAdapter&) = delete;
    HttpCoroutineAdapter& operator=(const HttpCoroutineAdapter&) = delete;

    typedef VXCore::HttpRequest::ptr_t request_t;
    typedef VXCore::HttpOptions::ptr_t options_t;
    typedef VXCore::HttpHeaders::ptr_t headers_t;

    VXSD getAndSuspend(request_t request, const std::string& url, options_t options = options_t(),
                       headers_t headers = headers_t());
    VXSD getJsonAndSuspend(request_t request, const std::string& url, options_t options = options_t(),
                           headers_t headers = headers_t());
    VXSD getRawAndSuspend(request_t request, const std::string& url, options_t options = options_t(),
                          headers_t headers = headers_t());
    VXSD postAndSuspend(request_t request, const std::string& url, const VXSD& body, options_t options = options_t(),
                        headers_t headers = headers_t());
    VXSD postAndSuspend(request_t request, const std::string& url, VXCore::BufferArray* rawbody,
                        options_t options = options_t(), headers_t headers = headers_t());
    VXSD postRawAndSuspend(request_t request, const std::string& url, VXCore::BufferArray* rawbody,
                           options_t options = options_t(), headers_t headers = headers_t());
    VXSD postJsonAndSuspend(request_t request, const std::string& url, const VXSD& body,
                            options_t options = options_t(), headers_t headers = headers_t());
    VXSD postFileAndSuspend(request_t request, const std::string& url, const std::string& fileName,
                            options_t options = options_t(), headers_t headers = headers_t());
    VXSD postFileAndSuspend(request_t request, const std::string& url, const VXUUID& assetId,
                            VXAssetType::EType assetType, options_t options = options_t(),
                            headers_t headers = headers_t());
    VXSD putAndSuspend(request_t request, const std::string& url, const VXSD& body, options_t options = options_t(),
                       headers_t headers = headers_t());
    VXSD putJsonAndSuspend(request_t request, const std::string& url, const VXSD& body,
                           options_t options = options_t(), headers_t headers = headers_t());
    VXSD patchAndSuspend(request_t request, const std::string& url, const VXSD& body,
                         options_t options = options_t(), headers_t headers = headers_t());
    VXSD deleteAndSuspend(request_t request, const std::string& url, options_t options = options_t(),
                          headers_t headers = headers_t());
    VXSD deleteJsonAndSuspend(request_t request, const std::string& url, options_t options = options_t(),
                              headers_t headers = headers_t());
    VXSD copyAndSuspend(request_t request, const std::string& url, const std::string& dest,
                        options_t options = options_t(), headers_t headers = headers_t());

    void cancelSuspendedOperation();

    // The status of a result's "http_result" entry (its message is not restored).
    static VXCore::HttpStatus statusFromResult(const VXSD& result);

    // One request in a coroutine of its own, then the success callback with the whole result or the failure
    // callback with its "http_result" entry alone.
    static void launchGetWithCallbacks(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                       completionCallback_t success, completionCallback_t failure);
    static void launchPostWithCallbacks(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                        const VXSD& postData, completionCallback_t success,
                                        completionCallback_t failure);
    static void launchDeleteWithCallbacks(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                          completionCallback_t success, completionCallback_t failure);
    // A POST whose outcome is only logged; an empty text logs nothing for that outcome.
    static void postWithLogMessages(const std::string& url, const VXSD& postData, const std::string& successMsg,
                                    const std::string& failureMsg);

    // Where the UDP listen port of the message system comes from; the function returns 0 while there is no
    // message system. Set by the message system at start-up.
    static void setUdpListenPortSource(std::function<int()> source);

private:
    enum EHandlerKind
    {
        HANDLER_VXSD,
        HANDLER_RAW,
        HANDLER_JSON,
    };
    typedef std::function<VXCore::HttpHandle(const VXCore::HttpHandler::ptr_t&, const headers_t&)> issue_t;

    // Steps shared by every suspending call: pump, handler, pumper, default headers, queue, wait.
    VXSD issueAndSuspend(const request_t& request, const std::string& url, const std::string& pumpName,
                         EHandlerKind kind, headers_t headers, const issue_t& issue);
    VXSD postBufferAndSuspend(const request_t& request, const std::string& url, VXCore::BufferArray* body,
                              EHandlerKind kind, const std::string& pumpName, const options_t& options,
                              const headers_t& headers);
    VXSD putBufferAndSuspend(const request_t& request, const std::string& url, VXCore::BufferArray* body,
                             EHandlerKind kind, const std::string& pumpName, const options_t& options,
                             const headers_t& headers);

    static headers_t addDefaultHeaders(headers_t headers);
    // The bodies of the launchers' coroutines.
    static void trivialGetCoro(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                               const completionCallback_t& success, const completionCallback_t& failure);
    static void trivialPostCoro(const std::string& url, VXCore::HttpRequest::policy_t policyId, const VXSD& postData,
                                const completionCallback_t& success, const completionCallback_t& failure);
    static void trivialDelCoro(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                               const completionCallback_t& success, const completionCallback_t& failure);
    // What the three share: method 0 GET, 1 POST, 2 DELETE.
    static void trivialCoro(int method, const std::string& url, VXCore::HttpRequest::policy_t policyId,
                            const VXSD& postData, const completionCallback_t& success,
                            const completionCallback_t& failure);
    VXSD buildImmediateErrorResult(const request_t& request, const std::string& url);
    void rememberPending(VXCore::HttpHandle handle, const request_t& request,
                         const std::shared_ptr<HttpCoroHandler>& handler);
    void forgetPending();

    std::string mName;
    VXCore::HttpRequest::policy_t mPolicyClass;
    VXCore::HttpHandle mPendingHandle = VXCore::HTTP_HANDLE_INVALID;
    VXCore::HttpRequest::wptr_t mPendingRequest;
    std::weak_ptr<HttpCoroHandler> mPendingHandler;
};
void logMessageSuccess(const std::string& logtag, const std::string& url, const std::string& message);
void logMessageFail(const std::string& logtag, const std::string& url, const std::string& message);

// Requests with a structured-data body written as compact XML; no header is added. HTTP_HANDLE_INVALID when
// the request object refused the request.
VXCore::HttpHandle requestPostVXSD(VXCore::HttpRequest* request, VXCore::HttpRequest::policy_t policyId,
                                   const std::string& url, const VXSD& value,
                                   const VXCore::HttpOptions::ptr_t& options, const VXCore::HttpHeaders::ptr_t& headers,
                                   const VXCore::HttpHandler::ptr_t& handler);
VXCore::HttpHandle requestPutVXSD(VXCore::HttpRequest* request, VXCore::HttpRequest::policy_t policyId,
                                  const std::string& url, const VXSD& value, const VXCore::HttpOptions::ptr_t& options,
                                  const VXCore::HttpHeaders::ptr_t& headers,
                                  const VXCore::HttpHandler::ptr_t& handler);
} // namespace VXCoreHttpUtil
