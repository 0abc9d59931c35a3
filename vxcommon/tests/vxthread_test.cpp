// Worker-thread base: start and bounded shut-down, pause and wake-ups, kill after the time-out, thread names
// and the main-thread checks.
#include "vxthread.h"

#include "vxerrorcontrol.h"
#include "vxexception.h"
#include "vxmainthreadtask.h"
#include "vxtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// The test program's main thread is the main thread of these checks: mark it at program load, before any
// test starts threads.
static const bool sMainThreadMarked = is_main_thread();

namespace
{
// Polls until the condition holds or the time is up.
template <class Pred>
bool waitFor(Pred pred, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Counts units of work, stopping at checkPause between units, until asked to quit.
class CountingThread : public VXThread
{
public:
    explicit CountingThread(const std::string& name = "Counter") : VXThread(name) {}
    ~CountingThread() override { shutdown(); }

    std::atomic<int> mUnits{0};
    std::atomic<bool> mHasWork{true};
    std::atomic<bool> mUseWorkPredicate{false};
    std::string mComm;

protected:
    bool shouldRun() override { return !mUseWorkPredicate.load() || mHasWork.load(); }
    void run() override
    {
        std::ifstream comm("/proc/self/task/" + std::to_string(getID()) + "/comm");
        std::getline(comm, mComm);
        while (!isQuitting())
        {
            checkPause();
            ++mUnits;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

// Captures WARN lines.
struct LogCapture
{
    LogCapture()
    {
        mRecorder = std::make_shared<VXError::GenericRecorder>(
            [this](VXError::ELevel, const std::string& line)
            {
                std::lock_guard<std::mutex> lock(mMutex);
                mLines.push_back(line);
            });
        VXError::addRecorder(mRecorder);
    }
    ~LogCapture() { VXError::removeRecorder(mRecorder); }
    bool contains(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& line : mLines)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
    std::mutex mMutex;
    std::vector<std::string> mLines;
    VXError::RecorderPtr mRecorder;
};
} // namespace

TEST(VXThreadTest, ShutdownOfUnstartedThreadIsHarmlessTwice)
{
    CountingThread thread;
    EXPECT_EQ(thread.getStatus(), VXThread::STOPPED);
    thread.shutdown();
    thread.shutdown();
    EXPECT_EQ(thread.getStatus(), VXThread::STOPPED);
    thread.unpause(); // no lock any more: nothing to wake
    thread.setQuitting();
    EXPECT_EQ(thread.getStatus(), VXThread::STOPPED);
}

TEST(VXThreadTest, RunsNamedAndStopsPromptlyOnShutdown)
{
    CountingThread thread("A very long worker thread name");
    thread.start();
    EXPECT_NE(thread.getStatus(), VXThread::STOPPED);
    ASSERT_TRUE(waitFor([&] { return thread.mUnits.load() > 3; }));
    const auto before = std::chrono::steady_clock::now();
    thread.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(thread.getStatus(), VXThread::STOPPED);
    EXPECT_EQ(thread.mComm, "A very long wor") << "the kernel keeps 15 bytes";
    thread.shutdown();
}

TEST(VXThreadTest, PauseHoldsTheBodyAndUnpauseOrQuitReleasesIt)
{
    for (const bool quitWhilePaused : {false, true})
    {
        CountingThread thread;
        thread.start();
        ASSERT_TRUE(waitFor([&] { return thread.mUnits.load() > 0; }));
        thread.pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int held = thread.mUnits.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_LE(thread.mUnits.load(), held + 1) << "at most the unit in progress finishes";
        if (quitWhilePaused)
        {
            thread.setQuitting();
            EXPECT_TRUE(waitFor([&] { return thread.isStopped(); }, 1000)) << "a quitting thread never sleeps";
        }
        else
        {
            thread.unpause();
            EXPECT_TRUE(waitFor([&] { return thread.mUnits.load() > held + 2; }));
        }
        thread.shutdown();
        EXPECT_TRUE(thread.isStopped());
    }
}

TEST(VXThreadTest, WaitPredicateSleepsUntilWokenWithWork)
{
    CountingThread thread;
    thread.mUseWorkPredicate = true;
    thread.mHasWork = false;
    thread.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int idle = thread.mUnits.load();
    EXPECT_LE(idle, 1);
    thread.mHasWork = true;
    thread.wake();
    EXPECT_TRUE(waitFor([&] { return thread.mUnits.load() > idle + 2; }));
    thread.shutdown();
}

TEST(VXThreadTest, ManyQuickWakeupsAreNeverLost)
{
    // Each round pauses and unpauses at once; a lost wake-up would leave the body asleep for good.
    CountingThread thread;
    thread.start();
    for (int round = 0; round < 200; ++round)
    {
        const int before = thread.mUnits.load();
        thread.pause();
        thread.unpause();
        ASSERT_TRUE(waitFor([&] { return thread.mUnits.load() > before; }, 2000)) << "round " << round;
    }
    thread.shutdown();
}

namespace
{
class StubbornThread : public VXThread
{
public:
    StubbornThread() : VXThread("Stubborn") {}
    ~StubbornThread() override { shutdown(); }
    std::atomic<bool> mUnwound{false};

protected:
    void run() override
    {
        struct Marker
        {
            std::atomic<bool>* mFlag;
            ~Marker() { mFlag->store(true); }
        } marker{&mUnwound};
        for (;;)
        {
            // Ignores QUITTING but blocks regularly.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};
} // namespace

TEST(VXThreadTest, BodyIgnoringQuitIsKilledAfterTheTimeout)
{
    LogCapture capture;
    StubbornThread thread;
    thread.start();
    const auto before = std::chrono::steady_clock::now();
    thread.shutdown();
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(thread.getStatus(), VXThread::STOPPED);
    EXPECT_GE(waited, std::chrono::milliseconds(VXThread::SHUTDOWN_POLLS * VXThread::SHUTDOWN_POLL_MS));
    EXPECT_LT(waited, std::chrono::seconds(9));
    EXPECT_TRUE(thread.mUnwound.load()) << "the killed body's destructors ran";
    EXPECT_TRUE(capture.contains("Thread Stubborn did not stop in time; killing it"));
    thread.shutdown(); // frees what the kill left allocated
}

TEST(VXThreadTest, MainThreadChecks)
{
    LogCapture capture;
    EXPECT_TRUE(is_main_thread());
    EXPECT_TRUE(assert_main_thread());
    EXPECT_FALSE(capture.contains("Illegal execution"));
    bool workerIsMain = true;
    bool workerAssert = true;
    uint32_t workerId = 0;
    std::thread worker(
        [&]
        {
            workerIsMain = is_main_thread();
            workerAssert = assert_main_thread();
            workerId = vx_current_thread_id();
        });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_FALSE(workerAssert);
    EXPECT_TRUE(capture.contains("Illegal execution from thread id " + std::to_string(workerId) +
                                 " outside main thread " + std::to_string(vx_current_thread_id())));
}

namespace
{
class StarvedThread : public VXThread
{
public:
    StarvedThread() : VXThread("Starved") {}
    ~StarvedThread() override { shutdown(); }

protected:
    void run() override { throw std::bad_alloc(); }
};
} // namespace

TEST(VXThreadDeathTest, OutOfMemoryOnAThreadEndsTheProgramFromTheMainThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            StarvedThread thread;
            thread.start();
            while (!thread.isStopped())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            VXMainThreadTask::runPending();
        },
        "Out of memory in a thread: Starved(.|\n)*Out of memory in a thread");
}

namespace
{
class ContinuingThread : public VXThread
{
public:
    ContinuingThread() : VXThread("Continuing") {}
    ~ContinuingThread() override { shutdown(); }

protected:
    void run() override { throw VXContinueError("recoverable trouble"); }
};
} // namespace

TEST(VXThreadTest, ContinueErrorEndsOnlyTheThread)
{
    LogCapture capture;
    ContinuingThread thread;
    thread.start();
    ASSERT_TRUE(waitFor([&] { return thread.isStopped(); }));
    EXPECT_TRUE(capture.contains("ContinueException on thread 'Continuing'. Error what is: 'recoverable trouble'"));
    thread.shutdown();
}

namespace
{
class CrashingThread : public VXThread
{
public:
    CrashingThread() : VXThread("Crashing") {}
    ~CrashingThread() override { shutdown(); }

protected:
    void run() override
    {
        setCrashed();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};
} // namespace

TEST(VXThreadTest, CrashedThreadCountsAsEndedAndShutsDownAtOnce)
{
    CrashingThread thread;
    thread.start();
    ASSERT_TRUE(waitFor([&] { return thread.getStatus() == VXThread::CRASHED; }));
    EXPECT_TRUE(thread.isStopped());
    const auto before = std::chrono::steady_clock::now();
    thread.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(thread.getStatus(), VXThread::CRASHED);
}
