// VXBandwidthThrottle: a token bucket counted in bits, and the message time that the throttles read.
#pragma once

#include <cstdint>

// The message time in seconds since 1970. The message system installs the source of its own clock (which it
// refreshes when asked); without a source the clock is read every time.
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
