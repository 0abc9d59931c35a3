// Watches the main loop's frame rate in 20-second periods and reports each new low with a memory report.
#include "vxframewatcher.h"

#include "vxerror.h"
#include "vxevents.h"
#include "vxmemoryinfo.h"
#include "vxsd.h"

#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <iomanip>

FrameWatcher::FrameWatcher(const std::string& pumpName)
    : mConnection(std::make_unique<boost::signals2::scoped_connection>(
          VXEventPumps::getInstance()->getOrCreate(pumpName).listen("FrameWatcher",
                                                                    [this](const VXSD& event) { return tick(event); })))
{
    mTimer.reset();
}

FrameWatcher::~FrameWatcher() = default;

bool FrameWatcher::tick(const VXSD&)
{
    tickAt(mTimer.getElapsedSeconds());
    return false;
}

void FrameWatcher::tickAt(float seconds)
{
    ++mFrameCount;
    if (seconds < mNextSampleTime)
    {
        return;
    }
    const float periodStart = mLastSampleTime;
    const int32_t frames = mFrameCount;
    mFrameCount = 0;
    mLastSampleTime = seconds;
    mNextSampleTime = seconds + SAMPLE_PERIOD_SECONDS;
    // The first due tick only opens the first period.
    if (periodStart < 0)
    {
        return;
    }

    const float rate = static_cast<float>(frames) / (seconds - periodStart);
    const float previousSlowest = mSlowest;
    const size_t previousCount = mSampleCount;
    mSamples[mNextSample] = rate;
    mNextSample = (mNextSample + 1) % MAX_SAMPLES;
    mSampleCount = std::min(mSampleCount + 1, MAX_SAMPLES);
    mSlowest = *std::min_element(mSamples.begin(), mSamples.begin() + static_cast<ptrdiff_t>(mSampleCount));

    if (!(rate < previousSlowest))
    {
        return;
    }
    VX_INFOS("FrameWatcher") << ' '
                             << (previousCount == 0
                                     ? std::string("initial framerate ")
                                     : "slowest framerate for last " +
                                           std::to_string(static_cast<int>(previousCount * 20.0)) + " seconds ")
                             << std::fixed << std::setprecision(1) << rate << '\n'
                             << VXMemoryInfo() << VX_ENDL;
}
