// Watches the main loop's frame rate in 20-second periods and reports each new low with a memory report.
#pragma once

#include "vxtimer.h"

#include <array>
#include <cstdint>
#include <limits>

class VXSD;

class FrameWatcher
{
public:
    FrameWatcher();

    // Once per frame on the main thread; the event is not looked at. Always false, so other listeners
    // of the frame event still run.
    bool tick(const VXSD& event);
    // The same with the watcher's clock reading given, in seconds.
    void tickAt(float seconds);

    static constexpr float SAMPLE_PERIOD_SECONDS = 20.0f;
    static constexpr size_t MAX_SAMPLES = 30;

    size_t sampleCount() const { return mSampleCount; }
    float slowestRate() const { return mSlowest; }

private:
    VXTimer mTimer;
    float mLastSampleTime = -1.0f;
    float mNextSampleTime = 0.0f;
    int32_t mFrameCount = 0;
    // Rates of the last periods; once full, each new rate replaces the oldest.
    std::array<float, MAX_SAMPLES> mSamples{};
    size_t mSampleCount = 0;
    size_t mNextSample = 0;
    float mSlowest = std::numeric_limits<float>::max();
};
