// Conditional and raw-body launchers on the coroutine HTTP adapter.
#include "hycorehttputil.h"

#include "bufferarray.h"

#include "vxcoros.h"
#include "vxerror.h"

namespace HYCoreHttpUtil
{
namespace
{
// The failure callback with the "http_result" entry, or the success callback with the whole result.
void finish(const VXSD& result, const completionCallback_t& success, const completionCallback_t& failure)
{
    const VXSD httpResults = result["http_result"];
    if (!VXCoreHttpUtil::HttpCoroutineAdapter::statusFromResult(httpResults))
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

VXCore::HttpOptions::ptr_t optionsOrWantHeaders(VXCore::HttpOptions::ptr_t options)
{
    if (!options)
    {
        options = std::make_shared<VXCore::HttpOptions>();
        options->setWantHeaders(true);
    }
    return options;
}

// Keeps the launcher's reference to a raw body until the coroutine ends.
struct SharedBody
{
    explicit SharedBody(VXCore::BufferArray* body) : mBody(body) {}
    ~SharedBody() { mBody->release(); }
    SharedBody(const SharedBody&) = delete;
    SharedBody& operator=(const SharedBody&) = delete;
    VXCore::BufferArray* mBody;
};
} // namespace

void trivialGetCoro(const std::string& url, int64_t lastModified, const completionCallback_t& success,
                    const completionCallback_t& failure)
{
    VXCoreHttpUtil::HttpCoroutineAdapter adapter("trivialGetCoro", VXCore::HttpRequest::DEFAULT_POLICY_ID);
    auto request = std::make_shared<VXCore::HttpRequest>();
    auto options = std::make_shared<VXCore::HttpOptions>();
    options->setWantHeaders(true);
    options->setLastModified(lastModified);
    auto headers = std::make_shared<VXCore::HttpHeaders>();
    finish(adapter.getAndSuspend(request, url, options, headers), success, failure);
}

void trivialGetCoroRaw(const std::string& url, VXCore::HttpRequest::policy_t policyId,
                       const VXCore::HttpHeaders::ptr_t& headers, const VXCore::HttpOptions::ptr_t& options,
                       const completionCallback_t& success, const completionCallback_t& failure)
{
    VXCoreHttpUtil::HttpCoroutineAdapter adapter("genericGetCoro", policyId);
    auto request = std::make_shared<VXCore::HttpRequest>();
    VX_INFOS("HttpCoroutineAdapter", "genericGetCoroRaw") << "Generic GET for " << url << VX_ENDL;
    finish(adapter.getRawAndSuspend(request, url, optionsOrWantHeaders(options), headers), success, failure);
}

void trivialPostCoroRaw(const std::string& url, VXCore::HttpRequest::policy_t policyId, VXCore::BufferArray* body,
                        const VXCore::HttpHeaders::ptr_t& headers, const VXCore::HttpOptions::ptr_t& options,
                        const completionCallback_t& success, const completionCallback_t& failure)
{
    VXCoreHttpUtil::HttpCoroutineAdapter adapter("genericPostCoroRaw", policyId);
    auto request = std::make_shared<VXCore::HttpRequest>();
    VX_INFOS("HttpCoroutineAdapter", "genericPostCoroRaw") << "Generic POST for " << url << VX_ENDL;
    finish(adapter.postRawAndSuspend(request, url, body, optionsOrWantHeaders(options), headers), success, failure);
}

void launchGetWithCallbacks(const std::string& url, int64_t lastModified, completionCallback_t success,
                            completionCallback_t failure)
{
    VXCoros::getInstance()->launch("HttpCoroutineAdapter::genericGetCoro",
                                   [url, lastModified, success, failure]
                                   { trivialGetCoro(url, lastModified, success, failure); });
}

void launchGetRawWithCallbacks(const std::string& url, completionCallback_t success, completionCallback_t failure,
                               VXCore::HttpHeaders::ptr_t headers, VXCore::HttpOptions::ptr_t options)
{
    VXCoros::getInstance()->launch(
        "HttpCoroutineAdapter::genericGetCoroRaw",
        [url, success, failure, headers, options]
        { trivialGetCoroRaw(url, VXCore::HttpRequest::DEFAULT_POLICY_ID, headers, options, success, failure); });
}

void launchPostRawWithCallbacks(const std::string& url, const std::string& body, completionCallback_t success,
                                completionCallback_t failure, VXCore::HttpHeaders::ptr_t headers,
                                VXCore::HttpOptions::ptr_t options)
{
    auto* buffer = new VXCore::BufferArray();
    buffer->append(body.data(), body.size());
    auto shared = std::make_shared<SharedBody>(buffer);
    VXCoros::getInstance()->launch("HttpCoroutineAdapter::genericPostCoroRaw",
                                   [url, shared, success, failure, headers, options]
                                   {
                                       trivialPostCoroRaw(url, VXCore::HttpRequest::DEFAULT_POLICY_ID, shared->mBody,
                                                          headers, options, success, failure);
                                   });
}
} // namespace HYCoreHttpUtil
