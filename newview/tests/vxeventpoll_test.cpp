// The event-queue poll against the loopback test grid: delivery in order and exactly once across idle replies
// and dropped connections, acknowledgements, the statuses that end a poll, stopping, malformed events and the
// give-up after repeated failures. Error pauses run through a hook, so no test waits on the clock.
#include "net/vxeventpoll.h"

#include "app/vxappviewer.h"
#include "places/vxgridmanager.h"
#include "world/vxagent.h"
#include "world/vxviewerregion.h"

#include "vxhttpservicetestutil.h"
#include "vxhttptestpeer.h"

#include "../../vxmessage/tests/vxcorotestutil.h"
#include "../../vxmessage/tests/vxmessagetestutil.h"

#include "vxmessageconfig.h"
#include "vxtrans.h"

#include "vxcoros.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxlogcapture.h"
#include "vxtestgrid.h"
#include "vxthread.h"
#include "workqueue.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using VXEventPolling::Details::VXEventPollImpl;

namespace
{
const char* const CONFIG = R"(<?xml version="1.0" ?>
<vxsd><map>
  <key>messages</key><map>
    <key>TestMessage</key><map><key>trusted-sender</key><boolean>false</boolean></map>
  </map>
</map></vxsd>
)";

const char* const SENDER = "127.0.0.1:13000";

struct Seen
{
    std::vector<uint32_t> values;
    std::vector<std::string> senders;
};

void recordTestMessage(VXMessageSystem* msg, void* data)
{
    Seen* seen = static_cast<Seen*>(data);
    uint32_t value = 0;
    msg->getU32("TestBlock1", "Test2", value);
    seen->values.push_back(value);
    seen->senders.push_back(msg->getSender().getAddressAndPort());
}

boost::json::object testEvent(uint32_t value)
{
    return {{"message", "TestMessage"},
            {"body", {{"TestBlock1", {{"Test0", 1}, {"Test1", 2}, {"Test2", value}}}}}};
}

class EventPollTest : public vxhttptest::HttpServiceFixture
{
protected:
    void SetUp() override
    {
        HttpServiceFixture::SetUp();
        mLiveBefore = vxtest::readyMainCoroutines();

        ASSERT_TRUE(vxtest::writeFile(mDir.file("message.xml"), CONFIG));
        VXMessageConfig::initClass("viewer", mDir.path().string());
        mMsg = std::make_unique<vxtest::TemplateMessageSystem>();
        (*mMsg)->setHandlerFunc("TestMessage", recordTestMessage, &mSeen);
        mMainloop = std::make_shared<VX::WorkQueue>("mainloop");

        VXEventPollImpl::setPauseFunction(
            [this](float seconds)
            {
                mPauses.push_back(seconds);
                while (mHoldPause)
                {
                    vxcoro::waitOneTick();
                }
            });

        std::string error;
        ASSERT_TRUE(mGrid.start(&error)) << error;
        const auto caps = mGrid.call("/capabilities");
        ASSERT_TRUE(caps.ok()) << caps.body;
        mUrl = std::string(caps.json.at("capabilities").at("EventQueueGet").as_string());
    }

    void TearDown() override
    {
        mHoldPause = false;
        mRegion.reset();
        mPoll.reset();
        gAgent.setRegion(nullptr);
        // Stop the service, then let every coroutine still waiting receive its cancelled reply and end.
        auto stop = std::make_shared<vxhttptest::RecordingHandler>();
        mRequest->requestStopThread(stop);
        EXPECT_TRUE(tick([&] { return VXCoros::liveCount() <= mLiveBefore; }, std::chrono::seconds(10)));
        VXEventPollImpl::setPauseFunction(nullptr);
        mGrid.stop();
        mMainloop->close();
        mMainloop.reset();
        mMsg.reset();
        gViewerDisconnected = false;
        HttpServiceFixture::TearDown();
    }

    // Runs the main loop's share (reply delivery, coroutines, the work queue) until the predicate holds.
    bool tick(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        return vxtest::tickUntil(done, limit, [this] { mMainloop->runAvailable(); });
    }

    void startPoll() { mPoll = std::make_unique<VXEventPoll>(mUrl, VXHost(SENDER)); }

    bool running() const { return mPoll && mPoll->getImpl()->isRunning(); }

    boost::json::object eventQueue(const boost::json::object& args)
    {
        const auto reply = mGrid.call("/eventqueue", args);
        EXPECT_TRUE(reply.ok()) << reply.body;
        return reply.ok() ? reply.json.as_object() : boost::json::object();
    }

    // The grid's record of capability requests of one kind.
    std::vector<boost::json::object> httpLog(const std::string& kind)
    {
        std::vector<boost::json::object> entries;
        const auto reply = mGrid.call("/http-log");
        for (const auto& entry : reply.json.at("log").as_array())
        {
            if (entry.at("kind").as_string() == kind)
            {
                entries.push_back(entry.as_object());
            }
        }
        return entries;
    }

    // Waits until the grid holds a poll open, so the client is between requests no more.
    void waitPolling()
    {
        std::atomic<bool> polling{false};
        std::thread asker(
            [&]
            {
                eventQueue({{"wait_polling", true}, {"wait", 60}});
                polling = true;
            });
        EXPECT_TRUE(tick([&] { return polling.load(); }));
        asker.join();
    }

    vxtest::TempDir mDir;
    std::unique_ptr<vxtest::TemplateMessageSystem> mMsg;
    std::shared_ptr<VX::WorkQueue> mMainloop;
    vxtest::VXTestGrid mGrid;
    std::string mUrl;
    Seen mSeen;
    std::vector<float> mPauses;
    bool mHoldPause = false;
    std::unique_ptr<VXEventPoll> mPoll;
    std::unique_ptr<VXViewerRegion> mRegion;
    size_t mLiveBefore = 0;
};
} // namespace

TEST_F(EventPollTest, HundredEventsArriveInOrderOnceAcrossIdleRepliesAndDroppedConnections)
{
    eventQueue({{"idle_timeout", 0.2}, {"idle_reply", "empty"}, {"batch_max", 7}, {"drop_next", 2}});
    boost::json::array first;
    for (uint32_t i = 0; i < 40; ++i)
    {
        first.push_back(testEvent(i));
    }
    ASSERT_TRUE(mGrid.queueEvents(first));
    startPoll();
    ASSERT_TRUE(tick([&] { return mSeen.values.size() >= 40; }));

    // Let the queue run dry and answer empty at least once before the rest arrives.
    const size_t idleBefore = httpLog("eq-idle").size();
    ASSERT_TRUE(tick([&] { return httpLog("eq-idle").size() > idleBefore; }));
    eventQueue({{"drop_next", 1}});
    boost::json::array rest;
    for (uint32_t i = 40; i < 100; ++i)
    {
        rest.push_back(testEvent(i));
    }
    ASSERT_TRUE(mGrid.queueEvents(rest));
    ASSERT_TRUE(tick([&] { return mSeen.values.size() >= 100; }));
    // Whatever arrives late would show up as a duplicate after the last acknowledgement.
    ASSERT_TRUE(tick([&] { return eventQueue({})["confirmed"].as_int64() >= 100; }));

    std::vector<uint32_t> expected(100);
    for (uint32_t i = 0; i < 100; ++i)
    {
        expected[i] = i;
    }
    EXPECT_EQ(mSeen.values, expected);
    for (const std::string& sender : mSeen.senders)
    {
        EXPECT_EQ(sender, SENDER);
    }
    EXPECT_GE(httpLog("eq-dropped").size(), 3u);
    // Each dropped connection was an error waited out; a success in between starts the pauses again.
    ASSERT_FALSE(mPauses.empty());
    EXPECT_EQ(mPauses.front(), 1.f);
    EXPECT_TRUE(running());
    EXPECT_TRUE(mGrid.violations().empty());
}

TEST_F(EventPollTest, TheReplyIdIsAcknowledgedInTheNextRequest)
{
    eventQueue({{"idle_timeout", 30}});
    startPoll();
    waitPolling();
    ASSERT_TRUE(mGrid.queueEvents({testEvent(5), testEvent(6)}));
    ASSERT_TRUE(tick([&] { return mSeen.values.size() >= 2; }));
    waitPolling();

    const auto polls = httpLog("eq");
    const auto replies = httpLog("eq-reply");
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_GE(polls.size(), 2u);
    EXPECT_TRUE(polls[0].at("ack").is_null());
    EXPECT_EQ(polls.back().at("ack"), replies[0].at("id"));
    EXPECT_EQ(polls.back().at("done"), false);
    EXPECT_EQ(mSeen.values, (std::vector<uint32_t>{5, 6}));
    EXPECT_TRUE(mPauses.empty());
}

TEST_F(EventPollTest, NotFoundAndCancelEndThePoll)
{
    {
        SCOPED_TRACE("404");
        vxtest::LogCapture log;
        eventQueue({{"fail_next", 1}, {"fail_status", 404}});
        startPoll();
        ASSERT_TRUE(tick([&] { return !running(); }));
        EXPECT_TRUE(log.contains("Canceling coroutine, status: ")) << log.text();
        EXPECT_TRUE(mPauses.empty());
        EXPECT_EQ(httpLog("eq").size(), 1u);
        // The coroutine has gone, so stopping has nothing to cancel.
        mPoll.reset();
        EXPECT_TRUE(log.contains("previously stopped.  No action taken.")) << log.text();
    }
    {
        SCOPED_TRACE("cancel");
        vxtest::LogCapture log;
        eventQueue({{"idle_timeout", 60}});
        const size_t pollsBefore = httpLog("eq").size();
        startPoll();
        waitPolling();
        mPoll->getImpl()->stop();
        EXPECT_TRUE(log.contains("requesting stop for event poll coroutine <")) << log.text();
        ASSERT_TRUE(tick([&] { return !running(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(log.contains("Canceling coroutine, status: ")) << log.text();
        EXPECT_EQ(httpLog("eq").size(), pollsBefore + 1);
        EXPECT_TRUE(mPauses.empty());
    }
}

TEST_F(EventPollTest, StopDuringThePauseLeavesWithoutPostingAgain)
{
    mHoldPause = true;
    eventQueue({{"fail_next", 1}, {"fail_status", 500}});
    vxtest::LogCapture log;
    startPoll();
    ASSERT_TRUE(tick([&] { return !mPauses.empty(); }));
    EXPECT_TRUE(log.contains("Error result from VXCoreHttpUtil::HttpCoroHandler. Code ")) << log.text();
    auto impl = mPoll->getImpl();
    mPoll.reset();
    EXPECT_TRUE(impl->isDone());
    EXPECT_TRUE(impl->isRunning());
    mHoldPause = false;
    ASSERT_TRUE(tick([&] { return !impl->isRunning(); }));
    EXPECT_EQ(httpLog("eq").size(), 1u);
    EXPECT_EQ(mPauses, (std::vector<float>{1.f}));
    EXPECT_FALSE(log.contains("About to retry request."));
}

TEST_F(EventPollTest, EventsWithoutMessageAreSkippedAndWithoutBodyStillDispatched)
{
    vxtest::LogCapture log;
    eventQueue({{"idle_timeout", 30}});
    boost::json::array events;
    events.push_back(testEvent(1));
    events.push_back(boost::json::object{{"raw", {{"body", {{"TestBlock1", {{"Test2", 99}}}}}}}});
    events.push_back(testEvent(2));
    ASSERT_TRUE(mGrid.queueEvents(events));
    startPoll();
    ASSERT_TRUE(tick([&] { return mSeen.values.size() >= 2; }));
    waitPolling();
    EXPECT_EQ(mSeen.values, (std::vector<uint32_t>{1, 2}));

    // Handled directly, an event without a body still reaches its handler, which finds no fields.
    VXSD bodiless = VXSD::emptyMap();
    bodiless["message"] = "TestMessage";
    mPoll->getImpl()->handleMessage(bodiless);
    EXPECT_TRUE(log.contains("Malformed content? ")) << log.text();
    ASSERT_EQ(mSeen.values.size(), 3u);
    EXPECT_EQ(mSeen.senders.back(), SENDER);
}

TEST_F(EventPollTest, RepeatedFailuresEndThePollAndOnlyTheAgentRegionDisconnects)
{
    struct Case
    {
        const char* name;
        bool agentRegion;
        const char* expectedLine;
    };
    const Case cases[] = {
        {"neighbour", false, "> Stopping event poll for 127.0.0.1:13000 due to failures."},
        {"agent region", true, "> Forcing disconnect due to stalled main region event poll."},
    };
    ASSERT_TRUE(VXTrans::parseStrings(
        (std::filesystem::path(VX_TEST_DATA_DIR) / "../../skins/default/xui/en/strings.xml").lexically_normal()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXAppViewer app;
        vxtest::LogCapture log;
        mPauses.clear();
        const size_t pollsBefore = httpLog("eq").size();
        eventQueue({{"fail_next", 16}, {"fail_status", 500}});
        mRegion = std::make_unique<VXViewerRegion>(VXHost(SENDER));
        gAgent.setRegion(c.agentRegion ? mRegion.get() : nullptr);
        mRegion->setCapability("EventQueueGet", mUrl);
        ASSERT_TRUE(mRegion->hasEventPoll());
        ASSERT_TRUE(tick([&] { return httpLog("eq").size() >= pollsBefore + 16 && log.contains(c.expectedLine); }));

        std::vector<float> expected;
        for (int i = 0; i < 15; ++i)
        {
            expected.push_back(1.f + 3.f * i);
        }
        EXPECT_EQ(mPauses, expected);
        EXPECT_EQ(httpLog("eq").size(), pollsBefore + 16);
        EXPECT_EQ(app.isForcedDisconnect(), c.agentRegion);
        if (c.agentRegion)
        {
            std::string text;
            ASSERT_TRUE(VXTrans::findString(text, "AgentLostConnection"));
            EXPECT_EQ(app.disconnectMessage(), text);
        }
        mRegion.reset();
        gAgent.setRegion(nullptr);
    }
    VXTrans::clear();
}

TEST_F(EventPollTest, AnIdleStatusSoonAfterPostingIsAnErrorExceptA502OnTessera)
{
    struct Case
    {
        const char* name;
        bool tessera;
        int status;
        bool paused;
    };
    const Case cases[] = {
        {"502", false, 502, true},
        {"504", false, 504, true},
        {"502 on Tessera", true, 502, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXGridManager::getInstance()->setInTessera(c.tessera);
        mPauses.clear();
        vxtest::LogCapture log;
        eventQueue({{"idle_timeout", 0.05}, {"idle_reply", "status"}, {"idle_status", c.status}});
        const size_t idleBefore = httpLog("eq-idle").size();
        startPoll();
        ASSERT_TRUE(tick([&] { return httpLog("eq-idle").size() >= idleBefore + 3; }));
        EXPECT_EQ(!mPauses.empty(), c.paused);
        if (c.paused)
        {
            EXPECT_EQ(mPauses.front(), 1.f);
            EXPECT_TRUE(log.contains("Response arrived too early, status: ")) << log.text();
        }
        EXPECT_TRUE(running());
        mPoll.reset();
        ASSERT_TRUE(tick([&] { return VXCoros::liveCount() <= mLiveBefore; }));
    }
    VXGridManager::getInstance()->setInTessera(false);
}

TEST_F(EventPollTest, EventsAreDroppedOnceTheViewerHasDisconnected)
{
    vxtest::LogCapture log;
    eventQueue({{"idle_timeout", 30}});
    startPoll();
    waitPolling();
    gViewerDisconnected = true;
    ASSERT_TRUE(mGrid.queueEvents({testEvent(3)}));
    ASSERT_TRUE(tick([&] { return !running(); }));
    EXPECT_TRUE(log.contains("Dropping event messages")) << log.text();
    EXPECT_TRUE(mSeen.values.empty());
    EXPECT_EQ(httpLog("eq").size(), 1u);
}

TEST_F(EventPollTest, AReplyWithoutEventsIsWarnedAboutAndPollingGoesOn)
{
    // A peer that answers every poll with an id and no events.
    vxhttptest::HttpPeer peer;
    vxtest::LogCapture log;
    mPoll = std::make_unique<VXEventPoll>(peer.url("/reply?body=%7B'id':i3%7D"), VXHost(SENDER));
    ASSERT_TRUE(tick([&] { return peer.requests().size() >= 3; }));
    EXPECT_TRUE(log.contains("received event poll with no events or id key: ")) << log.text();
    EXPECT_TRUE(running());
    EXPECT_TRUE(mPauses.empty());
    // The acknowledgement stays undefined: no request carries the reply's id.
    for (const std::string& request : peer.requests())
    {
        EXPECT_EQ(request.find("<integer>3</integer>"), std::string::npos) << request;
    }
}
