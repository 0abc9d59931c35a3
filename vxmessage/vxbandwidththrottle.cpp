// The single token-bucket throttle and the message-time source shared by the throttles.
#include "vxbandwidththrottle.h"

#include "vxtimer.h"

#include <atomic>

namespace
{
std::atomic<VXMessageTimeSource> gTimeSource{nullptr};
}

void vx_set_message_time_source(VXMessageTimeSource source)
{
    gTimeSource.store(source);
}

double vx_message_time(bool refresh)
{
    const VXMessageTimeSource source = gTimeSource.load();
    return source ? source(refresh) : total_time_seconds();
}

VXBandwidthThrottle::VXBandwidthThrottle(float bitsPerSecond)
    : mRate(bitsPerSecond)
    , mLastSendTime(vx_message_time(true))
{
}

bool VXBandwidthThrottle::wouldOverflow(float bits) const
{
    const float allowance = mLookaheadSecs * mRate;
    const float elapsed = float(vx_message_time() - mLastSendTime);
    const float nowAvailable = mAvailable + mRate * elapsed;
    return !(nowAvailable >= allowance || nowAvailable > bits);
}

bool VXBandwidthThrottle::recordSend(float bits)
{
    const float allowance = mLookaheadSecs * mRate;
    const double now = vx_message_time();
    mAvailable += mRate * float(now - mLastSendTime);
    mLastSendTime = now;
    if (mAvailable >= allowance)
    {
        mAvailable = allowance - bits;
        return false;
    }
    const float before = mAvailable;
    mAvailable -= bits;
    return before <= bits;
}

void VXBandwidthThrottle::changeRate(float bitsPerSecond)
{
    const double now = vx_message_time();
    mAvailable += mRate * float(now - mLastSendTime);
    mRate = bitsPerSecond;
    mLastSendTime = vx_message_time();
}
