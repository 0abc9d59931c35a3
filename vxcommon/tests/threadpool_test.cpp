// Thread pools: widths from "ThreadPoolSizes", thread names, running posted work, closing on the application
// status, and the bounded close with work still queued or running.
#include "threadpool.h"

#include "vxcoros.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxlogcapture.h"
#include "vxsd.h"
#include "vxthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

using namespace std::chrono_literals;

static const bool sMainThreadMarked = is_main_thread();

namespace
{
// Answers "ThreadPoolSizes" requests on "VXViewerControl" for the test's duration, the way the settings
// service does: the value under "value", or the reader's exception text under "error".
class SizesReader
{
public:
    explicit SizesReader(std::function<VXSD()> reader)
    {
        mConnection = VXEventPumps::getInstance()
                          ->getOrCreate("VXViewerControl")
                          .listen("threadpool_test_sizes",
                                  [reader](const VXSD& request)
                                  {
                                      VXSD answer = VXSD::emptyMap();
                                      try
                                      {
                                          if (request["group"].asString() == "Global" &&
                                              request["key"].asString() == "ThreadPoolSizes")
                                          {
                                              answer["value"] = reader();
                                          }
                                      }
                                      catch (const std::exception& error)
                                      {
                                          answer["error"] = VXSD(error.what());
                                      }
                                      VXEventPumps::getInstance()->post(request["reply"].asString(), answer);
                                      return false;
                                  });
    }

private:
    boost::signals2::scoped_connection mConnection;
};

VXSD sizesWith(const std::string& name, const VXSD& width)
{
    VXSD sizes;
    sizes[name] = width;
    return sizes;
}
} // namespace

TEST(ThreadPoolTest, ConfiguredWidthTakesOnlyIntegerEntries)
{
    struct Case
    {
        const char* what;
        VXSD sizes;
        size_t expected;
        const char* warning;
    };
    const Case cases[] = {
        {"integer entry", sizesWith("General", 5), 5, nullptr},
        {"real entry", sizesWith("General", 5.0), 3, nullptr},
        {"string entry", sizesWith("General", "5"), 3, nullptr},
        {"other pool only", sizesWith("ImageDecode", 7), 3, nullptr},
        {"zero", sizesWith("General", 0), 0, nullptr},
        {"negative is clamped", sizesWith("General", -1), VX::ThreadPoolBase::MAX_WIDTH, "using 256"},
        {"absent setting", VXSD(), 3, "No 'ThreadPoolSizes' setting for ThreadPool 'General'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SizesReader reader([&] { return c.sizes; });
        vxtest::LogCapture log;
        EXPECT_EQ(c.expected, VX::ThreadPoolBase::getConfiguredWidth("General", 3));
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning)) << log.text();
        }
    }
}

TEST(ThreadPoolTest, SettingsFailureKeepsTheDefaultWithAWarning)
{
    {
        SizesReader reader([]() -> VXSD { throw std::runtime_error("settings are down"); });
        vxtest::LogCapture log;
        EXPECT_EQ(2u, VX::ThreadPoolBase::getConfiguredWidth("General", 2));
        EXPECT_TRUE(log.contains("Can't check 'ThreadPoolSizes': settings are down"));
    }
    vxtest::LogCapture log;
    EXPECT_EQ(4u, VX::ThreadPoolBase::getConfiguredWidth("General", 4));
    EXPECT_TRUE(log.contains("Can't check 'ThreadPoolSizes': No VXViewerControl listener instantiated"));
}

TEST(ThreadPoolTest, StartsTheConfiguredThreadsByNameAndRunsWorkOnThem)
{
    SizesReader reader([] { return sizesWith("General", 5); });
    VX::ThreadPool pool("General", 3, 1024, false);
    ASSERT_EQ(5u, pool.getWidth());
    EXPECT_EQ(&pool, VX::ThreadPoolBase::getInstance("General").get());
    pool.start();
    const auto names = pool.getThreadNames();
    ASSERT_EQ(5u, names.size());
    EXPECT_EQ("ThreadPool:General:1/5", names.front());
    EXPECT_EQ("ThreadPool:General:5/5", names.back());

    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> ran{0};
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(pool.getQueue().post(
            [&]
            {
                std::this_thread::sleep_for(100us);
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
                ++ran;
            }));
    }
    pool.close();
    EXPECT_EQ(200, ran.load());
    EXPECT_LE(threads.size(), 5u);
    EXPECT_EQ(0u, threads.count(std::this_thread::get_id()));
    EXPECT_TRUE(pool.getQueue().done());
}

// A pool thread's scheduler is told nothing by other threads: a coroutine there that another thread wakes
// still runs, as soon as its thread next yields.
TEST(ThreadPoolTest, CoroutineOnAPoolThreadResumesOnAReplyFromAnotherThread)
{
    // Made here: the manager is built on the main thread.
    VXCoros::getInstance();
    VX::ThreadPool pool("CoroPool", 1, 16, false);
    pool.start();
    VXEventStream replies("poolReplies", true);
    std::atomic<bool> waiting{false};
    std::atomic<bool> done{false};
    std::string got;
    ASSERT_TRUE(pool.getQueue().post(
        [&]
        {
            VXCoros::getInstance()->launch(
                "poolWaiter",
                [&]
                {
                    waiting = true;
                    got = vxcoro::postAndSuspend(VXSD(), VXEventPumpOrPumpName(), replies, VXSD()).asString();
                    done = true;
                });
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!done && std::chrono::steady_clock::now() < deadline)
            {
                vxcoro::waitOneTick();
            }
        }));
    // The reply must not go out before the coroutine's listener is on the pump, or nobody hears it.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!(waiting && replies.findListener("poolWaiter").connected()) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(waiting.load());
    ASSERT_TRUE(replies.findListener("poolWaiter").connected());
    replies.post(VXSD("from main"));
    pool.close();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(got, "from main");
}

TEST(ThreadPoolTest, CloseTwiceReturnsAtOnceAndPostsAreRefusedAfterIt)
{
    VX::ThreadPool pool("close-twice", 2, 64, false);
    pool.start();
    pool.close();
    const auto start = std::chrono::steady_clock::now();
    pool.close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_FALSE(pool.getQueue().post([] {}));
}

TEST(ThreadPoolTest, WidthZeroRunsNothingAndCloseDropsTheQueueWithAWarning)
{
    SizesReader reader([] { return sizesWith("zero-width", 0); });
    VX::ThreadPool pool("zero-width", 2, 64, false);
    pool.start();
    bool ran = false;
    ASSERT_TRUE(pool.getQueue().post([&] { ran = true; }));
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ran);
    vxtest::LogCapture log;
    pool.close();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.contains("dropped 1 queued items"));
}

TEST(ThreadPoolTest, ApplicationQuittingClosesAnAutoShutdownPoolAfterTheQueuedWork)
{
    VX::ThreadPool pool("status-pool", 2, 1024, true);
    pool.start();
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i)
    {
        pool.getQueue().post([&] { ++ran; });
    }
    VXSD running, quitting;
    running["status"] = "running";
    quitting["status"] = "quitting";
    VXEventPump& app = VXEventPumps::getInstance()->getOrCreate("VXApp");
    app.post(running);
    EXPECT_FALSE(pool.getQueue().isClosed());
    app.post(quitting);
    EXPECT_TRUE(pool.getQueue().isClosed());
    EXPECT_EQ(50, ran.load());
}

TEST(ThreadPoolTest, CloseIsBoundedWhenMuchWorkIsStillQueued)
{
    // Recorders are set up before any thread logs.
    vxtest::LogCapture log;
    VX::ThreadPool pool("bounded-drain", 2, 100000, false);
    pool.start();
    std::atomic<int> ran{0};
    for (int i = 0; i < 10000; ++i)
    {
        pool.getQueue().post(
            [&]
            {
                ++ran;
                std::this_thread::sleep_for(1ms);
            });
    }
    const auto start = std::chrono::steady_clock::now();
    pool.close(50ms, 1000ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_LT(ran.load(), 10000);
    EXPECT_TRUE(log.contains("queued items")) << log.text();
    EXPECT_EQ(0u, pool.getQueue().size());
}

TEST(ThreadPoolTest, CloseAbandonsAThreadStuckInAnItemAfterTheJoinTime)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        vxtest::LogCapture log;
        VX::ThreadPool pool("stuck-item", 1, 16, false);
        pool.start();
        pool.getQueue().post(
            [release, finished]
            {
                while (!release->load())
                {
                    std::this_thread::sleep_for(1ms);
                }
                finished->store(true);
            });
        std::this_thread::sleep_for(10ms);
        const auto start = std::chrono::steady_clock::now();
        pool.close(20ms, 20ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
        EXPECT_TRUE(log.contains("abandoning thread ThreadPool:stuck-item:1/1"));
    }
    // The abandoned thread finishes its item later on state the pool left behind for it.
    release->store(true);
    for (int i = 0; i < 5000 && !finished->load(); ++i)
    {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(finished->load());
    std::this_thread::sleep_for(10ms);
}
