// Thread-safe queues: pop statuses, closing, the full warning, timed pops, coroutines that wait on the queue
// while others of their thread run, and many threads handing items over.
#include "vxthreadsafequeue.h"

#include "vxcoroutil_test.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;
using Timed = std::pair<Clock::time_point, int>;

// Items that become ready at their time, as a timed queue's would.
struct ReadyAtTime
{
    static constexpr bool ALWAYS_READY = false;
    static bool ready(const Timed& item, Clock::time_point now) { return item.first <= now; }
    static Clock::time_point readyTime(const Timed& item) { return item.first; }
};
using TimedQueue = VXThreadSafeQueue<Timed, ReadyAtTime>;

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    {
        ++count;
    }
    return count;
}

// Full is the normal state of the stress test's queue, not worth a log line.
class QuietQueue : public VXThreadSafeQueue<int>
{
public:
    using VXThreadSafeQueue<int>::VXThreadSafeQueue;

protected:
    void warnFull(size_t) override {}
};

class VXThreadSafeQueueCoroTest : public ::testing::Test, protected vxcorotest::CoroFixtureBase
{
};
} // namespace

TEST(VXThreadSafeQueueTest, TryPopReportsEachStatus)
{
    struct Case
    {
        const char* what;
        std::vector<std::chrono::milliseconds> readyIn; // one item per entry, due that long from now
        bool closed;
        bool lockHeld;
        VXThreadSafeQueueBase::PopResult expected;
        size_t leftAfter;
    };
    const Case cases[] = {
        {"empty and open", {}, false, false, VXThreadSafeQueueBase::EMPTY, 0},
        {"empty and closed", {}, true, false, VXThreadSafeQueueBase::DONE, 0},
        {"front not due yet", {1h, 0ms}, false, false, VXThreadSafeQueueBase::WAITING, 2},
        {"front not due, queue closed", {1h}, true, false, VXThreadSafeQueueBase::WAITING, 1},
        {"front due", {-1ms, 1h}, false, false, VXThreadSafeQueueBase::POPPED, 1},
        {"closed still hands out", {0ms}, true, false, VXThreadSafeQueueBase::POPPED, 0},
        {"lock busy", {0ms}, false, true, VXThreadSafeQueueBase::EMPTY, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TimedQueue queue(8);
        const auto now = Clock::now();
        for (size_t i = 0; i < c.readyIn.size(); ++i)
        {
            queue.push(Timed(now + c.readyIn[i], static_cast<int>(i)));
        }
        if (c.closed)
        {
            queue.close();
        }
        Timed item(Clock::time_point(), -1);
        VXThreadSafeQueueBase::PopResult result;
        {
            std::unique_ptr<VXThreadSafeQueueBase::Lock> held;
            if (c.lockHeld)
            {
                held = std::make_unique<VXThreadSafeQueueBase::Lock>(queue);
            }
            result = queue.tryPop(item);
            const bool pushed = queue.tryPush(Timed(now, 99));
            EXPECT_EQ(!c.lockHeld && !c.closed, pushed);
        }
        EXPECT_EQ(c.expected, result);
        EXPECT_EQ(result == VXThreadSafeQueueBase::POPPED ? 0 : -1, item.second);
        EXPECT_EQ(c.leftAfter + (c.lockHeld || c.closed ? 0 : 1), queue.size());
        EXPECT_EQ(c.closed && queue.size() == 0, queue.done());
    }
}

TEST(VXThreadSafeQueueTest, ItemsComeOutInOrderAndAClosedQueueInterruptsPushAndFinalPop)
{
    VXThreadSafeQueue<std::string> queue(4);
    queue.push("one");
    const std::string two = "two";
    queue.push(two);
    EXPECT_TRUE(queue.tryPush("three"));
    queue.close();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_THROW(queue.push("late"), VXThreadSafeQueueInterrupt);
    EXPECT_FALSE(queue.tryPush("late"));
    EXPECT_EQ("one", queue.pop());
    EXPECT_EQ("two", queue.pop());
    EXPECT_EQ("three", queue.pop());
    EXPECT_TRUE(queue.done());
    try
    {
        queue.pop();
        FAIL() << "pop of a closed, empty queue returned";
    }
    catch (const VXThreadSafeQueueError& error)
    {
        EXPECT_NE(nullptr, dynamic_cast<const VXThreadSafeQueueInterrupt*>(&error));
        EXPECT_STREQ("queue operation interrupted", error.what());
    }
}

TEST(VXThreadSafeQueueTest, CloseWakesAPopperOnAnEmptyQueueAndAPusherOnAFullOne)
{
    VXThreadSafeQueue<int> empty(4);
    VXThreadSafeQueue<int> full(1);
    full.push(1);
    auto outcome = [](auto body)
    {
        return std::async(std::launch::async,
                          [body]
                          {
                              try
                              {
                                  body();
                              }
                              catch (const VXThreadSafeQueueInterrupt&)
                              {
                                  return std::string("interrupted");
                              }
                              return std::string("returned");
                          });
    };
    auto popper = outcome([&] { empty.pop(); });
    auto pusher = outcome([&] { full.push(2); });
    // Both asleep by now, most likely; either way they must end with the interrupt.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(std::future_status::timeout, popper.wait_for(0ms));
    EXPECT_EQ(std::future_status::timeout, pusher.wait_for(0ms));
    empty.close();
    full.close();
    ASSERT_EQ(std::future_status::ready, popper.wait_for(5s));
    ASSERT_EQ(std::future_status::ready, pusher.wait_for(5s));
    EXPECT_EQ("interrupted", popper.get());
    EXPECT_EQ("interrupted", pusher.get());
    EXPECT_EQ(1u, full.size());
}

TEST(VXThreadSafeQueueTest, FullQueueRefusesTryPushAndWarnsOncePerText)
{
    // A capacity no other test uses: the warning is written once per distinct text for the whole process.
    VXThreadSafeQueue<int> queue(3);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(queue.tryPush(i));
    }
    vxtest::LogCapture log;
    EXPECT_FALSE(queue.tryPush(3));
    EXPECT_FALSE(queue.tryPush(4));
    EXPECT_EQ(1u, occurrences(log.text(), "Threadsafe queue push_(lockacquired) queue full 3 >= 3"));
    EXPECT_EQ(3u, queue.size());
    EXPECT_EQ(0, queue.pop());
    EXPECT_TRUE(queue.tryPush(5));
}

TEST(VXThreadSafeQueueTest, TimedPopsWaitForAnItemOrItsTimeAndReportWhatEndedThem)
{
    TimedQueue queue(4);
    Timed item;
    auto start = Clock::now();
    EXPECT_EQ(VXThreadSafeQueueBase::EMPTY, queue.tryPopFor(20ms, item));
    EXPECT_GE(Clock::now() - start, 20ms);

    // Due far enough ahead that a loaded machine still asks before it is due.
    const auto due = Clock::now() + 200ms;
    queue.push(Timed(due, 7));
    EXPECT_EQ(VXThreadSafeQueueBase::WAITING, queue.tryPopFor(1ms, item));
    EXPECT_EQ(7, queue.pop().second);
    EXPECT_GE(Clock::now(), due);

    // A push from another thread ends the wait early.
    std::thread pusher(
        [&]
        {
            std::this_thread::sleep_for(10ms);
            queue.push(Timed(Clock::now(), 8));
        });
    EXPECT_EQ(VXThreadSafeQueueBase::POPPED, queue.tryPopFor(5s, item));
    EXPECT_EQ(8, item.second);
    pusher.join();
    queue.close();
    EXPECT_EQ(VXThreadSafeQueueBase::DONE, queue.tryPopFor(5s, item));
}

// The reason the queue waits on fiber conditions: with thread locks the first coroutine would block the
// thread, and the second, the only one that can let it go on, would never run.
TEST_F(VXThreadSafeQueueCoroTest, CoroutineWaitingOnTheQueueLetsAnotherOfItsThreadRunAndReleaseIt)
{
    struct Case
    {
        const char* what;
        size_t capacity;
        size_t preloaded;
    };
    const Case cases[] = {
        {"pop waits for a push", 4, 0},
        {"push waits for a pop", 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VXThreadSafeQueue<int> queue(c.capacity);
        for (size_t i = 0; i < c.preloaded; ++i)
        {
            queue.push(100);
        }
        std::atomic<int> waiterDone{0};
        std::atomic<bool> otherRan{false};
        const bool waiterPops = c.preloaded == 0;
        VXCoros::getInstance()->launch("queueWaiter",
                                       [&]
                                       {
                                           if (waiterPops)
                                           {
                                               waiterDone = queue.pop();
                                           }
                                           else
                                           {
                                               queue.push(200);
                                               waiterDone = 1;
                                           }
                                       });
        // launch returns once the coroutine waits: it is parked in the queue, not finished.
        EXPECT_EQ(0, waiterDone.load());
        VXCoros::getInstance()->launch("queueReleaser",
                                       [&]
                                       {
                                           otherRan = true;
                                           if (waiterPops)
                                           {
                                               queue.push(42);
                                           }
                                           else
                                           {
                                               EXPECT_EQ(100, queue.pop());
                                           }
                                       });
        EXPECT_TRUE(otherRan.load());
        ASSERT_TRUE(vxcorotest::pumpUntil([&] { return waiterDone.load() != 0; }));
        EXPECT_EQ(waiterPops ? 42 : 1, waiterDone.load());
        EXPECT_EQ(waiterPops ? 0u : 1u, queue.size());
    }
}

TEST_F(VXThreadSafeQueueCoroTest, ManyProducersAndConsumersHandOverEveryItemExactlyOnce)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 20000;
    // Small, so that pushers wait on a full queue as often as poppers on an empty one.
    QuietQueue queue(16);
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> popped{0};
    auto consume = [&]
    {
        try
        {
            for (;;)
            {
                const int value = queue.pop();
                seen[static_cast<size_t>(value)].fetch_add(1, std::memory_order_relaxed);
                popped.fetch_add(1, std::memory_order_relaxed);
            }
        }
        catch (const VXThreadSafeQueueInterrupt&)
        {
        }
    };
    std::vector<std::thread> threads;
    // Two plain consumer threads, and one thread whose consumers are two coroutines woken from other threads.
    threads.emplace_back(consume);
    threads.emplace_back(consume);
    threads.emplace_back(
        [&]
        {
            std::atomic<int> finished{0};
            for (int i = 0; i < 2; ++i)
            {
                VXCoros::getInstance()->launch("queueConsumer",
                                               [&]
                                               {
                                                   consume();
                                                   ++finished;
                                               });
            }
            vxcorotest::pumpUntil([&] { return finished.load() == 2; }, 60s);
        });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                {
                    const int value = p * kPerProducer + i;
                    // Mix the waiting and the non-waiting push.
                    if (i % 3 != 0 || !queue.tryPush(value))
                    {
                        queue.push(value);
                    }
                }
            });
    }
    for (auto& producer : producers)
    {
        producer.join();
    }
    queue.close();
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(kProducers * kPerProducer, popped.load());
    size_t wrong = 0;
    for (const auto& count : seen)
    {
        wrong += count.load() == 1 ? 0 : 1;
    }
    EXPECT_EQ(0u, wrong);
    EXPECT_TRUE(queue.done());
}

namespace
{
// Uses the queue from a thread-local object's destructor, which runs after the thread's fiber runtime has gone
// when the object was made before it; a static queue closed at the program's exit is in the same position.
struct AtThreadExit
{
    VXThreadSafeQueue<int>* queue = nullptr;
    std::promise<std::string>* outcome = nullptr;
    ~AtThreadExit()
    {
        if (!queue)
        {
            return;
        }
        std::string what;
        what += queue->tryPush(2) ? "tried " : "refused ";
        queue->push(3);
        what += std::to_string(queue->pop()) + " ";
        queue->close();
        try
        {
            queue->pop();
            queue->pop();
            queue->pop();
        }
        catch (const VXThreadSafeQueueInterrupt&)
        {
            what += "interrupted";
        }
        outcome->set_value(what);
    }
};
} // namespace

TEST(VXThreadSafeQueueTest, QueueStillServesAThreadWhoseFiberRuntimeIsGone)
{
    VXThreadSafeQueue<int> queue(8);
    std::promise<std::string> outcome;
    std::thread user(
        [&]
        {
            // Made before the runtime, so destroyed after it.
            thread_local AtThreadExit atExit;
            atExit.queue = &queue;
            atExit.outcome = &outcome;
            queue.push(1);
        });
    user.join();
    auto result = outcome.get_future();
    ASSERT_EQ(std::future_status::ready, result.wait_for(5s));
    EXPECT_EQ("tried 1 interrupted", result.get());
    EXPECT_TRUE(queue.done());
}
