// Queued thread: handles and the request table, passes and retries, abort, complete, waits, and a shutdown
// that stays bounded with requests still queued.
#include "vxqueuedthread.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

static const bool sMainThreadMarked = is_main_thread();

namespace
{
// What the tests learn about requests, kept outside them because requests are deleted by the thread.
struct Journal
{
    std::mutex mutex;
    std::condition_variable passed;
    std::vector<Clock::time_point> passes;
    // When valid, every pass holds here until the test releases it, in place of its pass time.
    std::shared_future<void> gate;

    size_t passCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return passes.size();
    }
    void waitForPasses(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        passed.wait(lock, [&] { return passes.size() >= count; });
    }
    std::atomic<int> finished{0};
    std::atomic<int> aborted{0};
    std::atomic<int> deleted{0};
};

class TestRequest : public VXQueuedThread::QueuedRequest
{
public:
    TestRequest(VXQueuedThread::handle_t handle, uint32_t flags, std::shared_ptr<Journal> journal,
                int unfinishedPasses = 0, std::chrono::milliseconds passTime = 0ms)
        : QueuedRequest(handle, flags), mJournal(std::move(journal)), mUnfinished(unfinishedPasses), mPassTime(passTime)
    {
    }

    bool processRequest() override
    {
        {
            std::lock_guard<std::mutex> lock(mJournal->mutex);
            mJournal->passes.push_back(Clock::now());
        }
        mJournal->passed.notify_all();
        if (mJournal->gate.valid())
        {
            mJournal->gate.wait();
        }
        else
        {
            std::this_thread::sleep_for(mPassTime);
        }
        return mUnfinished-- <= 0;
    }
    void onFinished(bool completed) override { ++(completed ? mJournal->finished : mJournal->aborted); }

protected:
    ~TestRequest() override { ++mJournal->deleted; }

private:
    std::shared_ptr<Journal> mJournal;
    int mUnfinished;
    std::chrono::milliseconds mPassTime;
};

class VXQueuedThreadTest : public ::testing::Test
{
protected:
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    TestRequest* makeRequest(VXQueuedThread& thread, uint32_t flags = 0, int unfinished = 0,
                             std::chrono::milliseconds passTime = 0ms)
    {
        return new TestRequest(thread.nextHandle(), flags, journal, unfinished, passTime);
    }
};
} // namespace

TEST(VXSimpleHashTest, KeysSharingLowBitsShareABucketAndStayDistinct)
{
    VXSimpleHash hash;
    VXSimpleHashEntry a(3), b(515), c(4);
    hash.insert(&a);
    hash.insert(&b);
    hash.insert(&c);
    EXPECT_EQ(hash.getIndex(3), hash.getIndex(515));
    EXPECT_EQ(&a, hash.find(3));
    EXPECT_EQ(&b, hash.find(515));
    EXPECT_EQ(3u, hash.getLength());
    EXPECT_TRUE(hash.erase(&a));
    EXPECT_EQ(nullptr, hash.find(3));
    EXPECT_EQ(&b, hash.find(515));
    EXPECT_FALSE(hash.erase(3));
    EXPECT_TRUE(hash.erase(515));
    EXPECT_TRUE(hash.erase(4));
    EXPECT_EQ(0u, hash.getLength());
}

TEST_F(VXQueuedThreadTest, FirstHandleIsOne)
{
    VXQueuedThread thread("qt-handles", false);
    EXPECT_EQ(1u, thread.nextHandle());
    EXPECT_EQ(2u, thread.nextHandle());
}

TEST_F(VXQueuedThreadTest, FinishedRequestIsCompletedByTheClient)
{
    VXQueuedThread thread("qt-complete");
    TestRequest* req = makeRequest(thread);
    const auto handle = req->getHandle();
    ASSERT_TRUE(thread.addRequest(req));
    EXPECT_EQ(req, thread.findRequest(handle));
    EXPECT_TRUE(thread.waitForCompletion(handle, false));
    EXPECT_EQ(VXQueuedThread::STATUS_FINISHED, thread.findRequest(handle)->getStatus());
    EXPECT_EQ(1, journal->finished.load());
    EXPECT_TRUE(thread.completeRequest(handle));
    EXPECT_EQ(nullptr, thread.findRequest(handle));
    EXPECT_FALSE(thread.completeRequest(handle));
    EXPECT_EQ(nullptr, thread.findRequest(0));
    EXPECT_EQ(1, journal->deleted.load());
}

TEST_F(VXQueuedThreadTest, UnfinishedPassesAreRetriedNoSoonerThanTheDelay)
{
    VXQueuedThread thread("qt-retry");
    TestRequest* req = makeRequest(thread, 0, 3);
    const auto handle = req->getHandle();
    ASSERT_TRUE(thread.addRequest(req));
    EXPECT_TRUE(thread.waitForCompletion(handle, true));
    EXPECT_EQ(nullptr, thread.findRequest(handle));
    std::lock_guard<std::mutex> lock(journal->mutex);
    ASSERT_EQ(4u, journal->passes.size());
    for (size_t i = 1; i < journal->passes.size(); ++i)
    {
        EXPECT_GE(journal->passes[i] - journal->passes[i - 1], VXQueuedThread::RETRY_DELAY);
    }
}

TEST_F(VXQueuedThreadTest, AbortWithAutoReleaseEndsTheRequestAtItsNextPass)
{
    VXQueuedThread thread("qt-abort", true, true); // paused: the request cannot run before the abort
    TestRequest* req = makeRequest(thread);
    const auto handle = req->getHandle();
    ASSERT_TRUE(thread.addRequest(req));
    thread.requestAbort(handle, true);
    thread.updateQueue(0.0f); // unpauses
    for (int i = 0; i < 5000 && journal->deleted.load() == 0; ++i)
    {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(1, journal->aborted.load());
    EXPECT_EQ(0, journal->finished.load());
    EXPECT_EQ(1, journal->deleted.load());
    EXPECT_EQ(0u, journal->passCount());
    EXPECT_EQ(nullptr, thread.findRequest(handle));
}

TEST_F(VXQueuedThreadTest, WaitingOnAnAbortedRequestEndsUnsuccessfully)
{
    VXQueuedThread thread("qt-wait-aborted", true, true);
    TestRequest* req = makeRequest(thread);
    const auto handle = req->getHandle();
    ASSERT_TRUE(thread.addRequest(req));
    thread.requestAbort(handle, false);
    EXPECT_FALSE(thread.waitForCompletion(handle, true));
    EXPECT_EQ(nullptr, thread.findRequest(handle));
    EXPECT_FALSE(thread.waitForCompletion(handle, true));
}

TEST_F(VXQueuedThreadTest, UnthreadedRequestsRunInTheOwnersUpdate)
{
    VXQueuedThread thread("qt-unthreaded", false);
    TestRequest* req = makeRequest(thread, VXQueuedThread::FLAG_AUTO_RELEASE);
    ASSERT_TRUE(thread.addRequest(req));
    EXPECT_EQ(1, thread.getPending());
    EXPECT_EQ(0, thread.updateQueue(100.0f));
    EXPECT_EQ(1, journal->finished.load());
    EXPECT_EQ(1, journal->deleted.load());
}

TEST_F(VXQueuedThreadTest, ShutdownCountsUnprocessedRequestsAndRefusesNewOnes)
{
    vxtest::LogCapture log;
    auto thread = std::make_unique<VXQueuedThread>("qt-unprocessed", false);
    ASSERT_TRUE(thread->addRequest(makeRequest(*thread)));
    ASSERT_TRUE(thread->addRequest(makeRequest(*thread)));
    thread->shutdown();
    EXPECT_TRUE(log.contains("~VXQueuedThread() called with unpocessed requests: 2"));
    EXPECT_EQ(2, journal->deleted.load());
    EXPECT_EQ(0u, journal->passCount());
    TestRequest* late = makeRequest(*thread);
    EXPECT_FALSE(thread->addRequest(late));
    // Refused, so still ours to delete.
    late->deleteRequest();
}

TEST_F(VXQueuedThreadTest, ShutdownIsBoundedWithManyRequestsQueued)
{
    auto thread = std::make_unique<VXQueuedThread>("qt-busy");
    for (int i = 0; i < 2000; ++i)
    {
        ASSERT_TRUE(thread->addRequest(makeRequest(*thread, 0, 0, 1ms)));
    }
    const auto start = Clock::now();
    thread.reset();
    // Nowhere near the 2 s the queued passes would take: once quitting, the rest end aborted.
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(2000, journal->deleted.load());
    EXPECT_LT(journal->passCount(), 2000u);
}

TEST_F(VXQueuedThreadTest, ShutdownWithAPassStillRunningLeavesItToTheThread)
{
    vxtest::LogCapture log;
    // The pass runs until the shutdown has given up on it and said so, however long a loaded machine makes the
    // shutdown's wait; then it returns within the thread base's further wait.
    std::promise<void> release;
    journal->gate = release.get_future().share();
    std::once_flag released;
    auto releaser = std::make_shared<VXError::GenericRecorder>(
        [&](VXError::ELevel, const std::string& line)
        {
            if (line.find("~VXQueuedThread() called with active requests!") != std::string::npos)
            {
                std::call_once(released, [&] { release.set_value(); });
            }
        });
    VXError::addRecorder(releaser);
    struct Remove
    {
        VXError::RecorderPtr mRecorder;
        ~Remove() { VXError::removeRecorder(mRecorder); }
    } unhook{releaser};
    auto thread = std::make_unique<VXQueuedThread>("qt-active");
    ASSERT_TRUE(thread->addRequest(makeRequest(*thread)));
    journal->waitForPasses(1);
    const auto start = Clock::now();
    thread.reset();
    EXPECT_LT(Clock::now() - start, 20s);
    EXPECT_TRUE(log.contains("~VXQueuedThread (qt-active) timed out!"));
    EXPECT_TRUE(log.contains("~VXQueuedThread() called with active requests!"));
    // The pass returned within the thread base's wait and the thread released its request itself.
    EXPECT_EQ(1, journal->deleted.load());
}
