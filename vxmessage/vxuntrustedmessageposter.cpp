// The HTTP poster of structured-data messages: one coroutine per message, so the message system may start the
// next message while a post waits for its reply.
#include "vxuntrustedmessageposter.h"

#include "vxcircuitdata.h"
#include "vxcoros.h"
#include "vxerror.h"
#include "vxhttpcoroutineadapter.h"
#include "vxmessagesystem.h"

#include <memory>

namespace
{
// Off the main grid a region may be slow or gone; a minute is enough and a retry only repeats the message.
constexpr uint32_t OFF_GRID_TIMEOUT_SECONDS = 60;
} // namespace

namespace VXUntrustedMessagePoster
{
void install()
{
    VXMessageSystem::setUntrustedMessagePoster(&postMessage);
}

void postMessage(const std::string& url, const std::string& name, const VXSD& body,
                 std::function<void(int32_t)> completion)
{
    // Read now, as the message is sent; the coroutine must not reach back into the message system later.
    const bool onMainGrid = gMessageSystem ? gMessageSystem->isOnMainGrid() : true;
    VXCoros::getInstance()->launch("VXMessageSystem::sendUntrustedSimulatorMessageCoro",
                                   [url, name, body, completion = std::move(completion), onMainGrid]
                                   { postMessageCoro(url, name, body, completion, onMainGrid); });
}

void postMessageCoro(const std::string& url, const std::string& name, const VXSD& body,
                     const std::function<void(int32_t)>& completion, bool onMainGrid)
{
    auto adapter = std::make_shared<VXCoreHttpUtil::HttpCoroutineAdapter>("untrustedSimulatorMessage",
                                                                          VXCore::HttpRequest::DEFAULT_POLICY_ID);
    auto request = std::make_shared<VXCore::HttpRequest>();
    auto options = std::make_shared<VXCore::HttpOptions>();
    if (!onMainGrid)
    {
        options->setRetries(0);
        options->setTimeout(OFF_GRID_TIMEOUT_SECONDS);
        options->setTransferTimeout(OFF_GRID_TIMEOUT_SECONDS);
    }
    if (url.empty())
    {
        VX_WARNS() << "sendUntrustedSimulatorMessageCoro called with empty capability!" << VX_ENDL;
        return;
    }

    VXSD postData = VXSD::emptyMap();
    postData["message"] = name;
    postData["body"] = body;
    const VXSD result = adapter->postAndSuspend(request, url, postData, options, VXCore::HttpHeaders::ptr_t());
    const VXCore::HttpStatus status =
        VXCoreHttpUtil::HttpCoroutineAdapter::statusFromResult(result["http_result"]);
    if (completion)
    {
        completion(status ? VX_RESULT_OK : VX_RESULT_TIMED_OUT);
    }
}
} // namespace VXUntrustedMessagePoster
