// Coroutine HTTP adapter: body preparation, default headers, issuing, suspending until the result map arrives,
// cancelling, and the per-frame reply polling.
#include "vxhttpcoroutineadapter.h"

#include "vxhttpcorohandler.h"

#include "bufferarray.h"
#include "bufferstream.h"

#include "vxcoros.h"
#include "vxerror.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxfile.h"
#include "vxfilesystem.h"
#include "vxsdjson.h"
#include "vxsdserialize.h"

#include <cstdio>
#include <iterator>
#include <mutex>
#include <vector>

namespace VXCoreHttpUtil
{
namespace
{
std::mutex sPortSourceMutex;
std::function<int()> sPortSource;

// The request's body in a new buffer; the caller releases its reference once the request is queued.
VXCore::BufferArray* bufferFrom(const std::string& bytes)
{
    auto* body = new VXCore::BufferArray();
    body->append(bytes.data(), bytes.size());
    return body;
}

VXCore::BufferArray* xmlBody(const VXSD& value)
{
    auto* body = new VXCore::BufferArray();
    VXCore::BufferArrayStream stream(body);
    VXSDSerialize::toXML(value, stream);
    return body;
}

VXCore::BufferArray* jsonBody(const VXSD& value, const char* tag)
{
    const std::string text = VxsdToJsonText(value);
    VX_WARNS(tag) << "JSON Generates: \"" << text << "\"" << VX_ENDL;
    return bufferFrom(text);
}

// Holds the creator's reference of a body made for one call.
struct BodyRef
{
    explicit BodyRef(VXCore::BufferArray* body) : mBody(body) {}
    ~BodyRef()
    {
        if (mBody)
        {
            mBody->release();
        }
    }
    BodyRef(const BodyRef&) = delete;
    BodyRef& operator=(const BodyRef&) = delete;
    VXCore::BufferArray* mBody;
};
} // namespace

HttpRequestPumper::HttpRequestPumper(const VXCore::HttpRequest::ptr_t& request) : mHttpRequest(request)
{
    mBoundListener = VXEventPumps::getInstance()->getOrCreate("mainloop").listen(
        std::string(), [this](const VXSD& event) { return onMainLoop(event); });
}

HttpRequestPumper::~HttpRequestPumper()
{
    if (mBoundListener.connected())
    {
        mBoundListener.disconnect();
    }
    mHttpRequest.reset();
}

bool HttpRequestPumper::onMainLoop(const VXSD&)
{
    if (mHttpRequest && mHttpRequest->getStatus() != VXCore::coreStatus(VXCore::CORE_OP_CANCELED))
    {
        mHttpRequest->update(0);
    }
    return false;
}

HttpCoroutineAdapter::HttpCoroutineAdapter(std::string name, VXCore::HttpRequest::policy_t policyId)
    : mName(std::move(name)), mPolicyClass(policyId)
{
}

HttpCoroutineAdapter::~HttpCoroutineAdapter()
{
    try
    {
        cancelSuspendedOperation();
    }
    catch (...)
    {
        VX_FATAL_UNHANDLED_EXCEPTION("");
    }
}

void HttpCoroutineAdapter::setUdpListenPortSource(std::function<int()> source)
{
    std::lock_guard<std::mutex> lock(sPortSourceMutex);
    sPortSource = std::move(source);
}

HttpCoroutineAdapter::headers_t HttpCoroutineAdapter::addDefaultHeaders(headers_t headers)
{
    if (!headers)
    {
        headers = std::make_shared<VXCore::HttpHeaders>();
    }
    if (!headers->find(VXCore::HttpConstants::HEADER_OUT_ACCEPT))
    {
        headers->append(VXCore::HttpConstants::HEADER_OUT_ACCEPT, VXCore::HttpConstants::CONTENT_TYPE_VXSD_XML);
    }
    if (!headers->find(VXCore::HttpConstants::HEADER_OUT_CONTENT_TYPE))
    {
        headers->append(VXCore::HttpConstants::HEADER_OUT_CONTENT_TYPE,
                        VXCore::HttpConstants::CONTENT_TYPE_VXSD_XML);
    }
    if (!headers->find("X-Aervale-UDP-Listen-Port"))
    {
        std::function<int()> source;
        {
            std::lock_guard<std::mutex> lock(sPortSourceMutex);
            source = sPortSource;
        }
        if (source)
        {
            if (const int port = source())
            {
                char text[16];
                std::snprintf(text, sizeof(text), "%d", port);
                headers->append("X-Aervale-UDP-Listen-Port", text);
            }
        }
    }
    return headers;
}

VXSD HttpCoroutineAdapter::issueAndSuspend(const request_t& request, const std::string& url,
                                           const std::string& pumpName, EHandlerKind kind, headers_t headers,
                                           const issue_t& issue)
{
    auto pump = std::make_shared<VXEventStream>(pumpName, true);
    std::shared_ptr<HttpCoroHandler> handler;
    switch (kind)
    {
    case HANDLER_RAW:
        handler = std::make_shared<HttpCoroRawHandler>(pump);
        break;
    case HANDLER_JSON:
        handler = std::make_shared<HttpCoroJSONHandler>(pump);
        break;
    default:
        handler = std::make_shared<HttpCoroVXSDHandler>(pump);
        break;
    }
    HttpRequestPumper pumper(request);
    headers = addDefaultHeaders(std::move(headers));
    const VXCore::HttpHandle handle = issue(handler, headers);
    if (handle == VXCore::HTTP_HANDLE_INVALID)
    {
        return buildImmediateErrorResult(request, url);
    }
    rememberPending(handle, request, handler);
    VXSD result = vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), *pump, VXSD());
    forgetPending();
    return result;
}

VXSD HttpCoroutineAdapter::getAndSuspend(request_t request, const std::string& url, options_t options,
                                         headers_t headers)
{
    return issueAndSuspend(request, url, mName + "Reply", HANDLER_VXSD, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestGet(mPolicyClass, url, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::getJsonAndSuspend(request_t request, const std::string& url, options_t options,
                                             headers_t headers)
{
    return issueAndSuspend(request, url, mName + "Reply", HANDLER_JSON, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestGet(mPolicyClass, url, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::getRawAndSuspend(request_t request, const std::string& url, options_t options,
                                            headers_t headers)
{
    return issueAndSuspend(request, url, mName + "Reply", HANDLER_RAW, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestGet(mPolicyClass, url, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::postBufferAndSuspend(const request_t& request, const std::string& url,
                                                VXCore::BufferArray* body, EHandlerKind kind,
                                                const std::string& pumpName, const options_t& options,
                                                const headers_t& headers)
{
    return issueAndSuspend(request, url, pumpName, kind, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestPost(mPolicyClass, url, body, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::putBufferAndSuspend(const request_t& request, const std::string& url,
                                               VXCore::BufferArray* body, EHandlerKind kind,
                                               const std::string& pumpName, const options_t& options,
                                               const headers_t& headers)
{
    return issueAndSuspend(request, url, pumpName, kind, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestPut(mPolicyClass, url, body, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::postAndSuspend(request_t request, const std::string& url, const VXSD& body,
                                          options_t options, headers_t headers)
{
    BodyRef ref(xmlBody(body));
    return postBufferAndSuspend(request, url, ref.mBody, HANDLER_VXSD, mName, options, headers);
}

VXSD HttpCoroutineAdapter::postAndSuspend(request_t request, const std::string& url, VXCore::BufferArray* rawbody,
                                          options_t options, headers_t headers)
{
    return postBufferAndSuspend(request, url, rawbody, HANDLER_VXSD, mName, options, headers);
}

VXSD HttpCoroutineAdapter::postRawAndSuspend(request_t request, const std::string& url, VXCore::BufferArray* rawbody,
                                             options_t options, headers_t headers)
{
    return postBufferAndSuspend(request, url, rawbody, HANDLER_RAW, mName, options, headers);
}

VXSD HttpCoroutineAdapter::postJsonAndSuspend(request_t request, const std::string& url, const VXSD& body,
                                              options_t options, headers_t headers)
{
    BodyRef ref(jsonBody(body, "Http::post"));
    return postBufferAndSuspend(request, url, ref.mBody, HANDLER_JSON, mName, options, headers);
}

VXSD HttpCoroutineAdapter::postFileAndSuspend(request_t request, const std::string& url, const std::string& fileName,
                                              options_t options, headers_t headers)
{
    BodyRef ref(new VXCore::BufferArray());
    vxifstream in(fileName, std::ios_base::in | std::ios_base::binary);
    if (in.is_open())
    {
        char chunk[65536];
        while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
        {
            ref.mBody->append(chunk, size_t(in.gcount()));
        }
        in.close();
    }
    return postBufferAndSuspend(request, url, ref.mBody, HANDLER_VXSD, mName, options, headers);
}

VXSD HttpCoroutineAdapter::postFileAndSuspend(request_t request, const std::string& url, const VXUUID& assetId,
                                              VXAssetType::EType assetType, options_t options, headers_t headers)
{
    BodyRef ref(new VXCore::BufferArray());
    VXFileSystem file(assetId, assetType, VXFileSystem::READ);
    const int32_t size = file.getSize();
    if (size > 0)
    {
        std::vector<uint8_t> block(static_cast<size_t>(size));
        if (file.read(block.data(), size))
        {
            ref.mBody->append(block.data(), size_t(file.getBytesRead()));
        }
    }
    return postBufferAndSuspend(request, url, ref.mBody, HANDLER_VXSD, mName, options, headers);
}

VXSD HttpCoroutineAdapter::putAndSuspend(request_t request, const std::string& url, const VXSD& body,
                                         options_t options, headers_t headers)
{
    BodyRef ref(xmlBody(body));
    return putBufferAndSuspend(request, url, ref.mBody, HANDLER_VXSD, mName + "Reply", options, headers);
}

VXSD HttpCoroutineAdapter::putJsonAndSuspend(request_t request, const std::string& url, const VXSD& body,
                                             options_t options, headers_t headers)
{
    BodyRef ref(jsonBody(body, "Http::put"));
    return putBufferAndSuspend(request, url, ref.mBody, HANDLER_JSON, mName, options, headers);
}

VXSD HttpCoroutineAdapter::patchAndSuspend(request_t request, const std::string& url, const VXSD& body,
                                           options_t options, headers_t headers)
{
    BodyRef ref(xmlBody(body));
    VXCore::BufferArray* raw = ref.mBody;
    return issueAndSuspend(request, url, mName + "Reply", HANDLER_VXSD, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestPatch(mPolicyClass, url, raw, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::deleteAndSuspend(request_t request, const std::string& url, options_t options,
                                            headers_t headers)
{
    return issueAndSuspend(request, url, mName + "Reply", HANDLER_VXSD, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestDelete(mPolicyClass, url, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::deleteJsonAndSuspend(request_t request, const std::string& url, options_t options,
                                                headers_t headers)
{
    return issueAndSuspend(request, url, mName + "Reply", HANDLER_JSON, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestDelete(mPolicyClass, url, options, sent, handler); });
}

VXSD HttpCoroutineAdapter::copyAndSuspend(request_t request, const std::string& url, const std::string& dest,
                                          options_t options, headers_t headers)
{
    if (!headers)
    {
        headers = std::make_shared<VXCore::HttpHeaders>();
    }
    headers->append(VXCore::HttpConstants::HEADER_OUT_DESTINATION, dest);
    return issueAndSuspend(request, url, mName + "Reply", HANDLER_VXSD, headers,
                           [&](const VXCore::HttpHandler::ptr_t& handler, const headers_t& sent)
                           { return request->requestCopy(mPolicyClass, url, options, sent, handler); });
}

void HttpCoroutineAdapter::cancelSuspendedOperation()
{
    request_t request = mPendingRequest.lock();
    std::shared_ptr<HttpCoroHandler> handler = mPendingHandler.lock();
    if (request && handler && mPendingHandle != VXCore::HTTP_HANDLE_INVALID)
    {
        const VXCore::HttpHandle handle = mPendingHandle;
        forgetPending();
        VX_INFOS() << "Canceling yielding request!" << VX_ENDL;
        request->requestCancel(handle, handler);
    }
}

VXCore::HttpStatus HttpCoroutineAdapter::statusFromResult(const VXSD& result)
{
    return VXCore::HttpStatus(VXCore::HttpStatus::type_enum_t(result["type"].asInteger()),
                              int16_t(result["status"].asInteger()));
}

VXSD HttpCoroutineAdapter::buildImmediateErrorResult(const request_t& request, const std::string& url)
{
    const VXCore::HttpStatus status = request->getStatus();
    VX_WARNS("CoreHTTP") << "Error posting to " << url << " Status=" << status.getStatus()
                         << " message = " << status.getMessage() << VX_ENDL;
    VXSD entry = VXSD::emptyMap();
    writeStatus(status, url, entry);
    VXSD result = VXSD::emptyMap();
    result["http_result"] = entry;
    return result;
}

void HttpCoroutineAdapter::rememberPending(VXCore::HttpHandle handle, const request_t& request,
                                           const std::shared_ptr<HttpCoroHandler>& handler)
{
    mPendingHandle = handle;
    mPendingRequest = request;
    mPendingHandler = handler;
}

void HttpCoroutineAdapter::forgetPending()
{
    mPendingHandle = VXCore::HTTP_HANDLE_INVALID;
    mPendingRequest.reset();
    mPendingHandler.reset();
}
void HttpCoroutineAdapter::trivialCoro(int method, const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                       const VXSD& postData, const completionCallback_t& success,
                                       const completionCallback_t& failure)
{
    static const char* const names[] = {"genericGetCoro", "genericPostCoro", "genericDelCoro"};
    static const char* const verbs[] = {"Generic GET for ", "Generic POST for ", "Generic DEL for "};
    HttpCoroutineAdapter adapter(names[method], policyId);
    auto request = std::make_shared<VXCore::HttpRequest>();
    auto options = std::make_shared<VXCore::HttpOptions>();
    options->setWantHeaders(true);
    auto headers = std::make_shared<VXCore::HttpHeaders>();
    VX_INFOS("HttpCoroutineAdapter", names[method]) << verbs[method] << url << VX_ENDL;
    VXSD result;
    switch (method)
    {
    case 1:
        result = adapter.postAndSuspend(request, url, postData, options, headers);
        break;
    case 2:
        result = adapter.deleteAndSuspend(request, url, options, headers);
        break;
    default:
        result = adapter.getAndSuspend(request, url, options, headers);
        break;
    }
    const VXSD httpResults = result["http_result"];
    if (!statusFromResult(httpResults))
    {
        if (failure)
        {
            failure(httpResults);
        }
    }
    else if (success)
    {
        success(result);
    }
}

void HttpCoroutineAdapter::trivialGetCoro(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                          const completionCallback_t& success, const completionCallback_t& failure)
{
    trivialCoro(0, url, policyId, VXSD(), success, failure);
}

void HttpCoroutineAdapter::trivialPostCoro(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                           const VXSD& postData, const completionCallback_t& success,
                                           const completionCallback_t& failure)
{
    trivialCoro(1, url, policyId, postData, success, failure);
}

void HttpCoroutineAdapter::trivialDelCoro(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                          const completionCallback_t& success, const completionCallback_t& failure)
{
    trivialCoro(2, url, policyId, VXSD(), success, failure);
}

void HttpCoroutineAdapter::launchGetWithCallbacks(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                                  completionCallback_t success, completionCallback_t failure)
{
    VXCoros::getInstance()->launch("HttpCoroutineAdapter::genericGetCoro",
                                   [url, policyId, success, failure]
                                   { trivialGetCoro(url, policyId, success, failure); });
}

void HttpCoroutineAdapter::launchPostWithCallbacks(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                                   const VXSD& postData, completionCallback_t success,
                                                   completionCallback_t failure)
{
    VXCoros::getInstance()->launch("HttpCoroutineAdapter::genericPostCoro",
                                   [url, policyId, postData, success, failure]
                                   { trivialPostCoro(url, policyId, postData, success, failure); });
}

void HttpCoroutineAdapter::launchDeleteWithCallbacks(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                                                     completionCallback_t success, completionCallback_t failure)
{
    VXCoros::getInstance()->launch("HttpCoroutineAdapter::genericDelCoro",
                                   [url, policyId, success, failure]
                                   { trivialDelCoro(url, policyId, success, failure); });
}

void HttpCoroutineAdapter::postWithLogMessages(const std::string& url, const VXSD& postData,
                                               const std::string& successMsg, const std::string& failureMsg)
{
    completionCallback_t success;
    completionCallback_t failure;
    if (!successMsg.empty())
    {
        success = [url, successMsg](const VXSD&) { logMessageSuccess("HttpCoroutineAdapter", url, successMsg); };
    }
    if (!failureMsg.empty())
    {
        failure = [url, failureMsg](const VXSD&) { logMessageFail("HttpCoroutineAdapter", url, failureMsg); };
    }
    launchPostWithCallbacks(url, VXCore::HttpRequest::DEFAULT_POLICY_ID, postData, success, failure);
}

void logMessageSuccess(const std::string& logtag, const std::string& url, const std::string& message)
{
    VX_INFOS() << logtag << " Success '" << message << "' for " << url << VX_ENDL;
}

void logMessageFail(const std::string& logtag, const std::string& url, const std::string& message)
{
    VX_WARNS("CoreHTTP") << logtag << " Possible failure '" << message << "' for " << url << VX_ENDL;
}

VXCore::HttpHandle requestPostVXSD(VXCore::HttpRequest* request, VXCore::HttpRequest::policy_t policyId,
                                   const std::string& url, const VXSD& value,
                                   const VXCore::HttpOptions::ptr_t& options, const VXCore::HttpHeaders::ptr_t& headers,
                                   const VXCore::HttpHandler::ptr_t& handler)
{
    BodyRef ref(xmlBody(value));
    return request->requestPost(policyId, url, ref.mBody, options, headers, handler);
}

VXCore::HttpHandle requestPutVXSD(VXCore::HttpRequest* request, VXCore::HttpRequest::policy_t policyId,
                                  const std::string& url, const VXSD& value, const VXCore::HttpOptions::ptr_t& options,
                                  const VXCore::HttpHeaders::ptr_t& headers,
                                  const VXCore::HttpHandler::ptr_t& handler)
{
    BodyRef ref(xmlBody(value));
    return request->requestPut(policyId, url, ref.mBody, options, headers, handler);
}
} // namespace VXCoreHttpUtil
