// The high-resolution clock, the stop-watch VXTimer, the total-time clock and small time helpers.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The counter behind every timer: counts since the first reading in the process (that reading gives 0).
uint64_t clock_count();

struct VXClockFrequencyInfo
{
    double mFrequency;            // counts per second
    double mSecondsPerCount;      // 1 / frequency
    double mMicrosecondsPerCount; // 1,000,000 / frequency
};
// For code that converts counts itself.
const VXClockFrequencyInfo* clock_frequency_info();

// Microseconds since 1970, anchored once to the wall clock (to the second) and then advanced by the
// counter only, so later changes of the system clock do not move it.
uint64_t total_time_micros();
double total_time_seconds();

// Suspends the calling thread.
void sleep_milliseconds(uint32_t ms);

// The wall clock in seconds since 1970 plus the correction taken from the server.
int64_t corrected_unix_time();
void set_clock_correction(int32_t seconds);
int32_t get_clock_correction();

bool is_daylight_saving_time();
// Broken-down UTC time of the given instant moved to the service's Pacific time (UTC-7 or UTC-8).
std::tm utc_to_pacific_time(int64_t utcSeconds, bool daylight);
// "hhh:mm:ss:ff.cc" with 24 frames per second.
std::string time_code_string(uint64_t microseconds);

// Whether the machine has a PCI chipset whose counters are known to be unreliable.
bool has_unreliable_timer_chipset();
// The same test over a folder laid out like /sys/bus/pci/devices (one folder per device holding
// "vendor" and "device" files).
bool has_unreliable_timer_chipset_in(const std::string& pciDevicesFolder);

// Stop-watch on the high-resolution counter, with an optional expiry. Belongs to one thread at a time.
class VXTimer
{
public:
    VXTimer();

    // Restarts the timer and clears its expiry; returns the count it restarted at.
    uint64_t reset();
    float getElapsedSeconds() const;
    double getElapsedSecondsF64() const;
    float getElapsedSecondsAndReset();
    double getElapsedSecondsAndResetF64();

    float getRemainingSeconds() const;
    void setExpirySeconds(float seconds);
    // A timer whose expiry was never set has expired at once.
    bool hasExpired() const;
    // True at most once per interval; the next expiry counts from now, not from the old expiry.
    bool checkExpirationAndReset(float seconds);

    bool isStarted() const { return mStarted; }
    uint64_t getLastClockCount() const { return mLastClockCount; }

    // The process timer, whose elapsed time is the program's uptime.
    static void initClass();
    static void cleanupClass();
    // Seconds since the process timer started; 0 while there is none.
    static double getProcessElapsedSecondsF64();

protected:
    uint64_t mLastClockCount;
    uint64_t mExpirationTicks;
    bool mStarted;
};
