// VXBandwidthThrottle and VXBandwidthThrottleSet: token-bucket rate limits in bits per second.
#pragma once

#include <cstdint>

// One limit. Times are the message time.
class VXBandwidthThrottle
{
public:
    explicit VXBandwidthThrottle(float rate);

    // Whether sending that many bits now would overflow; changes nothing.
    bool wouldOverflow(float bits) const;
    // Charges bits that were just sent; true when they overflowed.
    bool recordSend(float bits);
    void changeRate(float rate);
    float getAvailable() const { return mAvailable; }

private:
    float mLookaheadSecs = 0.25f;
    float mRate;
    float mAvailable = 0.f;
    double mLastSendTime;
};

// Seven limits, one per traffic category of a circuit, rebalanced from idle categories to busy ones.
class VXBandwidthThrottleSet
{
public:
    enum Category
    {
        TC_RESEND = 0,
        TC_LAND,
        TC_WIND,
        TC_CLOUD,
        TC_TASK,
        TC_TEXTURE,
        TC_ASSET,
        TC_EOF
    };

    VXBandwidthThrottleSet();

    bool wouldOverflow(int32_t category, float bits);
    bool recordSend(int32_t category, float bits);
    // Runs at most once a second; false when it did not run.
    bool rebalance();
    void resetBalance();

    float getCurrentRate(int32_t category) const { return mCurrentBPS[category]; }
    float getNominalRate(int32_t category) const { return mNominalBPS[category]; }
    float getAvailable(int32_t category) const { return mBitsAvailable[category]; }

private:
    float mNominalBPS[TC_EOF];
    float mCurrentBPS[TC_EOF];
    float mBitsAvailable[TC_EOF];
    float mBitsSentThisPeriod[TC_EOF];
    float mBitsSentHistory[TC_EOF];
    double mLastSendTime[TC_EOF];
    double mDynamicAdjustTime;
};
