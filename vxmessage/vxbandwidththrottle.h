// VXBandwidthThrottle and VXBandwidthThrottleSet: token buckets counted in bits, and the message time they read.
#pragma once

#include <cstdint>

// The message time in seconds since 1970: the message system's clock for its current pass (refreshed when
// asked), or the clock itself when there is no message system. Tests may install a source of their own.
typedef double (*VXMessageTimeSource)(bool refresh);
void vx_set_message_time_source(VXMessageTimeSource source);
double vx_message_time(bool refresh = false);

class VXBandwidthThrottle
{
public:
    // Starts empty, at the message time refreshed from the clock.
    explicit VXBandwidthThrottle(float bitsPerSecond);

    // True when sending that many bits now would overflow; changes nothing.
    bool wouldOverflow(float bits) const;
    // Charges bits that were just sent; true when they overflowed. A wide-open bucket lets even a large
    // send pass, and the bucket may go negative.
    bool recordSend(float bits);
    void changeRate(float bitsPerSecond);

    float getRate() const { return mRate; }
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

    // Nominal rates from the default table, then resetBalance.
    VXBandwidthThrottleSet();

    bool wouldOverflow(int32_t category, float bits);
    bool recordSend(int32_t category, float bits);
    // At most once a second: smooths the history of what each category sent and moves rate from idle and
    // over-fed categories to busy ones. True when it ran.
    bool rebalance();
    void resetBalance();

    float getNominalRate(int32_t category) const { return mNominal[category]; }
    float getCurrentRate(int32_t category) const { return mCurrent[category]; }
    float getAvailable(int32_t category) const { return mAvailable[category]; }
    float getSentHistory(int32_t category) const { return mHistory[category]; }

    static float getDefaultRate(int32_t category);
    static float getMinimumRate(int32_t category);

private:
    float mNominal[TC_EOF];
    float mCurrent[TC_EOF];
    float mAvailable[TC_EOF];
    float mSentThisPeriod[TC_EOF];
    float mHistory[TC_EOF];
    double mLastSendTime[TC_EOF];
    double mLastRebalanceTime = 0.0;
};
