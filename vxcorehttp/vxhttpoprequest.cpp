// Request operation: configuration, curl easy handle preparation, body and header callbacks, TLS hooks and
// the response handed to the request's handler.
#include "vxhttpoprequest.h"

#include "bufferarray.h"
#include "vxhttplibcurl.h"
#include "vxhttppolicy.h"
#include "vxhttpproxyhook.h"
#include "vxhttpresponse.h"
#include "vxhttpstats.h"

#include "vxerror.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VXCore
{
namespace
{
proxyHook_t& proxyHookSlot()
{
    static proxyHook_t hook;
    return hook;
}

void check_curl_easy_code(CURLcode code, int option)
{
    if (code != CURLE_OK)
    {
        VX_WARNS("CoreHttp") << "libcurl error detected:  " << curl_easy_strerror(code)
                             << ", curl_easy_setopt option:  " << option << VX_ENDL;
    }
}

#define VX_SETOPT(handle, option, value) check_curl_easy_code(curl_easy_setopt(handle, option, value), option)

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A whole unsigned decimal number of the text, within 32 bits.
bool readUnsigned(const std::string& text, unsigned int* value)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
    {
        return false;
    }
    unsigned long long result = 0;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
        {
            return false;
        }
        result = result * 10 + unsigned(c - '0');
        if (result > 0xFFFFFFFFull)
        {
            return false;
        }
    }
    *value = unsigned(result);
    return true;
}
// Each header as "name: value", in list order.
curl_slist* appendHeadersToList(const HttpHeaders& headers, curl_slist* list)
{
    for (const auto& [name, value] : headers)
    {
        const std::string line = name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    return list;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
// libcurl 7.88 keeps the list behind CURLOPT_COOKIEFILE of a multi transfer until the process ends; the
// transport sets it once per easy handle, so the loss is bounded, and the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcurl.so\n";
}
#endif

void setProxyHook(proxyHook_t hook)
{
    proxyHookSlot() = std::move(hook);
}

const proxyHook_t& getProxyHook()
{
    return proxyHookSlot();
}

HttpOpRequest::HttpOpRequest() = default;

HttpOpRequest::~HttpOpRequest()
{
    if (mReqBody)
    {
        mReqBody->release();
        mReqBody = nullptr;
    }
    if (mCurlHandle)
    {
        // A handle still lent to this operation is no longer in any multi handle.
        curl_easy_cleanup(mCurlHandle);
        mCurlHandle = nullptr;
    }
    if (mCurlHeaders)
    {
        curl_slist_free_all(mCurlHeaders);
        mCurlHeaders = nullptr;
    }
    delete[] mCurlTemp;
    mCurlTemp = nullptr;
    mCurlTempLen = 0;
    releaseReplyBody();
}

void HttpOpRequest::releaseReplyBody()
{
    if (mReplyBody)
    {
        mReplyBody->release();
        mReplyBody = nullptr;
    }
}

const std::string& HttpOpRequest::methodToString(int method)
{
    static const std::string names[] = {"GET", "POST", "PUT", "DELETE", "PATCH", "COPY", "MOVE"};
    static const std::string unknown("UNKNOWN");
    return (method >= HOR_GET && method <= HOR_MOVE) ? names[method] : unknown;
}

void HttpOpRequest::stageFromRequest(HttpService* service)
{
    service->getPolicy().queueOp(std::static_pointer_cast<HttpOpRequest>(shared_from_this()));
}

void HttpOpRequest::stageFromReady(HttpService* service)
{
    service->getTransport().addOp(std::static_pointer_cast<HttpOpRequest>(shared_from_this()));
}

void HttpOpRequest::checkReplyBodyAgainstRange()
{
    if (mReplyLength && mReplyBody)
    {
        const size_t size = mReplyBody->size();
        if (size && size != mReplyLength)
        {
            mStatus = coreStatus(CORE_BAD_CONTENT_RANGE);
        }
    }
}

void HttpOpRequest::stageFromActive(HttpService*)
{
    checkReplyBodyAgainstRange();
    if (mCurlHeaders)
    {
        curl_slist_free_all(mCurlHeaders);
        mCurlHeaders = nullptr;
    }
    delete[] mCurlTemp;
    mCurlTemp = nullptr;
    mCurlTempLen = 0;
    addAsReply();
}

void HttpOpRequest::deliverReply()
{
    if (!mUserHandler)
    {
        return;
    }
    HttpResponse* response = new HttpResponse();
    response->setStatus(mStatus);
    response->setBody(mReplyBody);
    response->setHeaders(mReplyHeaders);
    response->setRequestURL(mReqURL);
    response->setRequestMethod(methodToString(mReqMethod));
    if (mReplyOffset || mReplyLength)
    {
        response->setRange(uint32_t(mReplyOffset), uint32_t(mReplyLength), uint32_t(mReplyFullLength));
    }
    response->setContentType(mReplyConType);
    response->setRetries(mPolicyRetries, mPolicy503Retries);
    auto stats = std::make_shared<HttpResponse::TransferStats>();
    stats->mSizeDownload = mXferSizeDownload;
    stats->mTotalTime = mXferTotalTime;
    stats->mSpeedDownload = mXferSpeedDownload;
    response->setTransferStats(stats);
    mUserHandler->onCompleted(getHandle(), response);
    response->release();
}

HttpStatus HttpOpRequest::cancel()
{
    mStatus = coreStatus(CORE_OP_CANCELED);
    addAsReply();
    return HttpStatus();
}

void HttpOpRequest::configureCommon(int32_t policy_id, const std::string& url, BufferArray* body,
                                const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers)
{
    mProcFlags = 0;
    mReqPolicy = policy_id;
    mReqURL = url;
    if (body)
    {
        body->addRef();
        mReqBody = body;
    }
    if (headers && !mReqHeaders)
    {
        mReqHeaders = headers;
    }
    if (options && !mReqOptions)
    {
        mReqOptions = options;
        if (options->getWantHeaders())
        {
            mProcFlags |= FLAG_KEEP_REPLY_HEADERS;
        }
        if (options->getUseRetryAfter())
        {
            mProcFlags |= FLAG_HONOUR_RETRY_AFTER;
        }
        mPolicyRetryLimit = int(std::min<uint32_t>(options->getRetries(), 100));
        mTracing = std::max(mTracing, std::clamp(options->getTrace(), 0, 3));
        mPolicyMinRetryBackoff = std::min<uint64_t>(options->getMinBackoff(), 20000000);
        mPolicyMaxRetryBackoff =
            std::max(std::min<uint64_t>(options->getMaxBackoff(), 20000000), mPolicyMinRetryBackoff);
    }
}

HttpStatus HttpOpRequest::configureGet(int32_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                                       const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, nullptr, options, headers);
    mReqMethod = HOR_GET;
    return HttpStatus();
}

HttpStatus HttpOpRequest::configureGetRange(int32_t policy_id, const std::string& url, size_t offset, size_t len,
                                                const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, nullptr, options, headers);
    mReqMethod = HOR_GET;
    mReqOffset = int32_t(offset);
    mReqLength = len;
    if (offset || len)
    {
        mProcFlags |= FLAG_SCAN_CONTENT_RANGE;
    }
    return HttpStatus();
}

HttpStatus HttpOpRequest::configurePost(int32_t policy_id, const std::string& url, BufferArray* body,
                                        const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, body, options, headers);
    mReqMethod = HOR_POST;
    return HttpStatus();
}

HttpStatus HttpOpRequest::configurePut(int32_t policy_id, const std::string& url, BufferArray* body,
                                       const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, body, options, headers);
    mReqMethod = HOR_PUT;
    return HttpStatus();
}

HttpStatus HttpOpRequest::configurePatch(int32_t policy_id, const std::string& url, BufferArray* body,
                                         const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, body, options, headers);
    mReqMethod = HOR_PATCH;
    return HttpStatus();
}

HttpStatus HttpOpRequest::configureDelete(int32_t policy_id, const std::string& url,
                                          const HttpOptions::ptr_t& options, const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, nullptr, options, headers);
    mReqMethod = HOR_DELETE;
    return HttpStatus();
}

HttpStatus HttpOpRequest::configureCopy(int32_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                                        const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, nullptr, options, headers);
    mReqMethod = HOR_COPY;
    return HttpStatus();
}

HttpStatus HttpOpRequest::configureMove(int32_t policy_id, const std::string& url, const HttpOptions::ptr_t& options,
                                        const HttpHeaders::ptr_t& headers)
{
    configureCommon(policy_id, url, nullptr, options, headers);
    mReqMethod = HOR_MOVE;
    return HttpStatus();
}

HttpStatus HttpOpRequest::prepareRequest(HttpService* service)
{
    mCurlActive = false;
    mCurlHandle = nullptr;
    mCurlService = nullptr;
    if (mCurlHeaders)
    {
        curl_slist_free_all(mCurlHeaders);
        mCurlHeaders = nullptr;
    }
    mCurlBodyPos = 0;
    releaseReplyBody();
    mReplyOffset = 0;
    mReplyLength = 0;
    mReplyFullLength = 0;
    mReplyHeaders.reset();
    mReplyConType.clear();

    HttpPolicy& policy = service->getPolicy();
    const HttpPolicyClassOptions& classOptions = policy.getClassOptions(mReqPolicy);
    const HttpPolicyGlobal& global = policy.getGlobalOptions();

    mCurlHandle = service->getTransport().getHandle();
    if (!mCurlHandle)
    {
        VX_WARNS("CoreHttp") << "Failed to allocate libcurl easy handle.  Continuing." << VX_ENDL;
        return coreStatus(CORE_NO_RESOURCE);
    }
    CURL* h = mCurlHandle;
    void* self = getHandle();

    VX_SETOPT(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    VX_SETOPT(h, CURLOPT_NOSIGNAL, 1L);
    VX_SETOPT(h, CURLOPT_NOPROGRESS, 1L);
    VX_SETOPT(h, CURLOPT_URL, mReqURL.c_str());
    VX_SETOPT(h, CURLOPT_PRIVATE, self);
    VX_SETOPT(h, CURLOPT_ACCEPT_ENCODING, "");
    VX_SETOPT(h, CURLOPT_AUTOREFERER, 1L);
    VX_SETOPT(h, CURLOPT_MAXREDIRS, 10L);
    VX_SETOPT(h, CURLOPT_WRITEFUNCTION, &HttpOpRequest::writeCallback);
    VX_SETOPT(h, CURLOPT_WRITEDATA, self);
    VX_SETOPT(h, CURLOPT_READFUNCTION, &HttpOpRequest::readCallback);
    VX_SETOPT(h, CURLOPT_READDATA, self);
    curl_seek_callback seek = [](void* userdata, curl_off_t offset, int origin) -> int
    { return HttpOpRequest::seekCallback(userdata, int64_t(offset), origin); };
    VX_SETOPT(h, CURLOPT_SEEKFUNCTION, seek);
    VX_SETOPT(h, CURLOPT_SEEKDATA, self);
    // The cookie engine is switched on once per easy handle by the transport's handle cache.
    VX_SETOPT(h, CURLOPT_USERAGENT, "Orrelis");
    if (global.mSslCtxCallback)
    {
        mCallbackSSLVerify = global.mSslCtxCallback;
        curl_ssl_ctx_callback ctxCallback = [](CURL* handle, void* sslctx, void* userdata) -> CURLcode
        { return CURLcode(HttpOpRequest::sslContextCallback(handle, sslctx, userdata)); };
        VX_SETOPT(h, CURLOPT_SSL_CTX_FUNCTION, ctxCallback);
        VX_SETOPT(h, CURLOPT_SSL_CTX_DATA, self);
    }
    const HttpOptions* options = mReqOptions.get();
    VX_SETOPT(h, CURLOPT_FOLLOWLOCATION, long(options ? options->getFollowRedirects() : 1));
    VX_SETOPT(h, CURLOPT_SSL_VERIFYPEER,
              long(options ? options->getSSLVerifyPeer() : HttpOptions::getDefaultSSLVerifyPeer()));
    VX_SETOPT(h, CURLOPT_SSL_VERIFYHOST, long((options && options->getSSLVerifyHost()) ? 2 : 0));
    VX_SETOPT(h, CURLOPT_NOBODY, long(options ? options->getHeadersOnly() : 0));
    if (options && options->getLastModified())
    {
        VX_SETOPT(h, CURLOPT_TIMECONDITION, long(CURL_TIMECOND_IFMODSINCE));
        VX_SETOPT(h, CURLOPT_TIMEVALUE, long(int32_t(options->getLastModified())));
    }
    VX_SETOPT(h, CURLOPT_DNS_CACHE_TIMEOUT, long(options ? options->getDNSCacheTimeout() : -1));

    if (global.mUseLLProxy)
    {
        if (const proxyHook_t& hook = getProxyHook())
        {
            hook(h);
        }
    }
    else if (!global.mHttpProxy.empty())
    {
        VX_SETOPT(h, CURLOPT_PROXY, global.mHttpProxy.c_str());
        VX_SETOPT(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    }
    if (!global.mCAPath.empty())
    {
        VX_SETOPT(h, CURLOPT_CAPATH, global.mCAPath.c_str());
    }
    if (!global.mCAFile.empty())
    {
        VX_SETOPT(h, CURLOPT_CAINFO, global.mCAFile.c_str());
    }

    const long bodySize = mReqBody ? long(int32_t(mReqBody->size())) : 0L;
    switch (mReqMethod)
    {
    case HOR_GET:
        if (!(options && options->getHeadersOnly()))
        {
            VX_SETOPT(h, CURLOPT_HTTPGET, 1L);
        }
        break;
    case HOR_POST:
        VX_SETOPT(h, CURLOPT_POST, 1L);
        VX_SETOPT(h, CURLOPT_ACCEPT_ENCODING, "");
        VX_SETOPT(h, CURLOPT_POSTFIELDS, static_cast<void*>(nullptr));
        VX_SETOPT(h, CURLOPT_POSTFIELDSIZE, bodySize);
        mCurlHeaders = curl_slist_append(mCurlHeaders, "Expect:");
        break;
    case HOR_PATCH:
        VX_SETOPT(h, CURLOPT_CUSTOMREQUEST, "PATCH");
        [[fallthrough]];
    case HOR_PUT:
        VX_SETOPT(h, CURLOPT_UPLOAD, 1L);
        VX_SETOPT(h, CURLOPT_INFILESIZE, bodySize);
        mCurlHeaders = curl_slist_append(mCurlHeaders, "Expect:");
        break;
    case HOR_DELETE:
        VX_SETOPT(h, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case HOR_COPY:
        VX_SETOPT(h, CURLOPT_CUSTOMREQUEST, "COPY");
        break;
    case HOR_MOVE:
        VX_SETOPT(h, CURLOPT_CUSTOMREQUEST, "MOVE");
        break;
    default:
        VX_ERRS("CoreHttp") << "Invalid HTTP method in request:  " << mReqMethod << ".  Can't recover." << VX_ENDL;
        break;
    }

    mCurlHeaders = curl_slist_append(mCurlHeaders, "Connection: keep-alive");
    mCurlHeaders = curl_slist_append(mCurlHeaders, "Keep-alive: 300");

    if (mTracing >= 2)
    {
        VX_SETOPT(h, CURLOPT_VERBOSE, 1L);
        VX_SETOPT(h, CURLOPT_DEBUGDATA, self);
        curl_debug_callback debug = [](CURL* handle, curl_infotype info, char* buffer, size_t len,
                                       void* userdata) -> int
        { return HttpOpRequest::debugCallback(handle, int(info), buffer, len, userdata); };
        VX_SETOPT(h, CURLOPT_DEBUGFUNCTION, debug);
    }

    if (mReqMethod == HOR_GET && (mReqOffset || mReqLength))
    {
        char range_line[64];
        if (mReqLength)
        {
            std::snprintf(range_line, sizeof(range_line), "Range: bytes=%lu-%lu", (unsigned long)uint32_t(mReqOffset),
                          (unsigned long)uint32_t(mReqOffset + mReqLength - 1));
        }
        else
        {
            std::snprintf(range_line, sizeof(range_line), "Range: bytes=%lu-", (unsigned long)uint32_t(mReqOffset));
        }
        mCurlHeaders = curl_slist_append(mCurlHeaders, range_line);
    }

    mCurlHeaders = curl_slist_append(mCurlHeaders, "Pragma:");

    long connectTimeout = 30;
    long transferTimeout = 30;
    if (options)
    {
        // Applied as signed values, so a "negative" timeout means none.
        connectTimeout = std::clamp<long>(int32_t(options->getTimeout()), 0, 3600);
        const long transfer = int32_t(options->getTransferTimeout());
        transferTimeout = transfer <= 0 ? connectTimeout : std::min<long>(transfer, 3600);
    }
    if (classOptions.mPipelining > 1)
    {
        transferTimeout *= 2;
        if (std::getenv("VIEWERASSET"))
        {
            VX_SETOPT(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2_0));
        }
    }
    VX_SETOPT(h, CURLOPT_TIMEOUT, transferTimeout);
    VX_SETOPT(h, CURLOPT_CONNECTTIMEOUT, connectTimeout);

    if (mReqHeaders)
    {
        mCurlHeaders = appendHeadersToList(*mReqHeaders, mCurlHeaders);
    }
    VX_SETOPT(h, CURLOPT_HTTPHEADER, mCurlHeaders);

    if (mProcFlags & (FLAG_SCAN_CONTENT_RANGE | FLAG_KEEP_REPLY_HEADERS | FLAG_HONOUR_RETRY_AFTER))
    {
        VX_SETOPT(h, CURLOPT_HEADERFUNCTION, &HttpOpRequest::headerCallback);
        VX_SETOPT(h, CURLOPT_HEADERDATA, self);
    }
    mCurlService = service;
    return HttpStatus();
}

size_t HttpOpRequest::writeCallback(void* data, size_t size, size_t nmemb, void* userdata)
{
    ptr_t op = fromHandle(userdata);
    if (!op)
    {
        return 0;
    }
    if (!op->mReplyBody)
    {
        op->mReplyBody = new BufferArray();
    }
    const size_t count = op->mReplyBody->append(data, size * nmemb);
    if (HTTPStats* stats = HTTPStats::instance())
    {
        stats->recordDataDown(count);
    }
    return count;
}

size_t HttpOpRequest::readCallback(void* data, size_t size, size_t nmemb, void* userdata)
{
    ptr_t op = fromHandle(userdata);
    if (!op || !op->mReqBody)
    {
        return 0;
    }
    const size_t bodySize = op->mReqBody->size();
    if (op->mCurlBodyPos > bodySize)
    {
        VX_WARNS("CoreHttp") << "Request body position beyond body size.  Truncating request body." << VX_ENDL;
        return 0;
    }
    const size_t count = std::min(bodySize - op->mCurlBodyPos, size * nmemb);
    const size_t read = op->mReqBody->read(op->mCurlBodyPos, data, count);
    if (HTTPStats* stats = HTTPStats::instance())
    {
        stats->recordDataUp(read);
    }
    op->mCurlBodyPos += read;
    return read;
}

int HttpOpRequest::seekCallback(void* userdata, int64_t offset, int origin)
{
    ptr_t op = fromHandle(userdata);
    if (!op || !op->mReqBody)
    {
        return CURL_SEEKFUNC_OK;
    }
    size_t newPos;
    if (origin == SEEK_SET)
    {
        newPos = size_t(offset);
    }
    else if (origin == SEEK_CUR)
    {
        newPos = size_t(int64_t(op->mCurlBodyPos) + offset);
    }
    else if (origin == SEEK_END)
    {
        newPos = size_t(int64_t(op->mReqBody->size()) + offset);
    }
    else
    {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    if (newPos >= op->mReqBody->size())
    {
        VX_WARNS("CoreHttp") << "Attempt to seek to position outside post body." << VX_ENDL;
        return CURL_SEEKFUNC_CANTSEEK;
    }
    op->mCurlBodyPos = newPos;
    return CURL_SEEKFUNC_OK;
}

int HttpOpRequest::parseRetryAfter(const std::string& value)
{
    if (value.empty())
    {
        return 0;
    }
    errno = 0;
    char* end = nullptr;
    const long seconds = std::strtol(value.c_str(), &end, 10);
    if (errno != 0 || end != value.c_str() + value.size() || seconds <= 0 || seconds > 0x7FFFFFFF)
    {
        return 0;
    }
    return int(seconds);
}

HttpOpRequest::ERangeParse HttpOpRequest::parseContentRange(const std::string& value, unsigned int* first,
                                                            unsigned int* last, unsigned int* length)
{
    // Tokens split at blanks and tabs: a unit, then the range.
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < value.size() && tokens.size() < 2)
    {
        while (pos < value.size() && isBlank(value[pos]))
        {
            ++pos;
        }
        const size_t start = pos;
        while (pos < value.size() && !isBlank(value[pos]))
        {
            ++pos;
        }
        if (pos > start)
        {
            tokens.push_back(value.substr(start, pos - start));
        }
    }
    if (tokens.size() < 2)
    {
        return RANGE_UNRECOGNISED;
    }
    std::string unit = tokens[0];
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (unit != "bytes")
    {
        return RANGE_UNRECOGNISED;
    }
    const std::string& range = tokens[1];
    const size_t dash = range.find('-');
    const size_t slash = range.find('/');
    if (dash == std::string::npos || slash == std::string::npos || slash < dash)
    {
        return RANGE_UNRECOGNISED;
    }
    unsigned int lo = 0;
    unsigned int hi = 0;
    if (!readUnsigned(range.substr(0, dash), &lo) || !readUnsigned(range.substr(dash + 1, slash - dash - 1), &hi))
    {
        return RANGE_UNRECOGNISED;
    }
    const std::string total = range.substr(slash + 1);
    unsigned int full = 0;
    if (total == "*")
    {
        if (hi < lo)
        {
            return RANGE_BAD;
        }
        *first = lo;
        *last = hi;
        *length = 0;
        return RANGE_OK;
    }
    if (!readUnsigned(total, &full))
    {
        return RANGE_UNRECOGNISED;
    }
    if (hi < lo || hi >= full)
    {
        return RANGE_BAD;
    }
    *first = lo;
    *last = hi;
    *length = full;
    return RANGE_OK;
}

size_t HttpOpRequest::headerCallback(void* data, size_t size, size_t nmemb, void* userdata)
{
    ptr_t op = fromHandle(userdata);
    const size_t wanted = size * nmemb;
    if (op)
    {
        op->processHeaderLine(static_cast<const char*>(data), wanted);
    }
    return wanted;
}

void HttpOpRequest::processHeaderLine(const char* line, size_t length)
{
    static const char statusLine[] = "HTTP/";
    const size_t statusLen = sizeof(statusLine) - 1;
    if (length >= statusLen && std::memcmp(line, statusLine, statusLen) == 0)
    {
        mReplyOffset = 0;
        mReplyLength = 0;
        mReplyFullLength = 0;
        mReplyRetryAfter = 0;
        mStatus = HttpStatus();
        if (mReplyHeaders)
        {
            mReplyHeaders->clear();
        }
        return;
    }
    size_t wanted = length;
    if (wanted && line[wanted - 1] == '\n')
    {
        --wanted;
        if (wanted && line[wanted - 1] == '\r')
        {
            --wanted;
        }
    }
    if (wanted >= mCurlTempLen)
    {
        const size_t capacity = 2 * wanted + 1;
        char* grown = new char[capacity];
        delete[] mCurlTemp;
        mCurlTemp = grown;
        mCurlTempLen = capacity;
    }
    std::memcpy(mCurlTemp, line, wanted);
    mCurlTemp[wanted] = '\0';

    const std::string text(mCurlTemp, wanted);
    std::string name;
    std::string value;
    bool hasValue = false;
    const size_t colon = text.find(':');
    if (colon != std::string::npos)
    {
        size_t start = 0;
        size_t end = colon;
        while (start < end && isBlank(text[start]))
        {
            ++start;
        }
        while (end > start && isBlank(text[end - 1]))
        {
            --end;
        }
        name = text.substr(start, end - start);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        size_t vstart = colon + 1;
        while (vstart < text.size() && isBlank(text[vstart]))
        {
            ++vstart;
        }
        value = text.substr(vstart);
        hasValue = true;
    }
    else
    {
        size_t start = 0;
        while (start < text.size() && isBlank(text[start]))
        {
            ++start;
        }
        name = text.substr(start);
    }
    if (name.empty())
    {
        return;
    }
    if (name == "x-vx-url" && hasValue && !value.empty())
    {
        mReplyPathEcho = value;
    }
    if (mProcFlags & FLAG_KEEP_REPLY_HEADERS)
    {
        if (!mReplyHeaders)
        {
            mReplyHeaders = std::make_shared<HttpHeaders>();
        }
        mReplyHeaders->append(name, hasValue ? value : std::string());
    }
    if ((mProcFlags & FLAG_SCAN_CONTENT_RANGE) && hasValue && !value.empty() && name == "content-range")
    {
        unsigned int first = 0;
        unsigned int last = 0;
        unsigned int full = 0;
        switch (parseContentRange(value, &first, &last, &full))
        {
        case RANGE_OK:
            mReplyOffset = int32_t(first);
            mReplyLength = size_t(last) - first + 1;
            mReplyFullLength = full;
            break;
        case RANGE_BAD:
            mStatus = coreStatus(CORE_BAD_CONTENT_RANGE);
            break;
        case RANGE_UNRECOGNISED:
            VX_INFOS_ONCE("CoreHttp") << "Problem parsing odd Content-Range header:  '" << text << "'.  Ignoring."
                                      << VX_ENDL;
            break;
        }
    }
    if ((mProcFlags & FLAG_HONOUR_RETRY_AFTER) && hasValue && !value.empty() && name == "retry-after")
    {
        const int seconds = parseRetryAfter(value);
        if (seconds > 0)
        {
            mReplyRetryAfter = seconds;
        }
    }
}

std::string HttpOpRequest::escapeDebugData(const char* buffer, size_t len, bool scrub)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    const size_t count = std::min<size_t>(len, 200);
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c >= 0x20 && c <= 0x7E)
        {
            out.push_back(char(c));
        }
        else if (scrub)
        {
            out.push_back(' ');
        }
        else
        {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

int HttpOpRequest::debugCallback(CURL*, int info, char* buffer, size_t len, void* userdata)
{
    ptr_t op = fromHandle(userdata);
    if (!op || op->mTracing < 2)
    {
        return 0;
    }
    const char* tag = nullptr;
    std::string text;
    const size_t handed = std::min<size_t>(len, 256);
    switch (info)
    {
    case CURLINFO_TEXT:
        tag = "TEXT";
        text = escapeDebugData(buffer, handed, true);
        break;
    case CURLINFO_HEADER_IN:
        tag = "HEADERIN";
        text = escapeDebugData(buffer, handed, true);
        break;
    case CURLINFO_HEADER_OUT:
        tag = "HEADEROUT";
        text = escapeDebugData(buffer, handed, true);
        break;
    case CURLINFO_DATA_IN:
    case CURLINFO_DATA_OUT:
        tag = info == CURLINFO_DATA_IN ? "DATAIN" : "DATAOUT";
        if (op->mTracing >= 3)
        {
            text = escapeDebugData(buffer, handed, false);
        }
        else
        {
            text = std::to_string(len) + " Bytes";
        }
        break;
    default:
        return 0;
    }
    VX_INFOS("CoreHttp") << "TRACE, LibcurlDebug, Handle:  " << op->getHandle() << ", Type:  " << tag
                         << ", Data:  " << text << VX_ENDL;
    return 0;
}

int HttpOpRequest::sslContextCallback(CURL*, void* sslctx, void* userdata)
{
    ptr_t op = fromHandle(userdata);
    if (!op || !op->mCallbackSSLVerify)
    {
        return CURLE_OK;
    }
    SSL_CTX* ctx = static_cast<SSL_CTX*>(sslctx);
    const bool verifyPeer =
        op->mReqOptions ? op->mReqOptions->getSSLVerifyPeer() : HttpOptions::getDefaultSSLVerifyPeer();
    SSL_CTX_set_verify(ctx, verifyPeer ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
    // Without peer verification the certificate is not judged at all: a failing check would otherwise still
    // fail the request through its status.
    if (verifyPeer)
    {
        SSL_CTX_set_cert_verify_callback(
            ctx, [](X509_STORE_CTX* store, void* arg) -> int { return HttpOpRequest::certVerifyCallback(store, arg); },
            userdata);
    }
    return CURLE_OK;
}

int HttpOpRequest::certVerifyCallback(void* storeContext, void* userdata)
{
    ptr_t op = fromHandle(userdata);
    if (!op || !op->mCallbackSSLVerify)
    {
        return 0;
    }
    const HttpStatus status = op->mCallbackSSLVerify(op->mReqURL, op->mUserHandler, storeContext);
    op->mStatus = status;
    return status ? 1 : 0;
}

void HttpOpCancel::stageFromRequest(HttpService* service)
{
    if (!service->cancel(mHandle))
    {
        mStatus = coreStatus(CORE_HANDLE_NOT_FOUND);
    }
    addAsReply();
}

HttpStatus HttpOpSetGet::configureSet(EPolicyOption opt, int32_t pclass, long value)
{
    if (int(opt) < 0 || opt >= POLICY_OPT_LAST || !policyOptionDescriptor(opt).mIsLong)
    {
        return coreStatus(CORE_INVALID_ARG);
    }
    if (!policyOptionDescriptor(opt).mIsDynamic)
    {
        return coreStatus(CORE_OPT_NOT_DYNAMIC);
    }
    mReqOption = opt;
    mReqClass = pclass;
    mReqDoSet = true;
    mReqValue = value;
    return HttpStatus();
}

void HttpOpSetGet::stageFromRequest(HttpService* service)
{
    if (mReqDoSet)
    {
        mStatus = service->setPolicyOption(mReqOption, mReqClass, mReqValue, &mReplyValue);
    }
    addAsReply();
}
} // namespace VXCore
