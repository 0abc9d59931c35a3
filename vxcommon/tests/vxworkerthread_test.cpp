// Worker objects on a worker thread: adding and checking work, and deletion through the delete list, also of a
// worker whose work is still queued.
#include "vxworkerthread.h"

#include "vxapr.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

static const bool sMainThreadMarked = is_main_thread();

namespace
{
// The worker thread's file pool needs APR, as the program sets it up at start. Set up per test: the runtime's
// own tests tear it down.
class VXWorkerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!vx_apr_initialized())
        {
            vx_init_apr();
        }
    }
};

struct WorkerLog
{
    std::atomic<int> begun{0};
    std::atomic<int> passes{0};
    std::atomic<int> finished{0};
    std::atomic<int> cancelled{0};
    std::atomic<int> concluded{0};
    std::atomic<int> concludedAborted{0};
    std::atomic<int> destroyed{0};
};

class TestWorker : public VXWorkerClass
{
public:
    TestWorker(VXWorkerThread* thread, std::shared_ptr<WorkerLog> log, int unfinishedPasses = 0)
        : VXWorkerClass(thread, "test worker"), mLog(std::move(log)), mUnfinished(unfinishedPasses)
    {
    }
    ~TestWorker() override { ++mLog->destroyed; }

protected:
    bool doWork(int32_t) override
    {
        ++mLog->passes;
        return mUnfinished-- <= 0;
    }
    void onWorkFinished(int32_t, bool completed) override { ++(completed ? mLog->finished : mLog->cancelled); }
    void beginWork(int32_t) override { ++mLog->begun; }
    void concludeWork(int32_t, bool aborted) override { ++(aborted ? mLog->concludedAborted : mLog->concluded); }

private:
    std::shared_ptr<WorkerLog> mLog;
    int mUnfinished;
};

// Stays in its first pass until released.
class BlockingWorker : public TestWorker
{
public:
    BlockingWorker(VXWorkerThread* thread, std::shared_ptr<WorkerLog> log, const std::atomic<bool>& release)
        : TestWorker(thread, std::move(log)), mRelease(release)
    {
    }

protected:
    bool doWork(int32_t param) override
    {
        while (!mRelease.load())
        {
            std::this_thread::sleep_for(1ms);
        }
        return TestWorker::doWork(param);
    }

private:
    const std::atomic<bool>& mRelease;
};

template <class Pred>
bool pumpUntil(VXWorkerThread& thread, Pred pred)
{
    for (int i = 0; i < 5000; ++i)
    {
        thread.updateQueue(0.0f);
        if (pred())
        {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}
} // namespace

TEST_F(VXWorkerThreadTest, CheckWorkConcludesAFinishedRequest)
{
    auto log = std::make_shared<WorkerLog>();
    VXWorkerThread thread("wt-check");
    auto* worker = new TestWorker(&thread, log, 1);
    EXPECT_TRUE(worker->checkWork()); // no work yet
    worker->addWork(7);
    EXPECT_EQ(1, log->begun.load());
    EXPECT_TRUE(worker->haveWork());
    EXPECT_NE(0u, worker->getRequestHandle());
    ASSERT_TRUE(pumpUntil(thread, [&] { return worker->checkWork(); }));
    EXPECT_EQ(2, log->passes.load());
    EXPECT_EQ(1, log->finished.load());
    EXPECT_EQ(1, log->concluded.load());
    EXPECT_EQ(0, log->concludedAborted.load());
    EXPECT_FALSE(worker->haveWork());
    EXPECT_EQ(0u, worker->getRequestHandle());
    // The finished worker can be given more work.
    worker->addWork(8);
    ASSERT_TRUE(pumpUntil(thread, [&] { return worker->checkWork(); }));
    EXPECT_EQ(2, log->concluded.load());
    worker->requestDelete();
    // Its last work ended, so the next update deletes it.
    ASSERT_TRUE(pumpUntil(thread, [&] { return log->destroyed.load() == 1; }));
    EXPECT_EQ(0u, thread.getDeleteListSize());
}

TEST_F(VXWorkerThreadTest, WorkerDeletedWhileItsRequestIsQueuedIsAbortedThenDeleted)
{
    // A first worker holds the thread in its pass until the second one's abort has been asked for, so the
    // second request is still queued when the update aborts it, however the threads are scheduled.
    auto blockerLog = std::make_shared<WorkerLog>();
    auto log = std::make_shared<WorkerLog>();
    std::atomic<bool> release{false};
    VXWorkerThread thread("wt-delete-queued", true, true); // paused until the first update
    auto* blocker = new BlockingWorker(&thread, blockerLog, release);
    auto* worker = new TestWorker(&thread, log);
    blocker->addWork(0);
    worker->addWork(1);
    EXPECT_FALSE(worker->checkWork());
    worker->requestDelete();
    worker->requestDelete(); // listed once
    EXPECT_EQ(1u, thread.getDeleteListSize());
    thread.updateQueue(0.0f);
    release = true;
    ASSERT_TRUE(pumpUntil(thread, [&] { return log->destroyed.load() == 1; }));
    EXPECT_EQ(0, log->passes.load());
    EXPECT_EQ(1, log->cancelled.load());
    EXPECT_EQ(0u, thread.getDeleteListSize());
    ASSERT_TRUE(pumpUntil(thread, [&] { return blocker->checkWork(); }));
    EXPECT_EQ(1, blockerLog->finished.load());
    blocker->requestDelete();
    ASSERT_TRUE(pumpUntil(thread, [&] { return blockerLog->destroyed.load() == 1; }));
}

TEST_F(VXWorkerThreadTest, WorkerWithoutWorkStaysListedUntilTheListIsCleared)
{
    // Recorders are set up before any thread logs.
    vxtest::LogCapture capture;
    auto log = std::make_shared<WorkerLog>();
    VXWorkerThread thread("wt-idle-delete");
    auto* worker = new TestWorker(&thread, log);
    worker->requestDelete();
    for (int i = 0; i < 5; ++i)
    {
        thread.updateQueue(0.0f);
    }
    EXPECT_EQ(1u, thread.getDeleteListSize());
    EXPECT_EQ(0, log->destroyed.load());
    thread.clearDeleteList();
    EXPECT_TRUE(capture.contains("Worker Thread: wt-idle-delete destroyed with 1 entries in delete list."));
    EXPECT_EQ(1, log->destroyed.load());
    EXPECT_EQ(0u, thread.getDeleteListSize());
}

TEST_F(VXWorkerThreadTest, ShutdownWithQueuedWorkIsBounded)
{
    auto log = std::make_shared<WorkerLog>();
    auto thread = std::make_unique<VXWorkerThread>("wt-shutdown");
    std::vector<TestWorker*> workers;
    for (int i = 0; i < 200; ++i)
    {
        workers.push_back(new TestWorker(thread.get(), log, 1000000)); // never finishes by itself
        workers.back()->addWork(i);
    }
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    thread->shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    for (TestWorker* worker : workers)
    {
        EXPECT_TRUE(worker->checkWork()); // the thread is gone: nothing outstanding any more
        worker->requestDelete();
    }
    thread->clearDeleteList();
    EXPECT_EQ(200, log->destroyed.load());
}
