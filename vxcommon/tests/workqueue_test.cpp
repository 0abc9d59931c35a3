// Work queues: naming and lookup, bounded posting, closing, run operations, errors from items, post-to replies
// and the application-status listener.
#include "workqueue.h"

#include "vxcoroutil_test.h"
#include "vxevents.h"
#include "vxexception.h"
#include "vxlogcapture.h"
#include "vxsd.h"
#include "vxthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

static const bool sMainThreadMarked = is_main_thread();

namespace
{
template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}
} // namespace

TEST(WorkQueueTest, UnnamedQueuesAreNumberedAndFoundByName)
{
    VX::WorkQueue first("", 8, false);
    VX::WorkQueue second("", 8, false);
    const std::string a = first.getKey();
    const std::string b = second.getKey();
    ASSERT_EQ(0u, a.rfind("WorkQueue", 0));
    ASSERT_EQ(0u, b.rfind("WorkQueue", 0));
    EXPECT_EQ(std::stoul(a.substr(9)) + 1, std::stoul(b.substr(9)));
    EXPECT_EQ(&first, VX::WorkQueue::getInstance(a).get());
    EXPECT_EQ(&second, VX::WorkQueueBase::getInstance(b).get());
    EXPECT_EQ(nullptr, VX::WorkQueue::getInstance("no such queue"));
}

TEST(WorkQueueTest, DestroyedQueueIsNoLongerFoundAndItsHandleExpires)
{
    VX::WorkQueueBase::weak_t handle;
    {
        VX::WorkQueue queue("short-lived", 8, false);
        handle = queue.getWeak();
        EXPECT_FALSE(handle.expired());
    }
    EXPECT_TRUE(handle.expired());
    EXPECT_EQ(nullptr, VX::WorkQueue::getInstance("short-lived"));
}

TEST(WorkQueueTest, ItemsRunInPostOrder)
{
    VX::WorkQueue queue("order", 64, false);
    std::vector<int> seen;
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(queue.post([&seen, i] { seen.push_back(i); }));
    }
    EXPECT_EQ(10u, queue.size());
    EXPECT_FALSE(queue.runAvailable() == false);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), seen);
    EXPECT_EQ(0u, queue.size());
}

TEST(WorkQueueTest, FullQueueBlocksPostUntilAnItemIsTaken)
{
    VX::WorkQueue queue("full-wait", 2, false);
    ASSERT_TRUE(queue.post([] {}));
    ASSERT_TRUE(queue.post([] {}));
    vxtest::LogCapture log;
    std::atomic<bool> posted{false};
    std::thread poster(
        [&]
        {
            EXPECT_TRUE(queue.post([] {}));
            posted = true;
        });
    ASSERT_TRUE(waitFor([&] { return log.contains("queue full 2 >= 2"); }));
    EXPECT_FALSE(posted.load());
    VX::WorkQueueBase::Work item;
    ASSERT_TRUE(waitFor([&] { return queue.tryPop(item); }));
    poster.join();
    EXPECT_TRUE(posted.load());
    EXPECT_EQ(2u, queue.size());
}

TEST(WorkQueueTest, CloseReleasesAPosterWaitingOnAFullQueue)
{
    VX::WorkQueue queue("full-close", 1, false);
    ASSERT_TRUE(queue.post([] {}));
    std::promise<bool> result;
    std::thread poster([&] { result.set_value(queue.post([] {})); });
    std::this_thread::sleep_for(20ms);
    queue.close();
    auto future = result.get_future();
    ASSERT_EQ(std::future_status::ready, future.wait_for(5s));
    EXPECT_FALSE(future.get());
    poster.join();
}

TEST(WorkQueueTest, TryPostFailsAtOnceWhenFullWithAWarningAndWhenClosedSilently)
{
    VX::WorkQueue queue("try-post", 1, false);
    ASSERT_TRUE(queue.tryPost([] {}));
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(queue.tryPost([] {}));
        EXPECT_TRUE(log.contains("Threadsafe queue push_(lockacquired) queue full 1 >= 1"));
    }
    queue.close();
    vxtest::LogCapture log;
    EXPECT_FALSE(queue.tryPost([] {}));
    EXPECT_FALSE(queue.post([] {}));
    EXPECT_FALSE(log.contains("queue full"));
}

TEST(WorkQueueTest, ClosedQueueStillHandsOutWhatItHolds)
{
    VX::WorkQueue queue("drain", 16, false);
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.post([&] { ++ran; });
    queue.close();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_FALSE(queue.done());
    queue.runUntilClosed();
    EXPECT_EQ(2, ran);
    EXPECT_TRUE(queue.done());
    EXPECT_FALSE(queue.runAvailable());
    EXPECT_THROW(queue.pop(), VXThreadSafeQueueInterrupt);
}

TEST(WorkQueueTest, RunUntilClosedServesAnotherThreadAndEndsOnClose)
{
    VX::WorkQueue queue("served", 1024, false);
    std::atomic<int> ran{0};
    std::thread runner([&] { queue.runUntilClosed(); });
    for (int i = 0; i < 500; ++i)
    {
        ASSERT_TRUE(queue.post([&] { ++ran; }));
    }
    queue.close();
    runner.join();
    EXPECT_EQ(500, ran.load());
}

TEST(WorkQueueTest, DeadlineRuns)
{
    VX::WorkQueue queue("deadline", 16, false);
    int ran = 0;
    queue.post([&] { ++ran; });
    // A deadline already past runs nothing.
    EXPECT_TRUE(queue.runUntilDeadline(std::chrono::steady_clock::now() - 1ms));
    EXPECT_EQ(0, ran);
    // The clock is read before each item: the slow first item uses up the time and the second waits.
    queue.post(
        [&]
        {
            ++ran;
            std::this_thread::sleep_for(30ms);
        });
    queue.post([&] { ++ran; });
    queue.runForDuration(10ms);
    // The first (quick) item and the slow one run; the third waits for the next turn.
    EXPECT_EQ(2, ran);
    EXPECT_EQ(1u, queue.size());
    queue.close();
    EXPECT_FALSE(queue.runForDuration(1s));
    EXPECT_EQ(3, ran);
}

TEST(WorkQueueTest, ContinueErrorIsLoggedAndTheRunGoesOnOtherErrorsEndIt)
{
    VX::WorkQueue queue("errors", 16, false);
    int ran = 0;
    queue.post([] { throw VXContinueError("recoverable"); });
    queue.post([&] { ++ran; });
    queue.post([] { throw std::logic_error("fatal to the run"); });
    queue.post([&] { ++ran; });
    vxtest::LogCapture log;
    EXPECT_THROW(queue.runAvailable(), std::logic_error);
    EXPECT_TRUE(log.contains("VXContinue in work queue"));
    EXPECT_EQ(1, ran);
    EXPECT_EQ(1u, queue.size());
}

TEST(WorkQueueTest, PostToDeliversTheResultBackOnTheOriginQueue)
{
    VX::WorkQueue origin("postto-origin", 16, false);
    VX::WorkQueue target("postto-target", 16, false);
    std::thread::id ranOn;
    int reply = 0;
    bool voidReply = false;
    ASSERT_TRUE(origin.postTo(
        target.getWeak(),
        [&]
        {
            ranOn = std::this_thread::get_id();
            return 42;
        },
        [&](int value) { reply = value; }));
    ASSERT_TRUE(origin.postTo(
        target.getWeak(), [] {}, [&] { voidReply = true; }));
    std::thread worker([&] { target.runAvailable(); });
    worker.join();
    EXPECT_NE(std::this_thread::get_id(), ranOn);
    EXPECT_EQ(0, reply);
    origin.runAvailable();
    EXPECT_EQ(42, reply);
    EXPECT_TRUE(voidReply);
}

TEST(WorkQueueTest, PostToRethrowsTheCallablesErrorOnTheOriginQueue)
{
    VX::WorkQueue origin("postto-throw-origin", 16, false);
    VX::WorkQueue target("postto-throw-target", 16, false);
    bool replied = false;
    ASSERT_TRUE(origin.postTo(
        target.getWeak(), []() -> int { throw std::out_of_range("bad"); }, [&](int) { replied = true; }));
    EXPECT_NO_THROW(target.runAvailable());
    vxtest::LogCapture log;
    EXPECT_THROW(origin.runAvailable(), std::out_of_range);
    EXPECT_TRUE(log.contains("Rethrowing exception from WorkQueueBase::postTo"));
    EXPECT_FALSE(replied);
}

TEST(WorkQueueTest, PostToAGoneTargetFailsAndAGoneOriginDropsTheReply)
{
    auto origin = std::make_unique<VX::WorkQueue>("postto-gone-origin", 16, false);
    VX::WorkQueueBase::weak_t goneTarget;
    {
        VX::WorkQueue target("postto-gone-target", 16, false);
        goneTarget = target.getWeak();
    }
    bool ran = false;
    EXPECT_FALSE(origin->postTo(
        goneTarget, [&] { ran = true; }, [] {}));
    EXPECT_FALSE(ran);

    VX::WorkQueue target("postto-live-target", 16, false);
    bool replied = false;
    ASSERT_TRUE(origin->postTo(
        target.getWeak(), [&] { ran = true; }, [&] { replied = true; }));
    origin.reset();
    target.runAvailable();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(replied);
}

TEST(WorkQueueTest, ApplicationStatusClosesAutoShutdownQueues)
{
    struct Case
    {
        const char* name;
        VXSD event;
        bool closes;
    };
    VXSD running, quitting, noStatus;
    running["status"] = "running";
    quitting["status"] = "quitting";
    noStatus["other"] = 1;
    const Case cases[] = {{"running", running, false}, {"quitting", quitting, true}, {"no status", noStatus, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VX::WorkQueue listening("status-listening", 16, true);
        VX::WorkQueue deaf("status-deaf", 16, false);
        EXPECT_FALSE(VXEventPumps::getInstance()->getOrCreate("VXApp").post(c.event));
        EXPECT_EQ(c.closes, listening.isClosed());
        EXPECT_FALSE(deaf.isClosed());
    }
    // The destroyed queues stopped listening: a later status finds no dangling listener.
    EXPECT_FALSE(VXEventPumps::getInstance()->getOrCreate("VXApp").post(quitting));
}

TEST(WorkQueueTest, TryPostToMainloopNeedsTheQueue)
{
    if (VX::WorkQueue::getInstance("mainloop"))
    {
        GTEST_SKIP() << "the program made a mainloop queue";
    }
    EXPECT_FALSE(VX::WorkQueue::tryPostToMainloop([] {}));
    VX::WorkQueue mainloop("mainloop", 16, false);
    bool ran = false;
    EXPECT_TRUE(VX::WorkQueue::tryPostToMainloop([&] { ran = true; }));
    mainloop.runAvailable();
    EXPECT_TRUE(ran);
}

TEST(WorkQueueTest, DestroyingAQueueReleasesABlockedPosterAndDoesNotRunItsItems)
{
    auto queue = std::make_unique<VX::WorkQueue>("destroy-blocked", 1, false);
    bool ran = false;
    queue->post([&] { ran = true; });
    std::promise<bool> result;
    std::thread poster(
        [&, held = queue->getWeak().lock()]() mutable
        {
            result.set_value(held->post([] {}));
            held.reset();
        });
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    queue.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(result.get_future().get());
    poster.join();
    EXPECT_FALSE(ran);
}

namespace
{
class WorkQueueCoroTest : public ::testing::Test, protected vxcorotest::CoroFixtureBase
{
};
} // namespace

TEST_F(WorkQueueCoroTest, CoroutineWaitingToPostOnAFullQueueLeavesItsThreadFreeToRunTheQueue)
{
    VX::WorkQueue queue("coro-full", 1, false);
    std::vector<int> order;
    ASSERT_TRUE(queue.post([&] { order.push_back(1); }));
    std::atomic<bool> posted{false};
    VXCoros::getInstance()->launch("fullPoster", [&] { posted = queue.post([&] { order.push_back(2); }); });
    EXPECT_FALSE(posted.load());
    // Back on the main coroutine: running the queue makes room for the waiting one.
    EXPECT_TRUE(queue.runAvailable());
    ASSERT_TRUE(vxcorotest::pumpUntil([&] { return posted.load(); }));
    queue.runAvailable();
    EXPECT_EQ((std::vector<int>{1, 2}), order);
}

TEST_F(WorkQueueCoroTest, CoroutineServingAQueueWaitsForItemsWhileItsThreadPostsThem)
{
    VX::WorkQueue queue("coro-serve", 16, false);
    std::vector<int> ran;
    std::atomic<bool> finished{false};
    VXCoros::getInstance()->launch("queueServer",
                                   [&]
                                   {
                                       queue.runUntilClosed();
                                       finished = true;
                                   });
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(queue.post([&ran, i] { ran.push_back(i); }));
        ASSERT_TRUE(vxcorotest::pumpUntil([&] { return ran.size() == static_cast<size_t>(i + 1); }));
    }
    EXPECT_FALSE(finished.load());
    queue.close();
    ASSERT_TRUE(vxcorotest::pumpUntil([&] { return finished.load(); }));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), ran);
}
