// The per-frame clock of the main loop and stop-watches read against it.
#pragma once

#include <cstdint>

class VXFrameTimer
{
public:
    VXFrameTimer();

    // The idle step's first action, on the main thread: samples the total-time clock once for the frame.
    static void updateFrameTime();
    // The same with a given reading (microseconds since 1970), for callers that drive the clock themselves.
    static void updateFrameTime(uint64_t nowMicros);
    // The idle step's count of frames; wraps at 2^32.
    static void updateFrameCount() { ++sFrameCount; }
    static void setFrameCount(uint32_t count) { sFrameCount = count; }

    // Seconds since the program started, as of the last frame update.
    static double getFrameTime() { return sFrameTime; }
    static double getTotalSeconds() { return sTotalSeconds; }
    static uint64_t getTotalTime() { return sTotalTime; }
    static uint64_t getStartTime() { return sStartTime; }
    static uint32_t getFrameCount() { return sFrameCount; }
    static float getFrameDeltaTimeF32() { return static_cast<float>(sFrameDeltaTime * 0.000001); }

    void reset();
    void start();
    void stop() { mStarted = false; }
    void pause();
    void unpause();
    bool getStarted() const { return mStarted; }

    double getElapsedSeconds() const;
    float getElapsedTimeF32() const { return static_cast<float>(getElapsedSeconds()); }
    double getStartTimeSeconds() const { return mStartTime; }
    double getExpiryTime() const { return mExpiry; }
    bool hasExpired() const { return getFrameTime() >= mExpiry; }

    void setExpirySec(float seconds) { mExpiry = mStartTime + seconds; }
    void resetWithExpiry(float seconds);
    // An absolute time, in seconds since 1970, expressed as frame time.
    void setExpiryAt(double secondsSince1970);
    bool checkExpirationAndReset(float seconds);

private:
    static uint64_t sStartTime;
    static uint64_t sTotalTime;
    static uint64_t sFrameDeltaTime;
    static double sTotalSeconds;
    static double sFrameTime;
    static uint32_t sFrameCount;

    // While stopped, holds the elapsed seconds instead of the start.
    double mStartTime;
    double mExpiry;
    bool mStarted;
};
