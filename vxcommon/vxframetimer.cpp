// The per-frame clock of the main loop and stop-watches read against it.
#include "vxframetimer.h"

#include "vxtimer.h"

uint64_t VXFrameTimer::sStartTime = total_time_micros();
uint64_t VXFrameTimer::sTotalTime = VXFrameTimer::sStartTime;
uint64_t VXFrameTimer::sFrameDeltaTime = 0;
double VXFrameTimer::sTotalSeconds = static_cast<double>(VXFrameTimer::sStartTime) * 0.000001;
double VXFrameTimer::sFrameTime = 0.0;
uint32_t VXFrameTimer::sFrameCount = 0;

VXFrameTimer::VXFrameTimer() : mStartTime(sFrameTime), mExpiry(0.0), mStarted(true) {}

void VXFrameTimer::updateFrameTime()
{
    updateFrameTime(total_time_micros());
}

void VXFrameTimer::updateFrameTime(uint64_t nowMicros)
{
    sFrameDeltaTime = nowMicros - sTotalTime;
    sTotalTime = nowMicros;
    sTotalSeconds = static_cast<double>(nowMicros) * 0.000001;
    sFrameTime = static_cast<double>(static_cast<int64_t>(nowMicros - sStartTime)) * 0.000001;
}

void VXFrameTimer::reset()
{
    mStartTime = sFrameTime;
    mExpiry = sFrameTime;
}

void VXFrameTimer::start()
{
    reset();
    mStarted = true;
}

void VXFrameTimer::pause()
{
    if (mStarted)
    {
        mStartTime = sFrameTime - mStartTime;
        mStarted = false;
    }
}

void VXFrameTimer::unpause()
{
    if (!mStarted)
    {
        mStartTime = sFrameTime - mStartTime;
        mStarted = true;
    }
}

double VXFrameTimer::getElapsedSeconds() const
{
    return mStarted ? sFrameTime - mStartTime : mStartTime;
}

void VXFrameTimer::resetWithExpiry(float seconds)
{
    mStartTime = sFrameTime;
    mExpiry = sFrameTime + seconds;
}

void VXFrameTimer::setExpiryAt(double secondsSince1970)
{
    mStartTime = sFrameTime;
    mExpiry = secondsSince1970 - static_cast<double>(sStartTime) * 0.000001;
}

bool VXFrameTimer::checkExpirationAndReset(float seconds)
{
    if (sFrameTime >= mExpiry)
    {
        mExpiry = sFrameTime + seconds;
        mStartTime = sFrameTime;
        return true;
    }
    return false;
}
