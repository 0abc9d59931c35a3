// Tests of the main loop's periodic timers: due times, self-deletion, timers changed during a pass.
#include "vxeventtimer.h"

#include "vxmainthreadtask.h"
#include "vxtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr float kPeriod = 0.02f;

// Runs passes until the condition holds or a second has gone by.
template <class CONDITION>
bool passUntil(CONDITION condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
    {
        sleep_milliseconds(1);
        VXEventTimer::updateClass();
    }
    return condition();
}

class Counting : public VXEventTimer
{
public:
    Counting(float period, std::vector<Counting*>* log, bool endAfterTick = false)
        : VXEventTimer(period), mLog(log), mEnd(endAfterTick)
    {
    }
    ~Counting() override { *mDestroyed = true; }
    bool tick() override
    {
        ++mTicks;
        mLog->push_back(this);
        if (mOnTick)
        {
            mOnTick();
        }
        return mEnd;
    }
    std::vector<Counting*>* mLog;
    bool mEnd;
    int mTicks = 0;
    std::function<void()> mOnTick;
    std::shared_ptr<bool> mDestroyed = std::make_shared<bool>(false);
    // The timer's own clock, restarted at each tick.
    float sinceRestart() const { return mEventTimer.getElapsedSeconds(); }
};
} // namespace

TEST(VXEventTimerTest, TicksOnlyAfterThePeriodAndRestartsAtTheTick)
{
    std::vector<Counting*> log;
    // Started before the timer, so never behind it.
    VXTimer since;
    Counting timer(0.2f, &log);
    // The stopwatches are read inside the ticks, and the time from the first restart to the stopwatch's start is
    // read off the timer's own clock: however a loaded machine delays the test, nothing eats into the period.
    VXTimer sinceFirstTick;
    float sinceStart = 0.0f;
    float restartToStopwatch = 0.0f;
    float betweenTicks = 0.0f;
    timer.mOnTick = [&]()
    {
        if (timer.mTicks == 1)
        {
            sinceStart = since.getElapsedSeconds();
            sinceFirstTick.reset();
            restartToStopwatch = timer.sinceRestart();
        }
        else
        {
            betweenTicks = sinceFirstTick.getElapsedSeconds();
        }
    };
    VXEventTimer::updateClass();
    if (since.getElapsedSeconds() < 0.2f)
    {
        // A pass before the period is up: no tick.
        EXPECT_EQ(timer.mTicks, 0);
    }
    ASSERT_TRUE(passUntil([&] { return timer.mTicks == 1; }));
    EXPECT_GT(sinceStart, 0.2f);
    ASSERT_TRUE(passUntil([&] { return timer.mTicks == 2; }));
    // A whole period from the restart at the first tick to the second.
    EXPECT_GT(restartToStopwatch + betweenTicks, 0.2f);
}

TEST(VXEventTimerTest, TickReturningTrueDeletesItsTimerAndThePassGoesOn)
{
    std::vector<Counting*> log;
    auto* once = new Counting(0.0f, &log, true);
    auto destroyed = once->mDestroyed;
    Counting repeating(0.0f, &log);
    EXPECT_TRUE(passUntil([&] { return *destroyed && repeating.mTicks >= 2; }));
}

TEST(VXEventTimerTest, TimerDeletedByAnotherTickIsSkipped)
{
    std::vector<Counting*> log;
    auto a = std::make_unique<Counting>(0.0f, &log);
    auto b = std::make_unique<Counting>(0.0f, &log);
    a->mOnTick = [&] { b.reset(); };
    b->mOnTick = [&] { a.reset(); };
    sleep_milliseconds(2);
    VXEventTimer::updateClass();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(!a || !b);
}

TEST(VXEventTimerTest, TimerCreatedDuringAPassWaitsForTheNextPass)
{
    std::vector<Counting*> log;
    std::unique_ptr<Counting> created;
    Counting creator(0.0f, &log);
    creator.mOnTick = [&]
    {
        if (!created)
        {
            created = std::make_unique<Counting>(-1.0f, &log);
        }
    };
    ASSERT_TRUE(passUntil([&] { return creator.mTicks == 1; }));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->mTicks, 0);
    sleep_milliseconds(1);
    VXEventTimer::updateClass();
    EXPECT_EQ(created->mTicks, 1);
}

TEST(VXEventTimerTest, PeriodicFunctionRunsUntilItReturnsTrue)
{
    int calls = 0;
    // Seconds since before the timer existed at each call. Each restart comes after the one before by a whole
    // period, so the k-th call comes more than k periods after the start however late any call ran; a gap between
    // two calls measured in the calls would not be bounded so, a late call shortening the next gap.
    std::vector<float> atCalls;
    VXTimer since;
    vx_do_periodically(
        [&]
        {
            atCalls.push_back(since.getElapsedSeconds());
            return ++calls == 3;
        },
        kPeriod);
    const size_t before = VXEventTimer::instanceCount();
    ASSERT_TRUE(passUntil([&] { return calls == 3; }));
    EXPECT_EQ(VXEventTimer::instanceCount(), before - 1);
    for (size_t k = 0; k < atCalls.size(); ++k)
    {
        EXPECT_GT(atCalls[k], kPeriod * static_cast<float>(k + 1)) << k;
    }
    for (int i = 0; i < 30; ++i)
    {
        sleep_milliseconds(1);
        VXEventTimer::updateClass();
    }
    EXPECT_EQ(calls, 3);
}

TEST(VXEventTimerTest, DelayedFunctionRunsOnce)
{
    int calls = 0;
    vx_do_after_interval([&] { ++calls; }, kPeriod);
    ASSERT_TRUE(passUntil([&] { return calls == 1; }));
    for (int i = 0; i < 50; ++i)
    {
        sleep_milliseconds(1);
        VXEventTimer::updateClass();
    }
    EXPECT_EQ(calls, 1);
}

TEST(VXEventTimerTest, GenericTimerRepeatsUnlessOnce)
{
    int calls = 0;
    auto repeating = std::make_unique<VXEventTimer::Generic<std::function<void()>>>([&] { ++calls; }, 0.0f, false);
    ASSERT_TRUE(passUntil([&] { return calls >= 2; }));
}

TEST(VXEventTimerTest, PassRunsWorkHandedToTheMainThread)
{
    std::atomic<bool> done{false};
    int result = 0;
    std::thread worker(
        [&]
        {
            result = VXMainThreadTask::runAndWait([] { return 42; });
            done = true;
        });
    EXPECT_TRUE(passUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result, 42);
}
