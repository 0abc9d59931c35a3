// Clocks, stop-watches and time helpers.
#include "vxtimer.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

TEST(VXTimerTest, ClockAndElapsedNeverGoBackwards)
{
    uint64_t previous = clock_count();
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t now = clock_count();
        ASSERT_GE(now, previous);
        previous = now;
    }
    VXTimer timer;
    EXPECT_TRUE(timer.isStarted());
    const double first = timer.getElapsedSecondsF64();
    sleep_milliseconds(20);
    const double second = timer.getElapsedSecondsF64();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, 0.019);
    EXPECT_LT(second, 5.0);
}

TEST(VXTimerTest, ResetAndElapsedAndReset)
{
    VXTimer timer;
    sleep_milliseconds(15);
    const float elapsed = timer.getElapsedSecondsAndReset();
    EXPECT_GE(elapsed, 0.014f);
    EXPECT_LT(timer.getElapsedSeconds(), elapsed);
    timer.setExpirySeconds(100.f);
    const uint64_t at = timer.reset();
    EXPECT_EQ(timer.getLastClockCount(), at);
    // reset clears the expiry
    EXPECT_TRUE(timer.hasExpired());
}

TEST(VXTimerTest, ExpiryRules)
{
    VXTimer timer;
    EXPECT_TRUE(timer.hasExpired()) << "no expiry set";
    EXPECT_EQ(timer.getRemainingSeconds(), 0.f);

    timer.setExpirySeconds(60.f);
    EXPECT_FALSE(timer.hasExpired());
    EXPECT_GT(timer.getRemainingSeconds(), 59.f);
    EXPECT_LE(timer.getRemainingSeconds(), 60.f);

    VXTimer interval;
    EXPECT_TRUE(interval.checkExpirationAndReset(0.05f));
    EXPECT_FALSE(interval.checkExpirationAndReset(0.05f)) << "at most once per interval";
    sleep_milliseconds(120);
    EXPECT_TRUE(interval.checkExpirationAndReset(0.05f));
    // The next expiry counts from now, not from the old expiry (which lies 70 ms in the past).
    EXPECT_FALSE(interval.checkExpirationAndReset(0.05f));
    EXPECT_GT(interval.getRemainingSeconds(), 0.02f);
}

TEST(VXTimerTest, ProcessTimerLifecycle)
{
    VXTimer::cleanupClass();
    EXPECT_EQ(VXTimer::getProcessElapsedSecondsF64(), 0.0);
    VXTimer::initClass();
    sleep_milliseconds(5);
    const double uptime = VXTimer::getProcessElapsedSecondsF64();
    EXPECT_GT(uptime, 0.004);
    VXTimer::initClass(); // keeps the running timer
    EXPECT_GE(VXTimer::getProcessElapsedSecondsF64(), uptime);
    VXTimer::cleanupClass();
    EXPECT_EQ(VXTimer::getProcessElapsedSecondsF64(), 0.0);
}

TEST(VXTimerTest, TotalTimeFollowsWallClockAndIsMonotonic)
{
    const uint64_t a = total_time_micros();
    const uint64_t b = total_time_micros();
    EXPECT_GE(b, a);
    const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Anchored to the second, then advanced by the counter: within a second plus a little drift.
    EXPECT_NEAR(total_time_seconds(), wall, 2.0);
}

TEST(VXTimerTest, TimeCodeString)
{
    struct Case
    {
        uint64_t micros;
        const char* text;
    };
    const Case cases[] = {
        {0, "000:00:00:00.00"},
        {3723500000ull, "001:02:03:11.61"},
        {1000000ull, "000:00:01:23.09"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(time_code_string(c.micros), c.text) << c.micros;
    }
}

TEST(VXTimerTest, PacificTimeAndCorrection)
{
    const int64_t instant = 1700000000; // 2023-11-14T22:13:20Z
    const std::tm standard = utc_to_pacific_time(instant, false);
    const std::tm daylight = utc_to_pacific_time(instant, true);
    EXPECT_EQ(standard.tm_hour, 14);
    EXPECT_EQ(daylight.tm_hour, 15);
    EXPECT_EQ(standard.tm_min, daylight.tm_min);

    const int32_t saved = get_clock_correction();
    set_clock_correction(3600);
    const int64_t corrected = corrected_unix_time();
    set_clock_correction(saved);
    EXPECT_NEAR(static_cast<double>(corrected - std::time(nullptr)), 3600.0, 2.0);
}

TEST(VXTimerTest, UnreliableChipsetTable)
{
    struct Case
    {
        const char* vendor;
        const char* device;
        bool unreliable;
    };
    const Case cases[] = {
        {"0x8086\n", "0x7110\n", true},
        {"0x8086\n", "0x7111\n", false},
        {"0x1166", "0x004f", true}, // lower-case hex as the kernel writes it
        {"garbage", "0x7110", false},
    };
    for (const auto& c : cases)
    {
        vxtest::TempDir dir;
        const auto device = dir.path() / "0000:00:07.3";
        std::filesystem::create_directories(device);
        ASSERT_TRUE(vxtest::writeFile(device / "vendor", c.vendor));
        ASSERT_TRUE(vxtest::writeFile(device / "device", c.device));
        EXPECT_EQ(has_unreliable_timer_chipset_in(dir.path().string()), c.unreliable) << c.vendor << c.device;
    }
    EXPECT_FALSE(has_unreliable_timer_chipset_in("/nonexistent/pci"));
}
