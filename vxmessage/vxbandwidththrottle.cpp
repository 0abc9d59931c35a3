// The single token-bucket throttle, the per-circuit set of them and the message-time source they share.
#include "vxbandwidththrottle.h"

#include "vxmessagesystem.h"

#include <algorithm>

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
    return source ? source(refresh) : VXMessageSystem::getMessageTimeSeconds(refresh);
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

namespace
{
constexpr float kDefaultRates[VXBandwidthThrottleSet::TC_EOF] = {100000.f, 4000.f, 4000.f, 4000.f,
                                                                 4000.f,   4000.f, 100000.f};
// A minimum may lie above the default: it bounds what rebalancing leaves to a busy category and what an idle
// one is assumed to use, not the nominal rate.
constexpr float kMinimumRates[VXBandwidthThrottleSet::TC_EOF] = {10000.f, 10000.f, 4000.f, 4000.f,
                                                                 20000.f, 10000.f, 10000.f};
constexpr float kLookaheadSecs = 1.f;
constexpr double kRebalanceInterval = 1.0;
constexpr float kHistoryWeight = 0.25f;
constexpr float kBusyFraction = 0.75f;
constexpr float kIdleFraction = 0.7f;
constexpr float kDonation = 0.9f;
constexpr float kDrift = 0.25f;
constexpr float kMaxBoost = 4.f;
} // namespace

float VXBandwidthThrottleSet::getDefaultRate(int32_t category)
{
    return kDefaultRates[category];
}

float VXBandwidthThrottleSet::getMinimumRate(int32_t category)
{
    return kMinimumRates[category];
}

VXBandwidthThrottleSet::VXBandwidthThrottleSet()
{
    for (int32_t i = 0; i < TC_EOF; ++i)
    {
        mNominal[i] = kDefaultRates[i];
    }
    resetBalance();
}

void VXBandwidthThrottleSet::resetBalance()
{
    const double now = vx_message_time();
    for (int32_t i = 0; i < TC_EOF; ++i)
    {
        mCurrent[i] = mNominal[i];
        mAvailable[i] = mNominal[i] * kLookaheadSecs;
        mLastSendTime[i] = now;
        mSentThisPeriod[i] = 0.f;
        mHistory[i] = 0.f;
    }
    mLastRebalanceTime = now;
}

bool VXBandwidthThrottleSet::wouldOverflow(int32_t category, float bits)
{
    const float rate = mCurrent[category];
    const float allowance = rate * kLookaheadSecs;
    const float nowAvailable = mAvailable[category] + rate * float(vx_message_time() - mLastSendTime[category]);
    if (nowAvailable >= allowance)
    {
        mAvailable[category] = allowance;
        return false;
    }
    return nowAvailable <= bits;
}

bool VXBandwidthThrottleSet::recordSend(int32_t category, float bits)
{
    const double now = vx_message_time();
    const float rate = mCurrent[category];
    const float nowAvailable = mAvailable[category] + rate * float(now - mLastSendTime[category]);
    mLastSendTime[category] = now;
    mAvailable[category] = std::min(rate, nowAvailable) - bits;
    mSentThisPeriod[category] += bits;
    if (nowAvailable >= rate)
    {
        return false;
    }
    return nowAvailable <= bits;
}

bool VXBandwidthThrottleSet::rebalance()
{
    const double now = vx_message_time();
    if (now - mLastRebalanceTime < kRebalanceInterval)
    {
        return false;
    }
    mLastRebalanceTime = now;

    bool busy[TC_EOF];
    bool idle[TC_EOF];
    bool overFed[TC_EOF];
    bool anyBusy = false;
    float busyNominalSum = 0.f;
    for (int32_t i = 0; i < TC_EOF; ++i)
    {
        mHistory[i] = mHistory[i] == 0.f ? mSentThisPeriod[i]
                                         : (1.f - kHistoryWeight) * mHistory[i] + kHistoryWeight * mSentThisPeriod[i];
        mSentThisPeriod[i] = 0.f;
        busy[i] = mHistory[i] >= kBusyFraction * mCurrent[i];
        idle[i] = mHistory[i] < kIdleFraction * mCurrent[i] && mAvailable[i] > 0.f;
        overFed[i] = mCurrent[i] > mNominal[i];
        if (busy[i])
        {
            anyBusy = true;
            busyNominalSum += mNominal[i];
        }
    }

    if (!anyBusy)
    {
        // Drift back towards nominal: over-fed categories give up a quarter of their surplus to the starved.
        float pool = 0.f;
        for (int32_t i = 0; i < TC_EOF; ++i)
        {
            if (overFed[i])
            {
                const float give = (mCurrent[i] - mNominal[i]) * kDrift;
                mCurrent[i] -= give;
                pool += give;
            }
        }
        float starvedSum = 0.f;
        for (int32_t i = 0; i < TC_EOF; ++i)
        {
            if (mCurrent[i] < mNominal[i])
            {
                starvedSum += mNominal[i];
            }
        }
        if (starvedSum > 0.f)
        {
            for (int32_t i = 0; i < TC_EOF; ++i)
            {
                if (mCurrent[i] < mNominal[i])
                {
                    mCurrent[i] += pool * mNominal[i] / starvedSum;
                }
            }
        }
        return true;
    }

    float pool = 0.f;
    for (int32_t i = 0; i < TC_EOF; ++i)
    {
        if (!idle[i] && !overFed[i])
        {
            continue;
        }
        const float used = std::max(kMinimumRates[i], mHistory[i]);
        float spare = mCurrent[i] - used;
        if (overFed[i])
        {
            spare = std::max(mCurrent[i] - mNominal[i], spare);
        }
        if (spare > 0.f)
        {
            const float give = spare * kDonation;
            mCurrent[i] -= give;
            pool += give;
        }
    }
    float excess = 0.f;
    for (int32_t i = 0; i < TC_EOF; ++i)
    {
        if (!busy[i])
        {
            continue;
        }
        mCurrent[i] += pool * mNominal[i] / busyNominalSum;
        if (mCurrent[i] > kMaxBoost * mNominal[i])
        {
            excess += mCurrent[i] - kMaxBoost * mNominal[i];
            mCurrent[i] = kMaxBoost * mNominal[i];
        }
        if (mCurrent[i] < kMinimumRates[i])
        {
            mCurrent[i] = kMinimumRates[i];
        }
    }
    if (excess > 0.f)
    {
        mCurrent[TC_TASK] += excess;
    }
    return true;
}
