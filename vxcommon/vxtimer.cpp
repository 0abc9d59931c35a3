// The process clock, VXTimer and the time helpers.
#include "vxtimer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// The monotonic clock counts nanoseconds.
constexpr VXClockFrequencyInfo kFrequency{1e9, 1e-9, 1e-3};

uint64_t raw_count()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::once_flag sBaseOnce;
uint64_t sClockBase = 0;

// The total-time clock is the wall clock at anchoring plus the counts since; equivalent to summing the
// count differences at every call, and safe to read from any thread.
std::once_flag sTotalOnce;
uint64_t sTotalAnchorCounts = 0; // wall-clock seconds at anchoring, in counts
uint64_t sTotalAnchorClock = 0;  // clock count at anchoring

std::atomic<VXTimer*> sProcessTimer{nullptr};
std::atomic<int32_t> sClockCorrection{0};

uint64_t seconds_to_counts(float seconds)
{
    const float counts = static_cast<float>(static_cast<double>(seconds) * kFrequency.mFrequency);
    return counts <= 0.f ? 0 : static_cast<uint64_t>(counts);
}

double counts_to_seconds(uint64_t counts)
{
    return static_cast<double>(counts) * kFrequency.mSecondsPerCount;
}
} // namespace

uint64_t clock_count()
{
    const uint64_t raw = raw_count();
    std::call_once(sBaseOnce, [raw] { sClockBase = raw; });
    // A reading taken by another thread just before the base was stored may lie below it.
    return raw > sClockBase ? raw - sClockBase : 0;
}

const VXClockFrequencyInfo* clock_frequency_info()
{
    return &kFrequency;
}

uint64_t total_time_micros()
{
    const uint64_t now = clock_count();
    std::call_once(sTotalOnce,
                   [now]
                   {
                       const auto wall = std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count();
                       sTotalAnchorCounts = static_cast<uint64_t>(static_cast<double>(wall) * kFrequency.mFrequency);
                       sTotalAnchorClock = now;
                   });
    const uint64_t since = now > sTotalAnchorClock ? now - sTotalAnchorClock : 0;
    const uint64_t total = sTotalAnchorCounts + since;
    return static_cast<uint64_t>(static_cast<double>(total) * kFrequency.mMicrosecondsPerCount);
}

double total_time_seconds()
{
    return static_cast<double>(total_time_micros()) / 1000000.0;
}

void sleep_milliseconds(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t corrected_unix_time()
{
    return static_cast<int64_t>(std::time(nullptr)) + sClockCorrection.load(std::memory_order_relaxed);
}

void set_clock_correction(int32_t seconds)
{
    sClockCorrection.store(seconds, std::memory_order_relaxed);
}

int32_t get_clock_correction()
{
    return sClockCorrection.load(std::memory_order_relaxed);
}

bool is_daylight_saving_time()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_isdst > 0;
}

std::tm utc_to_pacific_time(int64_t utcSeconds, bool daylight)
{
    const std::time_t shifted = static_cast<std::time_t>(utcSeconds - (daylight ? 7 : 8) * 3600);
    std::tm result{};
    gmtime_r(&shifted, &result);
    return result;
}

std::string time_code_string(uint64_t us)
{
    const uint64_t hours = us / 3600000000ull;
    const uint64_t minutes = (us / 60000000ull) % 60;
    const uint64_t seconds = (us / 1000000ull) % 60;
    const uint64_t frames = (us / 41667ull) % 24;
    const uint64_t hundredths = (us / 42ull) % 100;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%3.3d:%2.2d:%2.2d:%2.2d.%2.2d", static_cast<int>(hours),
                  static_cast<int>(minutes), static_cast<int>(seconds), static_cast<int>(frames),
                  static_cast<int>(hundredths));
    return buffer;
}

VXTimer::VXTimer() : mLastClockCount(clock_count()), mExpirationTicks(0), mStarted(true) {}

uint64_t VXTimer::reset()
{
    mLastClockCount = clock_count();
    mExpirationTicks = 0;
    return mLastClockCount;
}

double VXTimer::getElapsedSecondsF64() const
{
    const uint64_t now = clock_count();
    // Possible only across threads: a start in the future reads as 0, not as a huge value.
    return now < mLastClockCount ? 0.0 : counts_to_seconds(now - mLastClockCount);
}

float VXTimer::getElapsedSeconds() const
{
    return static_cast<float>(getElapsedSecondsF64());
}

double VXTimer::getElapsedSecondsAndResetF64()
{
    const uint64_t now = clock_count();
    const double elapsed = now < mLastClockCount ? 0.0 : counts_to_seconds(now - mLastClockCount);
    mLastClockCount = now;
    return elapsed;
}

float VXTimer::getElapsedSecondsAndReset()
{
    return static_cast<float>(getElapsedSecondsAndResetF64());
}

float VXTimer::getRemainingSeconds() const
{
    const uint64_t now = clock_count();
    if (mExpirationTicks < now)
    {
        return 0.f;
    }
    return static_cast<float>(counts_to_seconds(mExpirationTicks - now));
}

void VXTimer::setExpirySeconds(float seconds)
{
    mExpirationTicks = clock_count() + seconds_to_counts(seconds);
}

bool VXTimer::hasExpired() const
{
    return clock_count() >= mExpirationTicks;
}

bool VXTimer::checkExpirationAndReset(float seconds)
{
    const uint64_t now = clock_count();
    if (now < mExpirationTicks)
    {
        return false;
    }
    mExpirationTicks = now + seconds_to_counts(seconds);
    return true;
}

void VXTimer::initClass()
{
    if (!sProcessTimer.load())
    {
        auto timer = std::make_unique<VXTimer>();
        VXTimer* expected = nullptr;
        if (sProcessTimer.compare_exchange_strong(expected, timer.get()))
        {
            timer.release();
        }
    }
}

void VXTimer::cleanupClass()
{
    delete sProcessTimer.exchange(nullptr);
}

double VXTimer::getProcessElapsedSecondsF64()
{
    const VXTimer* timer = sProcessTimer.load();
    return timer ? timer->getElapsedSecondsF64() : 0.0;
}
