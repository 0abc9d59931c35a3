// Tests of the bounded line buffer: trimming to the limit, add times, lengths in code points, threads.
#include "vxlinebuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> linesOf(VXFixedBuffer& buffer)
{
    VXFixedBuffer::LinesLock lock(buffer);
    std::vector<std::string> out;
    for (const VXCodepointString& line : buffer.mLines)
    {
        out.push_back(vx_wstring_to_utf8(line));
    }
    EXPECT_EQ(buffer.mAddTimes.size(), buffer.mLines.size());
    EXPECT_EQ(buffer.mLineLengths.size(), buffer.mLines.size());
    return out;
}
} // namespace

TEST(VXFixedBufferTest, KeepsTheNewestLinesUpToTheLimit)
{
    VXFixedBuffer buffer(3);
    for (const char* line : {"a", "b", "c", "d"})
    {
        buffer.addLine(line);
    }
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(buffer.mLineLengths, (std::deque<int32_t>{1, 1, 1}));
    EXPECT_TRUE(std::is_sorted(buffer.mAddTimes.begin(), buffer.mAddTimes.end()));
}

TEST(VXFixedBufferTest, IgnoresEmptyLinesEvenWhenOverTheLimit)
{
    VXFixedBuffer buffer(5);
    for (const char* line : {"a", "b", "c", "d", "e"})
    {
        buffer.addLine(line);
    }
    buffer.mMaxLines = 2; // over the limit without trimming
    buffer.addLine("");
    EXPECT_EQ(linesOf(buffer).size(), 5u);
}

TEST(VXFixedBufferTest, TinyLimitsKeepOnlyTheNewestLine)
{
    for (uint32_t limit : {0u, 1u})
    {
        VXFixedBuffer buffer(limit);
        buffer.addLine("first");
        buffer.addLine("second");
        EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"second"})) << limit;
    }
}

TEST(VXFixedBufferTest, CountsLengthInCodePoints)
{
    VXFixedBuffer buffer(4);
    buffer.addLine("\xE2\x82\xAC\xE2\x82\xAC"); // two three-byte characters
    ASSERT_EQ(buffer.mLineLengths.size(), 1u);
    EXPECT_EQ(buffer.mLineLengths[0], 2);
}

TEST(VXFixedBufferTest, ClearRestartsTheAddClock)
{
    VXFixedBuffer buffer(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    buffer.addLine("late");
    EXPECT_GE(buffer.mAddTimes.back(), 0.04f);
    buffer.clear();
    EXPECT_TRUE(linesOf(buffer).empty());
    buffer.addLine("early");
    EXPECT_LT(buffer.mAddTimes.back(), 0.04f);
}

TEST(VXFixedBufferTest, SetMaxLinesTrimsAtOnceLeavingRoomForOne)
{
    VXFixedBuffer buffer(10);
    for (const char* line : {"a", "b", "c", "d", "e"})
    {
        buffer.addLine(line);
    }
    buffer.setMaxLines(3);
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"d", "e"}));
    buffer.addLine("f");
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"d", "e", "f"}));
    buffer.setMaxLines(1);
    EXPECT_TRUE(linesOf(buffer).empty());
    buffer.addLine("g");
    EXPECT_EQ(linesOf(buffer), (std::vector<std::string>{"g"}));
}

TEST(VXFixedBufferTest, AddsFromManyThreadsKeepingQueuesInStep)
{
#if defined(__SANITIZE_THREAD__)
    // Waking a waiter on another thread runs inside the uninstrumented fiber library, whose scheduler
    // state the thread checker then reports falsely; the ordinary and address-checked builds run this.
    GTEST_SKIP() << "fiber library internals are not instrumented";
#endif
    VXFixedBuffer buffer(50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&buffer, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    buffer.addLine("thread " + std::to_string(t) + " line " + std::to_string(i));
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // Concurrent adds may briefly leave one line per racing thread over the limit.
    size_t held = linesOf(buffer).size();
    EXPECT_GE(held, 49u);
    EXPECT_LE(held, 50u + 3u);
}
