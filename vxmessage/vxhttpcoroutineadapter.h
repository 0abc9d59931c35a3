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
    bool pollRequest(const VXSD&);

    boost::signals2::connection mBoundListener;
    VXCore::HttpRequest::ptr_t mHttpRequest;
};

class HttpCoroutineAdapter
{
public:
    typedef std::shared_ptr<HttpCoroutineAdapter> ptr_t;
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
} // namespace VXCoreHttpUtil
