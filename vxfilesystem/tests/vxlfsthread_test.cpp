// Local file-system thread: positioned and appending writes, reads, failures reported as 0 bytes, handle
// numbering, and the clean-up that aborts writes still queued.
#include "vxlfsthread.h"

#include "vxapr.h"
#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

static const bool sMainThreadMarked = is_main_thread();

namespace
{
// Records what it is told; the test keeps a reference so it outlives the request.
class RecordingResponder : public VXLFSThread::Responder
{
public:
    void completed(int32_t bytes) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(bytes);
        mCondition.notify_all();
    }
    // The bytes of the first call, waiting for it; -1 when none came in time.
    int32_t waitForBytes()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait_for(lock, 10s, [this] { return !mCalls.empty(); });
        return mCalls.empty() ? -1 : mCalls.front();
    }
    size_t calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls.size();
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    std::vector<int32_t> mCalls;
};

class VXLFSThreadTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        vx_init_apr();
        VXLFSThread::initClass(GetParam());
    }
    void TearDown() override
    {
        if (VXLFSThread::sInstance)
        {
            VXLFSThread::cleanupClass();
        }
    }

    // Queues a write and waits for its responder; unthreaded, the test runs the queue itself.
    int32_t writeAndWait(const std::string& path, const std::string& bytes, int32_t offset)
    {
        VXPointer<RecordingResponder> responder(new RecordingResponder);
        mBuffers.push_back(bytes);
        VXLFSThread::sInstance->write(path, reinterpret_cast<uint8_t*>(mBuffers.back().data()), offset,
                                      static_cast<int32_t>(bytes.size()), responder.get());
        drain();
        const int32_t result = responder->waitForBytes();
        EXPECT_EQ(responder->calls(), 1u);
        return result;
    }
    void drain()
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (VXLFSThread::updateClass(1) > 0 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(1ms);
        }
    }

    vxtest::TempDir mTmp;
    std::vector<std::string> mBuffers;
};
} // namespace

TEST_P(VXLFSThreadTest, NegativeOffsetAppendsAndCreates)
{
    const std::string path = mTmp.file("sound.dsf");
    EXPECT_EQ(writeAndWait(path, "abc", -1), 3);
    EXPECT_EQ(writeAndWait(path, "def", -1), 3);
    EXPECT_EQ(vxtest::readFile(path), "abcdef");
}

TEST_P(VXLFSThreadTest, OffsetWriteOverwritesAndKeepsTheTail)
{
    const std::string path = mTmp.file("f");
    ASSERT_TRUE(vxtest::writeFile(path, "0123456789"));
    EXPECT_EQ(writeAndWait(path, "ab", 0), 2);
    EXPECT_EQ(writeAndWait(path, "XY", 5), 2);
    EXPECT_EQ(vxtest::readFile(path), "ab234XY789");
}

TEST_P(VXLFSThreadTest, EmptyWriteWarnsAndReportsZero)
{
    vxtest::LogCapture log;
    EXPECT_EQ(writeAndWait(mTmp.file("empty"), "", 0), 0);
    EXPECT_TRUE(log.contains("VXLFSThread: Request with numbytes = 0"));
    EXPECT_TRUE(fs::exists(mTmp.path() / "empty"));
}

TEST_P(VXLFSThreadTest, UnopenableFileReportsZero)
{
    ASSERT_TRUE(vxtest::writeFile(mTmp.path() / "plain", "x"));
    const std::string path = mTmp.file("plain") + "/below";
    vxtest::LogCapture log;
    EXPECT_EQ(writeAndWait(path, "data", -1), 0);
    EXPECT_TRUE(log.contains("VXLFS: Unable to write file: " + path));
}

TEST_P(VXLFSThreadTest, ReadRequestsFillTheBuffer)
{
    const std::string path = mTmp.file("r");
    ASSERT_TRUE(vxtest::writeFile(path, "0123456789"));
    VXLFSThread* thread = VXLFSThread::sInstance;
    char buffer[4] = {};
    VXPointer<RecordingResponder> responder(new RecordingResponder);
    ASSERT_TRUE(
        thread->addRequest(new VXLFSThread::Request(thread, thread->nextHandle(), VXLFSThread::FILE_READ, path,
                                                    reinterpret_cast<uint8_t*>(buffer), 6, 8, responder.get())));
    drain();
    EXPECT_EQ(responder->waitForBytes(), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");

    VXPointer<RecordingResponder> missing(new RecordingResponder);
    vxtest::LogCapture log;
    ASSERT_TRUE(thread->addRequest(new VXLFSThread::Request(thread, thread->nextHandle(), VXLFSThread::FILE_READ,
                                                            mTmp.file("none"), reinterpret_cast<uint8_t*>(buffer), 0, 4,
                                                            missing.get())));
    drain();
    EXPECT_EQ(missing->waitForBytes(), 0);
    EXPECT_TRUE(log.contains("VXLFS: Unable to read file: " + mTmp.file("none")));
}

TEST_P(VXLFSThreadTest, HandlesCountFromOne)
{
    VXPointer<RecordingResponder> responder(new RecordingResponder);
    char byte = 'x';
    for (uint32_t expected : {1u, 2u, 3u})
    {
        EXPECT_EQ(
            VXLFSThread::sInstance->write(mTmp.file("h"), reinterpret_cast<uint8_t*>(&byte), -1, 1, responder.get()),
            expected);
    }
    drain();
}

INSTANTIATE_TEST_SUITE_P(ThreadedAndNot, VXLFSThreadTest, ::testing::Bool());

TEST(VXLFSThreadCleanupTest, QueuedWritesAreAbortedAtCleanup)
{
    vx_init_apr();
    vxtest::TempDir tmp;
    // Unthreaded: nothing runs the queue until the clean-up.
    VXLFSThread::initClass(false);
    std::vector<VXPointer<RecordingResponder>> responders;
    char bytes[] = "data";
    for (int i = 0; i < 3; ++i)
    {
        responders.emplace_back(new RecordingResponder);
        VXLFSThread::sInstance->write(tmp.file("f" + std::to_string(i)), reinterpret_cast<uint8_t*>(bytes), -1, 4,
                                      responders.back().get());
    }
    VXLFSThread::cleanupClass();
    EXPECT_EQ(VXLFSThread::sInstance, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(responders[i]->calls(), 1u);
        EXPECT_EQ(responders[i]->waitForBytes(), 0);
        EXPECT_FALSE(fs::exists(tmp.path() / ("f" + std::to_string(i))));
    }
}
