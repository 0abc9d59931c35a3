// The event-queue long poll: one coroutine per region that posts {"ack", "done"}, hands the events of each
// reply to the main loop for dispatch, and retries failures with a growing pause.
#include "net/vxeventpoll.h"

#include "app/vxappviewer.h"
#include "net/vxappcorehttp.h"
#include "places/vxgridmanager.h"
#include "world/vxagent.h"
#include "world/vxviewerregion.h"

#include "vxhttpcoroutineadapter.h"
#include "vxhttpheaders.h"
#include "vxhttpoptions.h"
#include "vxhttprequest.h"

#include "vxcontrol.h"
#include "vxcontrolcache.h"
#include "vxcoros.h"
#include "vxerror.h"
#include "vxeventcoro.h"
#include "vxhost.h"
#include "vxmessagesystem.h"
#include "vxsdserialize.h"
#include "vxsdutil.h"
#include "vxtimer.h"
#include "vxtrans.h"
#include "workqueue.h"

#include <new>
#include <sstream>

namespace VXEventPolling
{
namespace Details
{
namespace
{
// Every poll of the process gets the next number, which its log lines carry.
std::atomic<int32_t> sNextCounter{1};

VXEventPollImpl::pause_func_t& pauseFunction()
{
    static VXEventPollImpl::pause_func_t pause;
    return pause;
}

// An error after this many consecutive retries ends the poll.
constexpr int MAX_EVENT_POLL_HTTP_ERRORS = 15;
// A long poll that ends without events this soon after it was posted is a failure, not a quiet reply.
constexpr double EVENT_POLL_ERROR_RETRY_SECONDS_MIN = 10.0;
constexpr float EVENT_POLL_ERROR_RETRY_SECONDS_INC = 3.0f;
constexpr float EVENT_POLL_ERROR_RETRY_SECONDS = 1.0f;

void dispatchEvent(const std::string& msgName, const VXSD& message)
{
    if (!gMessageSystem)
    {
        VX_WARNS("VXEventPollImpl") << "No message system for event " << msgName << VX_ENDL;
        return;
    }
    try
    {
        gMessageSystem->dispatch(msgName, message);
    }
    catch (const std::bad_alloc&)
    {
        VXError::showOutOfMemoryWarning();
        VX_ERRS("VXCoros") << "Bad memory allocation in handleMessage() for " << msgName << VX_ENDL;
    }
}
} // namespace

VXEventPollImpl::VXEventPollImpl(const VXHost& sender)
    : mHttpRequest(std::make_shared<VXCore::HttpRequest>()),
      mSenderIp(sender.getAddressAndPort()),
      mCounter(sNextCounter++)
{
    // Without the application's HTTP set-up (tools, tests) the default class carries the poll.
    if (VXAppCoreHttp* app = VXAppCoreHttp::instance())
    {
        mHttpPolicy = app->getPolicyId(VXAppCoreHttp::HTTP_CLASS_LONG_POLL);
    }
}

VXEventPollImpl::~VXEventPollImpl() = default;

void VXEventPollImpl::setPauseFunction(pause_func_t pause)
{
    pauseFunction() = std::move(pause);
}

void VXEventPollImpl::start(const std::string& url)
{
    if (url.empty())
    {
        return;
    }
    ptr_t self = shared_from_this();
    std::string coroName = VXCoros::getInstance()->launch("VXEventPollImpl::eventPollCoro",
                                                          [self, url]() { self->eventPollCoro(url); });
    VX_INFOS("VXEventPollImpl") << coroName << " with  url '" << url << VX_ENDL;
}

void VXEventPollImpl::stop()
{
    mDone = true;
    if (auto adapter = mAdapter.lock())
    {
        VX_INFOS() << "requesting stop for event poll coroutine <" << mCounter << ">" << VX_ENDL;
        // The waiting request ends at once with the cancelled status, which ends the loop.
        adapter->cancelSuspendedOperation();
    }
    else
    {
        VX_INFOS() << "Coroutine for poll <" << mCounter << "> previously stopped.  No action taken." << VX_ENDL;
    }
}

void VXEventPollImpl::pause(float seconds)
{
    if (pauseFunction())
    {
        pauseFunction()(seconds);
        return;
    }
    vxcoro::suspendForSeconds(seconds);
}

void VXEventPollImpl::handleMessage(const VXSD& event)
{
    const std::string msgName = event["message"].asString();
    VXSD message = VXSD::emptyMap();
    message["sender"] = mSenderIp;
    if (event.has("body"))
    {
        message["body"] = event["body"];
    }
    else
    {
        VX_WARNS() << "Malformed content? " << vx_sd_debug_string(event) << VX_ENDL;
    }
    dispatchEvent(msgName, message);
}

void VXEventPollImpl::handleReply(VXSD& result, VXSD& acknowledge)
{
    if (result.type() != VXSD::TypeMap || !result.has("events") || result["events"].type() != VXSD::TypeArray || !result.has("id"))
    {
        VX_WARNS("VXEventPollImpl") << " <" << mCounter << "> received event poll with no events or id key: "
                                    << result << VX_ENDL;
        return;
    }
    acknowledge = result["id"];
    if (acknowledge.type() == VXSD::TypeUndefined)
    {
        VX_WARNS("VXEventPollImpl") << " id undefined" << VX_ENDL;
    }
    VXSD& events = result["events"];
    VX_DEBUGS("VXEventPollImpl") << " <" << mCounter << "> " << events.size() << "events (id " << acknowledge << ")"
                                 << VX_ENDL;

    // Looked up per reply rather than once, so that events are never posted to a queue that has closed.
    std::shared_ptr<VX::WorkQueue> mainloop = VX::WorkQueue::getInstance("mainloop");
    for (size_t i = 0; i < events.size(); ++i)
    {
        VXSD& event = events[i];
        if (!event.has("message"))
        {
            continue;
        }
        if (!mainloop || mainloop->isClosed())
        {
            handleMessage(event);
            continue;
        }
        const std::string msgName = event["message"].asString();
        bool posted = false;
        try
        {
            // The body crosses to the main loop in binary form, so the task holds no part of the reply and
            // no reference to this poll, which may be gone by the time it runs.
            std::ostringstream out;
            VXSDBinaryFormatter(false, std::string(), VXSDFormatter::FORMAT_NONE).format(event["body"], out);
            std::string text = out.str();
            posted = mainloop->tryPost(
                [msgName, text = std::move(text), sender = mSenderIp]()
                {
                    VXSD body;
                    std::istringstream in(text);
                    VXSDBinaryParser().parse(in, body, int64_t(text.size()), -1);
                    VXSD message = VXSD::emptyMap();
                    message["sender"] = sender;
                    message["body"] = body;
                    dispatchEvent(msgName, message);
                });
        }
        catch (const std::bad_alloc&)
        {
            VXError::showOutOfMemoryWarning();
            VX_ERRS("VXCoros") << "Bad memory allocation in eventPollCoro for " << msgName << VX_ENDL;
        }
        if (posted)
        {
            event["body"] = VXSD();
        }
        else
        {
            // A closed queue (shut-down) or a full one, which this thread would wait on forever since it is the
            // one that empties it: deliver here rather than drop the event or hang.
            handleMessage(event);
        }
    }
}

void VXEventPollImpl::eventPollCoro(std::string url)
{
    auto adapter = std::make_shared<VXCoreHttpUtil::HttpCoroutineAdapter>("EventPoller", mHttpPolicy);
    VXSD acknowledge;
    int errorCount = 0;
    mRunning = true;
    struct RunningFlag
    {
        bool& flag;
        ~RunningFlag() { flag = false; }
    } runningFlag{mRunning};

    VX_DEBUGS("VXEventPollImpl") << " <" << mCounter << "> entering coroutine." << VX_ENDL;
    mAdapter = adapter;

    static VXCachedControl<uint32_t> sCoreRetries(gSavedSettings, "HYEventPollCoreRetries", 0, "Declared In Code");
    const uint32_t retries = sCoreRetries();
    auto httpOpts = std::make_shared<VXCore::HttpOptions>();
    httpOpts->setRetries(retries);
    VX_DEBUGS("VXEventPollImpl") << "<" << mCounter << "> Event poll vxcore retries set to " << retries << " for "
                                 << mSenderIp << VX_ENDL;
    const bool inTessera = VXGridManager::getInstance()->isInTessera();
    if (inTessera)
    {
        httpOpts->setTransferTimeout(60);
    }

    VXTimer requestTimer;
    while (!mDone)
    {
        VXSD request = VXSD::emptyMap();
        request["ack"] = acknowledge;
        request["done"] = mDone;
        requestTimer.reset();
        VX_DEBUGS("VXEventPollImpl") << " <" << mCounter << "> posting and yielding." << VX_ENDL;
        VXSD result = adapter->postAndSuspend(mHttpRequest, url, request, httpOpts,
                                              std::make_shared<VXCore::HttpHeaders>());

        if (gViewerDisconnected)
        {
            VX_INFOS("VXEventPollImpl") << "Dropping event messages" << VX_ENDL;
            break;
        }

        const VXSD& httpResults = result["http_result"];
        const VXCore::HttpStatus status = VXCoreHttpUtil::HttpCoroutineAdapter::statusFromResult(httpResults);
        if (status)
        {
            errorCount = 0;
            handleReply(result, acknowledge);
            continue;
        }

        const double elapsed = requestTimer.getElapsedSecondsF64();
        if (inTessera && status == VXCore::HttpStatus(502))
        {
            VX_DEBUGS("VXEventPollImpl") << "Received HTTP 502 - start new request." << VX_ENDL;
            errorCount = 0;
            continue;
        }
        if (status == VXCore::HttpStatus(VXCore::TYPE_CURL_EASY, 28) || status == VXCore::HttpStatus(502) ||
            status == VXCore::HttpStatus(499) || status == VXCore::HttpStatus(503) ||
            status == VXCore::HttpStatus(504))
        {
            if (elapsed >= EVENT_POLL_ERROR_RETRY_SECONDS_MIN)
            {
                VX_DEBUGS("VXEventPollImpl") << "No events, from: " << mSenderIp << " status: " << status.getStatus()
                                             << VX_ENDL;
                errorCount = 0;
                continue;
            }
            VX_WARNS("VXEventPollImpl") << "Response arrived too early, status: " << status.toShortCode()
                                        << ", time passed: " << elapsed << "s" << ", vxcore retries: " << retries
                                        << ", sender: " << mSenderIp << VX_ENDL;
        }
        else if (status == VXCore::HttpStatus(VXCore::TYPE_CORE, VXCore::CORE_OP_CANCELED) ||
                 status == VXCore::HttpStatus(404))
        {
            VX_WARNS("VXEventPollImpl") << "<" << mCounter << "> Canceling coroutine, status: " << status.toShortCode()
                                        << ", time passed: " << elapsed << "s" << ", vxcore retries: " << retries
                                        << ", sender: " << mSenderIp << VX_ENDL;
            break;
        }
        else if (status.isHttpStatus())
        {
            VX_WARNS("VXEventPollImpl") << "<" << mCounter << "> Error result from VXCoreHttpUtil::HttpCoroHandler. Code "
                                        << status.toShortCode() << ": '" << httpResults["message"] << "'" << VX_ENDL;
        }
        else
        {
            VX_WARNS("VXEventPollImpl") << "<" << mCounter << "> Error from poll request returned from libraries. "
                                        << status.toShortCode() << VX_ENDL;
        }

        if (errorCount >= MAX_EVENT_POLL_HTTP_ERRORS)
        {
            mDone = true;
            VXViewerRegion* regionp = gAgent.getRegion();
            if (regionp && regionp->getHost().getAddressAndPort() == mSenderIp)
            {
                VX_WARNS("VXEventPollImpl") << "< " << mCounter
                                            << "> Forcing disconnect due to stalled main region event poll." << VX_ENDL;
                if (VXAppViewer* app = VXAppViewer::instance())
                {
                    app->disconnectWithMessage(VXTrans::getString("AgentLostConnection"));
                }
            }
            else
            {
                VX_WARNS("VXEventPollImpl") << "< " << mCounter << "> Stopping event poll for " << mSenderIp
                                            << " due to failures." << VX_ENDL;
            }
            break;
        }

        const float waitToRetry = EVENT_POLL_ERROR_RETRY_SECONDS + errorCount * EVENT_POLL_ERROR_RETRY_SECONDS_INC;
        ++errorCount;
        VX_WARNS("VXEventPollImpl") << "<" << mCounter << "> Retrying in " << waitToRetry
                                    << " seconds, error count is now " << errorCount << ", vxcore retries: " << retries
                                    << ", sender: " << mSenderIp << VX_ENDL;
        pause(waitToRetry);
        if (mDone || gViewerDisconnected)
        {
            break;
        }
        VX_INFOS("VXEventPollImpl") << "<" << mCounter << "> About to retry request." << VX_ENDL;
    }

    VX_DEBUGS("VXEventPollImpl") << " <" << mCounter << "> Leaving coroutine." << VX_ENDL;
}
} // namespace Details
} // namespace VXEventPolling

VXEventPoll::VXEventPoll(const std::string& pollURL, const VXHost& sender)
    : mImpl(std::make_shared<VXEventPolling::Details::VXEventPollImpl>(sender))
{
    mImpl->start(pollURL);
}

VXEventPoll::~VXEventPoll()
{
    mImpl->stop();
}
