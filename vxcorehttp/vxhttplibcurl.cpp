// Curl multi transport: per-class multi handles, completion into statuses, pipelining checks, easy-handle cache.
#include "vxhttplibcurl.h"

#include "vxhttpoprequest.h"
#include "vxhttppolicy.h"

#include "vxerror.h"
#include "vxtimer.h"

#include <curl/curl.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace VXCore
{
namespace
{
// Path and query of a URL: from the first "/" after "://"; the whole URL when there is none.
std::string urlPathAndQuery(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme != std::string::npos)
    {
        const size_t slash = url.find('/', scheme + 3);
        if (slash != std::string::npos)
        {
            return url.substr(slash);
        }
    }
    return url;
}
} // namespace

HttpLibcurl::EasyHandleCache::EasyHandleCache()
{
    mHandles.reserve(50);
}

HttpLibcurl::EasyHandleCache::~EasyHandleCache()
{
    for (CURL* handle : mHandles)
    {
        curl_easy_cleanup(handle);
    }
    if (mTemplate)
    {
        curl_easy_cleanup(mTemplate);
    }
}

CURL* HttpLibcurl::EasyHandleCache::acquire()
{
    if (!mHandles.empty())
    {
        CURL* handle = mHandles.back();
        mHandles.pop_back();
        return handle;
    }
    if (mTemplate)
    {
        return curl_easy_duphandle(mTemplate);
    }
    CURL* handle = curl_easy_init();
    if (handle)
    {
        // Cookie engine on, without a file: it survives resets and is copied with the handle, so it is set
        // once here rather than on every attempt (each setting costs curl a list node it never frees).
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    }
    return handle;
}

void HttpLibcurl::EasyHandleCache::release(CURL* handle)
{
    if (!handle)
    {
        return;
    }
    curl_easy_reset(handle);
    if (!mTemplate)
    {
        mTemplate = handle;
        return;
    }
    if (mHandles.size() == mHandles.capacity())
    {
        mHandles.reserve(mHandles.size() + 50);
    }
    mHandles.push_back(handle);
}

HttpLibcurl::HttpLibcurl(HttpService* service) : mService(service) {}

HttpLibcurl::~HttpLibcurl()
{
    shutdown();
}

void HttpLibcurl::check_curl_multi_code(int code, int curl_setopt_option)
{
    if (code != CURLM_OK)
    {
        if (curl_setopt_option)
        {
            VX_WARNS("CoreHttp") << "libcurl multi error detected:  " << curl_multi_strerror(CURLMcode(code))
                                 << ", curl_multi_setopt option:  " << curl_setopt_option << VX_ENDL;
        }
        else
        {
            VX_WARNS("CoreHttp") << "libcurl multi error detected:  " << curl_multi_strerror(CURLMcode(code))
                                 << VX_ENDL;
        }
    }
}

void HttpLibcurl::start(int policy_count)
{
    vx_assert(policy_count <= HTTP_POLICY_CLASS_LIMIT);
    if (!mMultiHandles.empty())
    {
        VX_ERRS("CoreHttp") << "ASSERT (! mMultiHandles)" << VX_ENDL;
    }
    mPolicyCount = uint32_t(policy_count);
    mMultiHandles.assign(mPolicyCount, nullptr);
    mActiveHandles.assign(mPolicyCount, 0);
    mDirtyPolicy.assign(mPolicyCount, false);
    for (uint32_t policy = 0; policy < mPolicyCount; ++policy)
    {
        mMultiHandles[policy] = curl_multi_init();
        if (!mMultiHandles[policy])
        {
            VX_ERRS("CoreHttp") << "Failed to allocate multi handle in libcurl." << VX_ENDL;
        }
        applyClassOptions(int(policy));
    }
}

void HttpLibcurl::shutdown()
{
    while (!mActiveOps.empty())
    {
        opReqPtr_t op = *mActiveOps.begin();
        mActiveOps.erase(mActiveOps.begin());
        cancelRequest(op);
    }
    for (CURLM* multi : mMultiHandles)
    {
        if (multi)
        {
            curl_multi_cleanup(multi);
        }
    }
    mMultiHandles.clear();
    mActiveHandles.clear();
    mDirtyPolicy.clear();
    mPolicyCount = 0;
}

void HttpLibcurl::applyClassOptions(int policy_class)
{
    if (policy_class < 0 || uint32_t(policy_class) >= mPolicyCount || mMultiHandles.empty())
    {
        return;
    }
    HttpPolicy& policy = mService->getPolicy();
    if (mActiveHandles[policy_class] > 0)
    {
        if (!mDirtyPolicy[policy_class])
        {
            mDirtyPolicy[policy_class] = true;
            policy.setClassStalled(policy_class, true);
        }
        return;
    }
    policy.setClassStalled(policy_class, false);
    mDirtyPolicy[policy_class] = false;
    const HttpPolicyClassOptions& options = policy.getClassOptions(policy_class);
    CURLM* multi = mMultiHandles[policy_class];
    if (options.mPipelining < 2)
    {
        check_curl_multi_code(curl_multi_setopt(multi, CURLMOPT_PIPELINING, 0L), CURLMOPT_PIPELINING);
        check_curl_multi_code(curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 0L),
                              CURLMOPT_MAX_HOST_CONNECTIONS);
    }
    else
    {
        // This curl no longer pipelines HTTP/1.1; the multiplex bit keeps HTTP/2 requests on shared connections.
        check_curl_multi_code(curl_multi_setopt(multi, CURLMOPT_PIPELINING, long(CURLPIPE_HTTP1 | CURLPIPE_MULTIPLEX)),
                              CURLMOPT_PIPELINING);
        check_curl_multi_code(curl_multi_setopt(multi, CURLMOPT_MAX_PIPELINE_LENGTH, options.mPipelining),
                              CURLMOPT_MAX_PIPELINE_LENGTH);
        check_curl_multi_code(curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, options.mPerHostConnectionLimit),
                              CURLMOPT_MAX_HOST_CONNECTIONS);
    }
    check_curl_multi_code(curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, options.mConnectionLimit),
                          CURLMOPT_MAX_TOTAL_CONNECTIONS);
}

void HttpLibcurl::addOp(const opReqPtr_t& op)
{
    if (op->mReqPolicy < 0 || uint32_t(op->mReqPolicy) >= mPolicyCount)
    {
        VX_ERRS("CoreHttp") << "ASSERT (op->mReqPolicy < mPolicyCount)" << VX_ENDL;
    }
    vx_assert(mMultiHandles[op->mReqPolicy] != NULL);
    HttpStatus status = op->prepareRequest(mService);
    if (!status)
    {
        // Nothing else would ever finish it: end it with the reason through its reply path.
        op->mStatus = status;
        op->stageFromActive(mService);
        return;
    }
    const CURLMcode code = curl_multi_add_handle(mMultiHandles[op->mReqPolicy], op->mCurlHandle);
    if (code != CURLM_OK)
    {
        check_curl_multi_code(code);
        freeHandle(op->mCurlHandle);
        op->mCurlHandle = nullptr;
        op->mStatus = HttpStatus(TYPE_CURL_MULTI, int16_t(code));
        op->stageFromActive(mService);
        return;
    }
    op->mCurlActive = true;
    mActiveOps.insert(op);
    ++mActiveHandles[op->mReqPolicy];
    if (op->mTracing > 0)
    {
        VX_INFOS("CoreHttp") << "TRACE, ToActiveQueue, Handle:  " << op->getHandle()
                             << ", Actives:  " << mActiveOps.size() << ", Readies:  "
                             << mService->getPolicy().countPending(op->mReqPolicy) << VX_ENDL;
    }
}

HttpService::ELoopSpeed HttpLibcurl::processTransport()
{
    bool completed = false;
    for (uint32_t policy = 0; policy < mPolicyCount; ++policy)
    {
        CURLM* multi = mMultiHandles[policy];
        if (!multi)
        {
            continue;
        }
        if (mActiveHandles[policy] > 0)
        {
            int running = 0;
            CURLMcode code;
            do
            {
                running = 0;
                code = curl_multi_perform(multi, &running);
            } while (code == CURLM_CALL_MULTI_PERFORM && running > 0);

            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            {
                if (msg->msg == CURLMSG_DONE)
                {
                    completeRequest(multi, msg->easy_handle, msg->data.result);
                    completed = true;
                }
                else
                {
                    VX_WARNS_ONCE("CoreHttp") << "Unexpected message from libcurl.  Msg code:  " << msg->msg
                                              << VX_ENDL;
                }
            }
        }
        else if (mDirtyPolicy[policy])
        {
            applyClassOptions(int(policy));
        }
    }
    return (completed || !mActiveOps.empty()) ? HttpService::REQUEST_SLEEP : HttpService::NORMAL;
}

void HttpLibcurl::removeFromMulti(CURLM* multi_handle, const opReqPtr_t& op)
{
    if (!multi_handle || !op->mCurlHandle)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%" PRIxPTR, uintptr_t(multi_handle));
        VX_WARNS("CoreHttp") << "Curl multi_handle or handle is NULL on remove! multi:" << buffer
                             << " h:" << op->mCurlHandle << VX_ENDL;
    }
    else
    {
        check_curl_multi_code(curl_multi_remove_handle(multi_handle, op->mCurlHandle));
        freeHandle(op->mCurlHandle);
    }
    op->mCurlHandle = nullptr;
}

bool HttpLibcurl::completeRequest(CURLM* multi_handle, CURL* handle, int status)
{
    char* privateData = nullptr;
    const CURLcode ccode = curl_easy_getinfo(handle, CURLINFO_PRIVATE, &privateData);
    if (ccode != CURLE_OK)
    {
        VX_WARNS("CoreHttp") << "libcurl error: " << ccode << " Unable to retrieve operation handle from CURL handle"
                             << VX_ENDL;
        return false;
    }
    opReqPtr_t op = HttpOperation::fromHandle(static_cast<HttpHandle>(privateData));
    if (!op)
    {
        VX_WARNS("CoreHttp") << "Unable to locate operation by handle. May have expired!" << VX_ENDL;
        return false;
    }
    if (op->mCurlHandle != handle || !op->mCurlActive)
    {
        VX_WARNS("CoreHttp") << "libcurl handle and HttpOpRequest handle in disagreement or inactive request."
                             << "  Handle:  " << handle << VX_ENDL;
        return false;
    }
    auto found = mActiveOps.find(op);
    if (found == mActiveOps.end())
    {
        VX_WARNS("CoreHttp") << "libcurl completion for request not on active list.  Continuing."
                             << "  Handle:  " << handle << VX_ENDL;
        return false;
    }
    mActiveOps.erase(found);
    --mActiveHandles[op->mReqPolicy];
    op->mCurlActive = false;

    if (op->mStatus)
    {
        op->mStatus = HttpStatus(TYPE_CURL_EASY, int16_t(status));
    }
    if (op->mStatus)
    {
        long http_status = 0;
        if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &http_status) != CURLE_OK)
        {
            op->mStatus = coreStatus(CORE_BAD_HTTP_STATUS);
        }
        else if (http_status < 100 || http_status > 999)
        {
            VX_WARNS("CoreHttp") << "Invalid HTTP response code (" << http_status << ") received from server."
                                 << VX_ENDL;
            op->mStatus = coreStatus(CORE_BAD_HTTP_STATUS);
        }
        else
        {
            char* contentType = nullptr;
            const CURLcode typeCode = curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
            if (typeCode != CURLE_OK)
            {
                VX_WARNS("CoreHttp") << "CURL error:" << typeCode << " Attempting to get content type." << VX_ENDL;
            }
            else if (contentType)
            {
                op->mReplyConType = contentType;
            }
            op->mStatus = HttpStatus(int(http_status));
        }
    }

    curl_off_t sizeDownload = 0;
    curl_off_t speedDownload = 0;
    curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &sizeDownload);
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &op->mXferTotalTime);
    curl_easy_getinfo(handle, CURLINFO_SPEED_DOWNLOAD_T, &speedDownload);
    op->mXferSizeDownload = double(sizeDownload);
    op->mXferSpeedDownload = double(speedDownload);

    bool outOfSync = false;
    bool pathChecked = false;
    if (!op->mReplyPathEcho.empty())
    {
        pathChecked = true;
        const std::string asked = urlPathAndQuery(op->mReqURL);
        if (asked != op->mReplyPathEcho)
        {
            VX_WARNS("CoreHttp") << "HTTP pipelining out of sync! Asked for: " << asked << " got "
                                 << op->mReplyPathEcho << VX_ENDL;
            outOfSync = true;
        }
    }
    if ((!pathChecked || !outOfSync) && (op->mReqOffset || op->mReqLength) && op->mStatus == HttpStatus(206))
    {
        if (op->mReplyOffset != op->mReqOffset || (op->mReqLength && op->mReqLength < op->mReplyLength))
        {
            std::ostringstream wanted;
            wanted << op->mReqOffset << "-";
            if (op->mReqLength)
            {
                wanted << (op->mReqOffset + op->mReqLength - 1);
            }
            VX_WARNS("CoreHttp") << "HTTP pipelining possibly out of sync, request wanted: " << wanted.str()
                                 << " got: " << op->mReplyOffset << "-"
                                 << (int64_t(op->mReplyOffset) + int64_t(op->mReplyLength) - 1)
                                 << " url: " << op->mReqURL << VX_ENDL;
            outOfSync = true;
        }
    }
    if (outOfSync)
    {
        op->mStatus = HttpStatus(503);
        HttpPolicy& policy = mService->getPolicy();
        for (uint32_t pclass = 0; pclass < mPolicyCount; ++pclass)
        {
            HttpPolicyClassOptions& options = policy.getClassOptions(int32_t(pclass));
            if (options.mPipelining != 0)
            {
                options.set(POLICY_OPT_PIPELINING_DEPTH, 0L);
                mDirtyPolicy[pclass] = true;
                applyClassOptions(int(pclass));
            }
        }
    }

    removeFromMulti(multi_handle, op);
    if (op->mTracing > 0)
    {
        VX_INFOS("CoreHttp") << "TRACE, RequestComplete, Handle:  " << op->getHandle()
                             << ", Status:  " << op->mStatus.toShortCode() << VX_ENDL;
    }
    return mService->getPolicy().stageAfterCompletion(op);
}

bool HttpLibcurl::cancel(void* handle)
{
    opReqPtr_t op = HttpOperation::fromHandle(handle);
    if (!op)
    {
        return false;
    }
    auto found = mActiveOps.find(op);
    if (found == mActiveOps.end())
    {
        return false;
    }
    mActiveOps.erase(found);
    cancelRequest(op);
    return true;
}

void HttpLibcurl::cancelRequest(const opReqPtr_t& op)
{
    op->mCurlActive = false;
    if (uint32_t(op->mReqPolicy) < mPolicyCount)
    {
        --mActiveHandles[op->mReqPolicy];
        removeFromMulti(mMultiHandles[op->mReqPolicy], op);
    }
    if (op->mTracing > 0)
    {
        VX_INFOS("CoreHttp") << "TRACE, RequestCanceled, Handle:  " << op->getHandle()
                             << ", Status:  " << op->mStatus.toShortCode() << VX_ENDL;
    }
    op->cancel();
}

void HttpLibcurl::Waker::wake()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mWaitingOn)
    {
        curl_multi_wakeup(mWaitingOn);
    }
}

void HttpLibcurl::waitForActivity(int milliseconds)
{
    CURLM* busy = nullptr;
    int busyClasses = 0;
    for (uint32_t policy = 0; policy < mPolicyCount; ++policy)
    {
        if (mActiveHandles[policy] > 0)
        {
            busy = mMultiHandles[policy];
            ++busyClasses;
        }
    }
    if (busyClasses == 1 && busy)
    {
        {
            std::lock_guard<std::mutex> lock(mWaker->mMutex);
            mWaker->mWaitingOn = busy;
        }
        int ready = 0;
        const CURLMcode code = curl_multi_poll(busy, nullptr, 0, milliseconds, &ready);
        {
            std::lock_guard<std::mutex> lock(mWaker->mMutex);
            mWaker->mWaitingOn = nullptr;
        }
        if (code == CURLM_OK)
        {
            return;
        }
    }
    sleep_milliseconds(uint32_t(milliseconds));
}

int HttpLibcurl::getActiveCountInClass(int policy_class) const
{
    if (uint32_t(policy_class) >= mPolicyCount)
    {
        VX_ERRS("CoreHttp") << "ASSERT (policy_class < mPolicyCount)" << VX_ENDL;
    }
    return mActiveHandles[policy_class];
}

CURL* HttpLibcurl::getHandle()
{
    return mHandleCache.acquire();
}

void HttpLibcurl::freeHandle(CURL* handle)
{
    mHandleCache.release(handle);
}
} // namespace VXCore
