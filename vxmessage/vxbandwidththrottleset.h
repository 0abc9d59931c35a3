// VXBandwidthThrottleSet: one circuit's seven category throttles, rebalanced from idle categories to busy ones.
#pragma once

#include <cstdint>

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

    bool wouldOverflow(Category category, float bits);
    bool recordSend(Category category, float bits);
    // At most once a second: smooths the history of what each category sent and moves rate from idle and
    // over-fed categories to busy ones. True when it ran.
    bool rebalance();
    void resetBalance();

    float getNominalRate(Category category) const { return mNominal[category]; }
    float getCurrentRate(Category category) const { return mCurrent[category]; }
    float getAvailable(Category category) const { return mAvailable[category]; }
    float getSentHistory(Category category) const { return mHistory[category]; }

    static float getDefaultRate(Category category);
    static float getMinimumRate(Category category);

private:
    float mNominal[TC_EOF];
    float mCurrent[TC_EOF];
    float mAvailable[TC_EOF];
    float mSentThisPeriod[TC_EOF];
    float mHistory[TC_EOF];
    double mLastSendTime[TC_EOF];
    double mLastRebalanceTime = 0.0;
};
