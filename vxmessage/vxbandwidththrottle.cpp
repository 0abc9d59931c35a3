// Token-bucket rate limits and the per-circuit set of them.
#include "vxbandwidththrottle.h"

#include "vxmessagesystem.h"

#include <algorithm>

namespace
{
const float DEFAULT_RATES[VXBandwidthThrottleSet::TC_EOF] = {100000.f, 4000.f, 4000.f, 4000.f,
                                                             4000.f,   4000.f, 100000.f};
const float MINIMUM_RATES[VXBandwidthThrottleSet::TC_EOF] = {10000.f, 10000.f, 4000.f, 4000.f,
                                                             20000.f, 10000.f, 10000.f};
constexpr float SET_LOOKAHEAD = 1.f;
constexpr double REBALANCE_INTERVAL = 1.0;
constexpr float BUSY_PERCENT = 0.75f;
constexpr float IDLE_PERCENT = 0.70f;
constexpr float TRANSFER_PERCENT = 0.90f;
constexpr float RECOVER_PERCENT = 0.25f;
constexpr float MAX_MULTIPLIER = 4.f;

double now()
{
    return VXMessageSystem::getMessageTimeSeconds();
}
} // namespace

VXBandwidthThrottle::VXBandwidthThrottle(float rate) : mRate(rate)
{
    mLastSendTime = VXMessageSystem::getMessageTimeSeconds(true);
}

bool VXBandwidthThrottle::wouldOverflow(float bits) const
{
    float allowance = mLookaheadSecs * mRate;
    float available = mAvailable + mRate * float(now() - mLastSendTime);
    return !(available >= allowance || available > bits);
}

bool VXBandwidthThrottle::recordSend(float bits)
{
    float allowance = mLookaheadSecs * mRate;
    double time = now();
    mAvailable += mRate * float(time - mLastSendTime);
    mLastSendTime = time;
    if (mAvailable >= allowance)
    {
        mAvailable = allowance - bits;
        return false;
    }
    float before = mAvailable;
    mAvailable -= bits;
    return before <= bits;
}

void VXBandwidthThrottle::changeRate(float rate)
{
    double time = now();
    mAvailable += mRate * float(time - mLastSendTime);
    mRate = rate;
    mLastSendTime = time;
}

VXBandwidthThrottleSet::VXBandwidthThrottleSet()
{
    std::copy(DEFAULT_RATES, DEFAULT_RATES + TC_EOF, mNominalBPS);
    resetBalance();
}

void VXBandwidthThrottleSet::resetBalance()
{
    double time = now();
    for (int32_t i = 0; i < TC_EOF; ++i)
    {
        mCurrentBPS[i] = mNominalBPS[i];
        mBitsAvailable[i] = mNominalBPS[i] * SET_LOOKAHEAD;
        mLastSendTime[i] = time;
        mBitsSentThisPeriod[i] = 0.f;
        mBitsSentHistory[i] = 0.f;
    }
    mDynamicAdjustTime = time;
}

bool VXBandwidthThrottleSet::wouldOverflow(int32_t category, float bits)
{
    float rate = mCurrentBPS[category];
    float allowance = rate * SET_LOOKAHEAD;
    float available = mBitsAvailable[category] + rate * float(now() - mLastSendTime[category]);
    if (available >= allowance)
    {
        mBitsAvailable[category] = allowance;
        return false;
    }
    return available <= bits;
}

bool VXBandwidthThrottleSet::recordSend(int32_t category, float bits)
{
    float rate = mCurrentBPS[category];
    double time = now();
    float available = mBitsAvailable[category] + rate * float(time - mLastSendTime[category]);
    mLastSendTime[category] = time;
    mBitsAvailable[category] = std::min(rate, available) - bits;
    mBitsSentThisPeriod[category] += bits;
    if (available >= rate)
    {
        return false;
    }
    return available <= bits;
}

bool VXBandwidthThrottleSet::rebalance()
{
    double time = now();
    if (time - mDynamicAdjustTime < REBALANCE_INTERVAL)
    {
        return false;
    }
    mDynamicAdjustTime = time;

    bool busy[TC_EOF];
    bool idle[TC_EOF];
    bool overFed[TC_EOF];
    bool anyBusy = false;
    float busyNominalSum = 0.f;
    for (int32_t i = 0; i < TC_EOF; ++i)
    {
        mBitsSentHistory[i] = mBitsSentHistory[i] == 0.f
                                  ? mBitsSentThisPeriod[i]
                                  : 0.75f * mBitsSentHistory[i] + 0.25f * mBitsSentThisPeriod[i];
        mBitsSentThisPeriod[i] = 0.f;
        busy[i] = mBitsSentHistory[i] >= BUSY_PERCENT * mCurrentBPS[i];
        idle[i] = mBitsSentHistory[i] < IDLE_PERCENT * mCurrentBPS[i] && mBitsAvailable[i] > 0.f;
        overFed[i] = mCurrentBPS[i] > mNominalBPS[i];
        if (busy[i])
        {
            anyBusy = true;
            busyNominalSum += mNominalBPS[i];
        }
    }

    if (!anyBusy)
    {
        float pool = 0.f;
        for (int32_t i = 0; i < TC_EOF; ++i)
        {
            if (overFed[i])
            {
                float give = (mCurrentBPS[i] - mNominalBPS[i]) * RECOVER_PERCENT;
                mCurrentBPS[i] -= give;
                pool += give;
            }
        }
        float starvedSum = 0.f;
        for (int32_t i = 0; i < TC_EOF; ++i)
        {
            if (mCurrentBPS[i] < mNominalBPS[i])
            {
                starvedSum += mNominalBPS[i];
            }
        }
        if (starvedSum > 0.f)
        {
            for (int32_t i = 0; i < TC_EOF; ++i)
            {
                if (mCurrentBPS[i] < mNominalBPS[i])
                {
                    mCurrentBPS[i] += pool * mNominalBPS[i] / starvedSum;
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
        float used = std::max(MINIMUM_RATES[i], mBitsSentHistory[i]);
        float spare = mCurrentBPS[i] - used;
        if (overFed[i])
        {
            spare = std::max(mCurrentBPS[i] - mNominalBPS[i], spare);
        }
        if (spare > 0.f)
        {
            float give = spare * TRANSFER_PERCENT;
            mCurrentBPS[i] -= give;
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
        mCurrentBPS[i] += pool * mNominalBPS[i] / busyNominalSum;
        if (mCurrentBPS[i] > MAX_MULTIPLIER * mNominalBPS[i])
        {
            excess += mCurrentBPS[i] - MAX_MULTIPLIER * mNominalBPS[i];
            mCurrentBPS[i] = MAX_MULTIPLIER * mNominalBPS[i];
        }
        if (mCurrentBPS[i] < MINIMUM_RATES[i])
        {
            mCurrentBPS[i] = MINIMUM_RATES[i];
        }
    }
    if (excess > 0.f)
    {
        mCurrentBPS[TC_TASK] += excess;
    }
    return true;
}
