// Tests of the watchdog: pings, expiry messages and callbacks, set-aside entries, the timer thread's end.
#include "vxwatchdog.h"

#include "vxerror.h"
#include "vxtimer.h"
#include "vxlogcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using ::testing::HasSubstr;

namespace
{
class VXWatchdogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSavedLevel = VXError::getDefaultLevel();
        VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
    }
    void TearDown() override { VXError::setDefaultLevel(mSavedLevel); }

    // Callbacks in place but no timer thread: the test runs the checks itself.
    void initWithoutThread(VXWatchdog& watchdog, bool crashOnExpiry, bool excuse)
    {
        watchdog.init([this](bool crashing) { mMarks.push_back(crashing); }, [this] { ++mRestarts; },
                      [excuse](const std::string&) { return excuse; }, [] {}, crashOnExpiry);
        watchdog.stop();
        for (int i = 0; i < 500 && !watchdog.isTimerThreadStopped(); ++i)
        {
            sleep_milliseconds(2);
        }
    }

    VXError::ELevel mSavedLevel = VXError::LEVEL_WARN;
    std::vector<bool> mMarks;
    int mRestarts = 0;
};

std::unique_ptr<VXWatchdogTimeout> startedEntry(const std::string& name, float timeout, const std::string& state)
{
    auto entry = std::make_unique<VXWatchdogTimeout>(name);
    entry->setTimeout(timeout);
    entry->start(state);
    return entry;
}
} // namespace

TEST(VXWatchdogMessageTest, NamesThreadIdentifierAndState)
{
    struct Case
    {
        const char* state;
        const char* expected;
    };
    const Case cases[] = {
        {"Main:Display",
         "Watchdog timer for thread mainloop: 1234 expired with state: Main:Display; assuming viewer is hung and "
         "crashing"},
        {"", "Watchdog timer for thread mainloop: 1234 expired; assuming viewer is hung and crashing"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXWatchdog::expiryMessage("mainloop", 1234, c.state), c.expected);
    }
}

TEST_F(VXWatchdogTest, PingStateIsKeptWhenThePingCarriesNone)
{
    VXWatchdogTimeout entry("worker");
    EXPECT_EQ(entry.getState(), "uninitialized");
    entry.setTimeout(10.0f);
    entry.ping("");
    EXPECT_EQ(entry.getState(), "uninitialized");
    entry.ping("Main:Display");
    entry.ping("");
    EXPECT_EQ(entry.getState(), "Main:Display");
}

TEST_F(VXWatchdogTest, EntryWithoutTimeoutIsNotStarted)
{
    VXWatchdog watchdog;
    vxtest::LogCapture log;
    VXWatchdogTimeout entry("worker");
    entry.start("x");
    EXPECT_TRUE(log.contains("Cant' start watchdog entry - no timeout set"));
    EXPECT_FALSE(watchdog.isWatching(&entry));
}

TEST_F(VXWatchdogTest, PingedEntryStaysAliveAndQuietOneIsSetAsideWithAWarning)
{
    VXWatchdog watchdog;
    initWithoutThread(watchdog, false, false);
    auto pinged = startedEntry("pinged", 0.2f, "A");
    auto quiet = startedEntry("quiet", 0.05f, "Main:Display");
    vxtest::LogCapture log;
    for (int i = 0; i < 6; ++i)
    {
        sleep_milliseconds(25);
        pinged->ping("");
    }
    watchdog.run();
    EXPECT_TRUE(watchdog.isWatching(pinged.get()));
    EXPECT_FALSE(watchdog.isWatching(quiet.get()));
    EXPECT_TRUE(watchdog.isSetAside(quiet.get()));
    EXPECT_EQ(mMarks, std::vector<bool>{false});
    EXPECT_THAT(log.text(), HasSubstr("Watchdog timer for thread quiet: "));
    EXPECT_THAT(log.text(), HasSubstr(" expired with state: Main:Display; assuming viewer is hung and crashing"));
}

TEST_F(VXWatchdogTest, OnlyTheFirstExpiredEntryIsReportedPerCheck)
{
    VXWatchdog watchdog;
    initWithoutThread(watchdog, false, false);
    auto a = startedEntry("a", 0.01f, "");
    auto b = startedEntry("b", 0.01f, "");
    sleep_milliseconds(30);
    watchdog.run();
    EXPECT_EQ(watchdog.isSetAside(a.get()) + watchdog.isSetAside(b.get()), 1);
    EXPECT_EQ(mMarks.size(), 1u);
}

TEST_F(VXWatchdogTest, ExcusedExpiryIsSetAsideAndRestartingItResumesOnce)
{
    VXWatchdog watchdog;
    initWithoutThread(watchdog, true, true);
    auto entry = startedEntry("mainloop", 0.01f, "Main:Display");
    sleep_milliseconds(30);
    watchdog.run();
    EXPECT_TRUE(watchdog.isSetAside(entry.get()));
    EXPECT_EQ(mMarks, std::vector<bool>{false});
    entry->start("again");
    EXPECT_TRUE(watchdog.isWatching(entry.get()));
    EXPECT_FALSE(watchdog.isSetAside(entry.get()));
    EXPECT_EQ(mRestarts, 1);
    entry->stop();
    entry->start("");
    EXPECT_EQ(mRestarts, 1);
}

TEST_F(VXWatchdogTest, DelayedCheckResetsEveryEntryAndJudgesNone)
{
    // Never initialised: the previous check time is the epoch, so the first check counts as delayed.
    VXWatchdog watchdog;
    auto entry = startedEntry("mainloop", 0.01f, "");
    sleep_milliseconds(30);
    ASSERT_FALSE(entry->isAlive());
    vxtest::LogCapture log;
    watchdog.run();
    EXPECT_TRUE(log.contains("Watchdog thread delayed: resetting entries."));
    EXPECT_TRUE(watchdog.isWatching(entry.get()));
    EXPECT_TRUE(entry->isAlive());
}

TEST_F(VXWatchdogTest, EntriesOutlivingTheWatchdogAndNeverStartedOnesAreHarmless)
{
    auto neverStarted = std::make_unique<VXWatchdogTimeout>("idle");
    neverStarted->stop();
    auto started = std::make_unique<VXWatchdogTimeout>("late");
    {
        VXWatchdog watchdog;
        started->setTimeout(1.0f);
        started->start("x");
        EXPECT_TRUE(watchdog.isWatching(started.get()));
    }
    EXPECT_EQ(VXWatchdog::getInstance(), nullptr);
    started.reset();
    neverStarted.reset();
}

TEST_F(VXWatchdogTest, SecondInitKeepsTheThreadAndTakesTheNewCallbacks)
{
    VXWatchdog watchdog;
    int first = 0;
    int second = 0;
    watchdog.init([&](bool) { ++first; }, [] {}, [](const std::string&) { return true; }, [] {}, false);
    ASSERT_TRUE(watchdog.hasTimerThread());
    watchdog.init([&](bool) { ++second; }, [] {}, [](const std::string&) { return true; }, [] {}, false);
    watchdog.stop();
    for (int i = 0; i < 500 && !watchdog.isTimerThreadStopped(); ++i)
    {
        sleep_milliseconds(2);
    }
    auto entry = startedEntry("worker", 0.01f, "");
    sleep_milliseconds(30);
    watchdog.run();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(VXWatchdogTest, TimerThreadReportsAQuietEntryThenStops)
{
    VXWatchdog watchdog;
    std::atomic<int> marks{0};
    auto entry = startedEntry("worker", 0.3f, "Busy");
    watchdog.init([&](bool) { ++marks; }, [] {}, [](const std::string&) { return false; }, [] {}, false);
    for (int i = 0; i < 400 && !watchdog.isTimerThreadStopped(); ++i)
    {
        sleep_milliseconds(10);
    }
    EXPECT_TRUE(watchdog.isTimerThreadStopped());
    EXPECT_EQ(marks.load(), 1);
    EXPECT_TRUE(watchdog.isSetAside(entry.get()));
}

TEST_F(VXWatchdogTest, CleanupStopsTheTimerThreadPromptly)
{
    VXWatchdog watchdog;
    watchdog.init([](bool) {}, [] {}, [](const std::string&) { return true; }, [] {}, true);
    sleep_milliseconds(20);
    VXTimer timer;
    watchdog.cleanup();
    EXPECT_LT(timer.getElapsedSeconds(), 0.5f);
    EXPECT_FALSE(watchdog.hasTimerThread());
}

TEST(VXWatchdogDeathTest, HungMainLoopEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VXWatchdog watchdog;
            std::atomic<bool> markedCrashing{false};
            watchdog.init([&](bool crashing) { markedCrashing = crashing; }, [] {},
                          [](const std::string&) { return false; }, [] {}, true);
            VXWatchdogTimeout mainloop("mainloop");
            mainloop.setTimeout(0.5f);
            mainloop.start("Main:Display");
            // The main loop hangs here: no more pings.
            sleep_milliseconds(10000);
        },
        "Watchdog timer for thread mainloop: [0-9]+ expired with state: Main:Display; assuming viewer is hung and "
        "crashing");
}
