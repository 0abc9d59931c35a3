// A region's event queue: a long poll that hands each event it receives to the message handlers.
#pragma once

#include "vxsd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VXHost;

namespace VXCore
{
class HttpRequest;
}

namespace VXCoreHttpUtil
{
class HttpCoroutineAdapter;
}

namespace VXEventPolling
{
namespace Details
{
class VXEventPollImpl : public std::enable_shared_from_this<VXEventPollImpl>
{
public:
    typedef std::shared_ptr<VXEventPollImpl> ptr_t;
    // How the coroutine waits out the pause after an error; empty: it suspends for the real time.
    typedef std::function<void(float seconds)> pause_func_t;

    explicit VXEventPollImpl(const VXHost& sender);
    ~VXEventPollImpl();
    VXEventPollImpl(const VXEventPollImpl&) = delete;
    VXEventPollImpl& operator=(const VXEventPollImpl&) = delete;

    void start(const std::string& url);
    void stop();
    // Dispatches one {"message", "body"} event at once.
    void handleMessage(const VXSD& event);

    int32_t getPollNumber() const { return mCounter; }
    bool isDone() const { return mDone; }
    // Whether the coroutine is still in its loop.
    bool isRunning() const { return mRunning; }

    // Lets tests run the error pauses through a clock they control.
    static void setPauseFunction(pause_func_t pause);

private:
    void eventPollCoro(std::string url);
    // Takes the events and the acknowledgement out of a successful reply.
    void handleReply(VXSD& result, VXSD& acknowledge);
    void pause(float seconds);

    bool mDone = false;
    bool mRunning = false;
    std::shared_ptr<VXCore::HttpRequest> mHttpRequest;
    uint32_t mHttpPolicy = 0;
    std::string mSenderIp;
    int32_t mCounter = 0;
    std::weak_ptr<VXCoreHttpUtil::HttpCoroutineAdapter> mAdapter;
};
} // namespace Details
} // namespace VXEventPolling

class VXEventPoll
{
public:
    VXEventPoll(const std::string& pollURL, const VXHost& sender);
    virtual ~VXEventPoll();
    VXEventPoll(const VXEventPoll&) = delete;
    VXEventPoll& operator=(const VXEventPoll&) = delete;

    // The poll itself, which outlives this handle while its coroutine runs.
    const VXEventPolling::Details::VXEventPollImpl::ptr_t& getImpl() const { return mImpl; }

private:
    VXEventPolling::Details::VXEventPollImpl::ptr_t mImpl;
};
