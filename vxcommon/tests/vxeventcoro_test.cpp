// Coroutine waits: request and reply over pumps, consuming replies, time-outs, frames, and stopping while waiting.
#include "vxeventcoro.h"

#include "vxcoros.h"
#include "vxcoroutil_test.h"
#include "vxevents.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <boost/fiber/future.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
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

std::vector<std::string> texts(const std::vector<VXSD>& values)
{
    std::vector<std::string> result;
    for (const VXSD& value : values)
    {
        result.push_back(value.asString());
    }
    return result;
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

// A coroutine keeps its reply listener on a plain stream from one wait to the next; between waits it takes
// nothing, and when the pump drops its listeners the next wait listens again.
TEST_F(VXEventCoroTest, RepeatedWaitsSeeOnlyRepliesPostedWhileWaiting)
{
    std::vector<VXSD> got;
    bool betweenWaits = false;
    bool resumeWaiting = false;
    const std::string name = VXCoros::getInstance()->launch(
        "repeatWaiter",
        [&]()
        {
            VXCoros::set_consuming(true);
            for (;;)
            {
                got.push_back(vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), mReplies, VXSD()));
                betweenWaits = true;
                while (!resumeWaiting)
                {
                    // Ends the coroutine once the application quits.
                    vxcoro::waitOneTick();
                }
                resumeWaiting = false;
                betweenWaits = false;
            }
        });
    auto nextWait = [&]()
    {
        resumeWaiting = true;
        return pumpUntil([&] { return !betweenWaits; });
    };
    EXPECT_TRUE(mReplies.post(VXSD(1)));
    ASSERT_TRUE(pumpUntil([&] { return betweenWaits; }));
    // Not waiting: nobody takes it, and the next wait does not see it.
    EXPECT_FALSE(mReplies.post(VXSD("between")));
    ASSERT_TRUE(nextWait());
    EXPECT_TRUE(mReplies.post(VXSD(2)));
    ASSERT_TRUE(pumpUntil([&] { return betweenWaits; }));
    // The pump drops every listener while the coroutine is busy: its next wait listens again.
    mReplies.clearListeners();
    ASSERT_TRUE(nextWait());
    EXPECT_TRUE(mReplies.post(VXSD(3)));
    ASSERT_TRUE(pumpUntil([&] { return betweenWaits; }));
    EXPECT_EQ(texts(got), (std::vector<std::string>{"1", "2", "3"}));
    // A stop with no wait in progress has nothing to end: the coroutine's next stop check ends it.
    vxtest::LogCapture log;
    setAppStatus("quitting");
    EXPECT_FALSE(log.contains("couldn't throw Stopping")) << log.text();
    EXPECT_TRUE(pumpUntil([&] { return !mReplies.findListener(name).connected(); }));
    setAppStatus("running");
}

// A mail drop hands what nobody took to the next listener that connects: a reply that came while the coroutine
// was not waiting is the next wait's.
TEST_F(VXEventCoroTest, MailDropReplyComingBetweenWaitsGoesToTheNextWait)
{
    VXEventPump& drop = VXEventPumps::getInstance()->make("coroDrop", true, "VXEventMailDrop");
    std::vector<VXSD> got;
    VXCoros::getInstance()->launch("dropWaiter",
                                   [&]()
                                   {
                                       // Consuming: a reply it took is not kept for the next listener.
                                       VXCoros::set_consuming(true);
                                       for (int i = 0; i < 2; ++i)
                                       {
                                           got.push_back(
                                               vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), drop, VXSD()));
                                       }
                                   });
    // The second comes before the coroutine has resumed from the first.
    drop.post(VXSD("first"));
    drop.post(VXSD("second"));
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(texts(got), (std::vector<std::string>{"first", "second"}));
    delete &drop;
}

// The listener goes with its coroutine: a later coroutine of the same name waits on the same pump.
TEST_F(VXEventCoroTest, EndedCoroutineLeavesNoListenerBehind)
{
    for (int round = 0; round < 2; ++round)
    {
        VXSD result;
        const std::string name = VXCoros::getInstance()->launch(
            "onceWaiter",
            [&]() { result = vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), mReplies, VXSD()); });
        EXPECT_TRUE(mReplies.findListener(name).connected()) << round;
        mReplies.post(VXSD(round));
        ASSERT_TRUE(pumpUntil([&] { return defined(result); })) << round;
        EXPECT_EQ(result.asInteger(), round);
        EXPECT_FALSE(mReplies.findListener(name).connected()) << round;
    }
}

// A coroutine on another thread's scheduler is stopped by a status change posted on the main thread, while it
// waits; its thread then finishes. The status changes only once the coroutine listens: its request is posted
// after its reply listener and its stop registration are in place.
TEST_F(VXEventCoroTest, StatusChangeStopsCoroutineWaitingOnAnotherThread)
{
    std::promise<void> listening;
    mRequests.listen("listening",
                     [&](const VXSD&)
                     {
                         listening.set_value();
                         return false;
                     });
    std::string stop;
    std::thread worker(
        [&]()
        {
            boost::fibers::promise<void> ended;
            VXCoros::getInstance()->launch("workerWaiter",
                                           [&]()
                                           {
                                               try
                                               {
                                                   vxcoro::postAndSuspend(VXSD(), mRequests, mReplies, VXSD());
                                               }
                                               catch (const VXCoros::Stopping& e)
                                               {
                                                   stop = e.what();
                                               }
                                               ended.set_value();
                                           });
            // Blocks this thread's main fiber only: the scheduler runs the coroutine when the stop wakes it.
            ended.get_future().get();
        });
    listening.get_future().wait();
    setAppStatus("quitting");
    worker.join();
    EXPECT_EQ(stop, "status quitting");
}

// A status change that lands after the coroutine's stop check and before its wait listens wakes nobody; the
// wait must still end with a stop rather than sleep until a reply that may never come.
TEST_F(VXEventCoroTest, StatusChangeJustBeforeTheWaitListensIsNotLost)
{
    struct Case
    {
        const char* name;
        std::function<VXSD(VXEventPump&)> wait;
    };
    const Case cases[] = {
        {"postAndSuspend",
         [](VXEventPump& replies)
         { return vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), replies, VXSD()); }},
        {"postAndSuspendWithTimeout",
         [](VXEventPump& replies)
         {
             return vxcoro::postAndSuspendWithTimeout(VXSD(), VXEventPumpOrPumpName(), replies, VXSD(), 1.0e6f,
                                                      VXSD("timedout"));
         }},
    };
    for (const Case& c : cases)
    {
        // The first stop check sees the application running, and the change is posted right behind it.
        int checks = 0;
        VXCoros::setApplicationStatusSource(
            [&checks]()
            {
                if (checks++ == 0)
                {
                    setAppStatus("quitting");
                    return std::string("running");
                }
                return std::string("quitting");
            });
        std::string stop;
        bool ended = false;
        VXCoros::getInstance()->launch("lateStop",
                                       [&]()
                                       {
                                           try
                                           {
                                               c.wait(mReplies);
                                           }
                                           catch (const VXCoros::Stopping& e)
                                           {
                                               stop = e.what();
                                           }
                                           ended = true;
                                       });
        VXCoros::setApplicationStatusSource(nullptr);
        setAppStatus("running");
        EXPECT_TRUE(ended) << c.name;
        EXPECT_EQ(stop, "viewer is stopping") << c.name;
        if (!ended)
        {
            mReplies.post(VXSD());
            ASSERT_TRUE(pumpUntil([&] { return ended; })) << c.name;
        }
        // The given-up wait took nothing: a reply now finds no listener waiting.
        EXPECT_FALSE(mReplies.post(VXSD())) << c.name;
    }
}

// The fiber library is built without the thread sanitizer: the handoff between its mutex and its futures is
// invisible to it, so accesses inside a promise's shared state, which that mutex orders, look like races.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:boost::fibers::\n";
}
