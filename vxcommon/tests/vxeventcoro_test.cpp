// Coroutine waits: request and reply over pumps, consuming replies, time-outs, frames, and stopping while waiting.
#include "vxeventcoro.h"

#include "vxcoros.h"
#include "vxcoroutil_test.h"
#include "vxevents.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace vxcorotest;

namespace
{
bool defined(const VXSD& value)
{
    return value.type() != VXSD::TypeUndefined;
}

class VXEventCoroTest : public ::testing::Test, protected CoroFixtureBase
{
protected:
    VXEventCoroTest() : mRequests("requests", true), mReplies("replies", true) {}

    VXEventStream mRequests;
    VXEventStream mReplies;
};
} // namespace

TEST_F(VXEventCoroTest, SynchronousResponderResumesWithReplyAndCallerEventIsUntouched)
{
    VXSD posted;
    // Answers inside the request's own post, before the coroutine has even suspended.
    mRequests.listen("responder",
                     [&](const VXSD& request)
                     {
                         posted = request;
                         VXSD reply;
                         reply["answer"] = request["question"].asInteger() * 2;
                         VXEventPumps::getInstance()->getOrCreate(request["reply"].asString()).post(reply);
                         return false;
                     });
    VXSD request;
    request["question"] = 21;
    VXSD result;
    VXSD path;
    path.append("reply");
    VXCoros::getInstance()->launch("syncResponder",
                                   [&]() { result = vxcoro::postAndSuspend(request, mRequests, mReplies, path); });
    ASSERT_TRUE(pumpUntil([&] { return defined(result); }));
    EXPECT_EQ(result["answer"].asInteger(), 42);
    EXPECT_EQ(posted["reply"].asString(), mReplies.getName());
    EXPECT_FALSE(request.has("reply"));
}

TEST_F(VXEventCoroTest, UndefinedPathPostsRequestUnchanged)
{
    VXSD posted;
    mRequests.listen("recorder",
                     [&](const VXSD& request)
                     {
                         posted = request;
                         return false;
                     });
    VXSD request;
    request["op"] = "x";
    VXSD result;
    VXCoros::getInstance()->launch("noPath",
                                   [&]() { result = vxcoro::postAndSuspend(request, mRequests, mReplies, VXSD()); });
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_FALSE(posted.has("reply"));
    mReplies.post(VXSD("done"));
    ASSERT_TRUE(pumpUntil([&] { return defined(result); }));
    EXPECT_EQ(result.asString(), "done");
}

TEST_F(VXEventCoroTest, ConsumingWaiterHidesReplyFromLaterListeners)
{
    for (bool consuming : {true, false})
    {
        VXEventStream replies("consumeReplies", true);
        VXSD result;
        const std::string name = VXCoros::getInstance()->launch(
            "consumer",
            [&]()
            {
                VXCoros::set_consuming(consuming);
                result = vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), replies, VXSD());
            });
        int laterSaw = 0;
        replies.listen("later",
                       [&](const VXSD&)
                       {
                           ++laterSaw;
                           return false;
                       },
                       {name});
        EXPECT_EQ(replies.post(VXSD("reply")), consuming);
        ASSERT_TRUE(pumpUntil([&] { return defined(result); }));
        EXPECT_EQ(laterSaw, consuming ? 0 : 1) << consuming;
    }
}

TEST_F(VXEventCoroTest, StatusSaysWhatTheWaitIsForAndComesBack)
{
    std::string during;
    bool done = false;
    VXCoros::getInstance()->launch("statusShown",
                                   [&]()
                                   {
                                       VXCoros::setStatus("busy");
                                       vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), mReplies, VXSD());
                                       during = VXCoros::getStatus();
                                       done = true;
                                   });
    vxtest::LogCapture log;
    VXCoros::getInstance()->printActiveCoroutines();
    EXPECT_TRUE(log.contains("statusShown waiting for " + mReplies.getName())) << log.text();
    mReplies.post(VXSD(1));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(during, "busy");
}

TEST_F(VXEventCoroTest, TimeoutReturnsTimeoutResultAndIgnoresLateReply)
{
    struct Case
    {
        float timeout;
        bool replyFirst;
        const char* expected;
    };
    const Case cases[] = {
        {0.0005f, false, "timedout"}, // truncates to 0 ms: expires at once
        {0.0005f, true, "reply"},     // ...unless the reply is already there
        {0.02f, false, "timedout"},
        {-1.0f, false, "timedout"},
        {std::numeric_limits<float>::quiet_NaN(), false, "timedout"},
    };
    for (const Case& c : cases)
    {
        VXEventStream replies("timeoutReplies", true);
        if (c.replyFirst)
        {
            // A synchronous responder on the request pump answers before the wait starts.
            mRequests.listen("answerNow",
                             [&](const VXSD&)
                             {
                                 replies.post(VXSD("reply"));
                                 return false;
                             });
        }
        VXSD result;
        std::string status;
        VXCoros::getInstance()->launch("timeouts",
                                       [&]()
                                       {
                                           result = vxcoro::postAndSuspendWithTimeout(
                                               VXSD(), mRequests, replies, VXSD(), c.timeout, VXSD("timedout"));
                                           status = VXCoros::getStatus();
                                       });
        ASSERT_TRUE(pumpUntil([&] { return defined(result); })) << c.timeout;
        EXPECT_EQ(result.asString(), c.expected) << c.timeout;
        EXPECT_EQ(status, "") << c.timeout;
        mRequests.removeListener("answerNow");
        // The wait's listener is gone: nobody handles a late reply.
        EXPECT_FALSE(replies.post(VXSD("late")));
    }
}

TEST_F(VXEventCoroTest, StatusOtherThanRunningStopsWaitingCoroutine)
{
    struct Case
    {
        VXSD event;
        const char* expected; // empty: the wait goes on
    };
    auto statusEvent = [](const char* status)
    {
        VXSD event;
        event["status"] = status;
        return event;
    };
    VXSD noStatus;
    noStatus["other"] = 1;
    const Case cases[] = {
        {statusEvent("running"), ""},
        {statusEvent("quitting"), "status quitting"},
        {statusEvent("stopped"), "status stopped"},
        {statusEvent("error"), "status error"},
        {noStatus, "status "},
    };
    for (const Case& c : cases)
    {
        VXEventStream replies("stopReplies", true);
        std::string stop;
        bool ended = false;
        std::string statusAfter;
        VXCoros::getInstance()->launch("stopWhileWaiting",
                                       [&]()
                                       {
                                           try
                                           {
                                               vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), replies, VXSD());
                                           }
                                           catch (const VXCoros::Stopping& e)
                                           {
                                               stop = e.what();
                                           }
                                           statusAfter = VXCoros::getStatus();
                                           ended = true;
                                       });
        VXEventPumps::getInstance()->getOrCreate("VXApp").post(c.event);
        setAppStatus("running");
        if (*c.expected)
        {
            ASSERT_TRUE(pumpUntil([&] { return ended; })) << c.expected;
            EXPECT_EQ(stop, c.expected);
            EXPECT_EQ(statusAfter, "");
        }
        else
        {
            vxcoro::waitOneTick();
            EXPECT_FALSE(ended);
            replies.post(VXSD());
            ASSERT_TRUE(pumpUntil([&] { return ended; }));
            EXPECT_EQ(stop, "");
        }
        // The listener is gone with the wait.
        EXPECT_FALSE(replies.post(VXSD()));
    }
}

TEST_F(VXEventCoroTest, WaitStartedWhileQuittingThrowsAtOnce)
{
    setAppStatus("quitting");
    std::string stop;
    VXCoros::getInstance()->launch("lateWaiter",
                                   [&]()
                                   {
                                       try
                                       {
                                           vxcoro::waitForNextFrame();
                                       }
                                       catch (const VXCoros::Stopping& e)
                                       {
                                           stop = e.what();
                                       }
                                   });
    EXPECT_EQ(stop, "viewer is stopping");
}

TEST_F(VXEventCoroTest, MainCoroutineInventsListenerNameAndGetsReplyFromAnotherThread)
{
    vxtest::LogCapture log;
    std::atomic<bool> received{false};
    std::thread poster(
        [&]()
        {
            // Posts until the main thread's waiter has connected and taken a reply.
            while (!received)
            {
                mReplies.post(VXSD("from thread"));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    // The main coroutine waits too.
    VXSD result =
        vxcoro::postAndSuspendWithTimeout(VXSD(), VXEventPumpOrPumpName(), mReplies, VXSD(), 5.0f, VXSD("timedout"));
    received = true;
    poster.join();
    EXPECT_EQ(result.asString(), "from thread");
    EXPECT_TRUE(log.contains("listenerNameForCoro(): inventing coro name 'coro")) << log.text();
}

TEST_F(VXEventCoroTest, WaitForNextFrameReturnsOncePerMainloopPost)
{
    int frames = 0;
    bool stop = false;
    VXCoros::getInstance()->launch("frameCounter",
                                   [&]()
                                   {
                                       while (!stop)
                                       {
                                           vxcoro::waitForNextFrame();
                                           ++frames;
                                       }
                                   });
    VXEventPump& mainloop = VXEventPumps::getInstance()->getOrCreate("mainloop");
    for (int frame = 1; frame <= 3; ++frame)
    {
        mainloop.post(VXSD());
        vxcoro::waitOneTick();
        vxcoro::waitOneTick();
        EXPECT_EQ(frames, frame);
    }
    stop = true;
    mainloop.post(VXSD());
    vxcoro::waitOneTick();
}

TEST_F(VXEventCoroTest, SuspendForSecondsSleepsAboutThatLong)
{
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    VXCoros::getInstance()->launch("sleeper",
                                   [&]()
                                   {
                                       vxcoro::suspendForSeconds(0.05f);
                                       done = true;
                                   });
    EXPECT_FALSE(done);
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

// A coroutine on another thread's scheduler is stopped by a status change posted on the main thread, while it
// waits; its thread then finishes.
TEST_F(VXEventCoroTest, StatusChangeStopsCoroutineWaitingOnAnotherThread)
{
    std::atomic<bool> waiting{false};
    std::atomic<bool> ended{false};
    std::string stop;
    std::thread worker(
        [&]()
        {
            VXCoros::getInstance()->launch("workerWaiter",
                                           [&]()
                                           {
                                               try
                                               {
                                                   waiting = true;
                                                   vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), mReplies,
                                                                          VXSD());
                                               }
                                               catch (const VXCoros::Stopping& e)
                                               {
                                                   stop = e.what();
                                               }
                                               ended = true;
                                           });
            while (!ended)
            {
                vxcoro::waitOneTick();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    while (!waiting)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    setAppStatus("quitting");
    worker.join();
    EXPECT_EQ(stop, "status quitting");
}

// The fiber library is built without the thread sanitizer: the handoff between its mutex and its futures is
// invisible to it, so accesses inside a promise's shared state, which that mutex orders, look like races.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:boost::fibers::\n";
}
