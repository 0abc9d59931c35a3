// Watches the main loop's frame rate in 20-second periods and reports each new low with a memory report.
#pragma once

#include "vxtimer.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

class VXSD;

namespace boost::signals2
{
class scoped_connection;
} // namespace boost::signals2

class FrameWatcher
{
public:
    // Listens, as "FrameWatcher", to the pump posted once per frame; the listener goes with the watcher.
    explicit FrameWatcher(const std::string& pumpName = "mainloop");
    ~FrameWatcher();
    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;

    // Once per frame on the main thread; the event is not looked at. Always false, so other listeners
    // of the frame event still run.
    bool tick(const VXSD& event);
    // The same with the watcher's clock reading given, in seconds.
    void tickAt(float seconds);

    static constexpr float SAMPLE_PERIOD_SECONDS = 20.0f;
    static constexpr size_t MAX_SAMPLES = 30;

    size_t sampleCount() const { return mSampleCount; }
    int32_t framesInPeriod() const { return mFrameCount; }
    float slowestRate() const { return mSlowest; }

private:
    std::unique_ptr<boost::signals2::scoped_connection> mConnection;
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
