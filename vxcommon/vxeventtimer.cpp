// Periodic callbacks of the main loop and their once-per-frame pass.
#include "vxeventtimer.h"

#include "vxmainthreadtask.h"

VXEventTimer::VXEventTimer(float period) : mPeriod(period) {}

VXEventTimer::~VXEventTimer() = default;

void VXEventTimer::updateClass()
{
    // Work other threads handed to the main loop runs first, so that they wait at most one frame.
    VXMainThreadTask::runPending();

    // The registry lock is released before any tick, so ticks may create and delete timers.
    const snapshot timers;
    timers.forEach(
        [](VXEventTimer& timer)
        {
            const float elapsed = timer.mEventTimer.getElapsedSeconds();
            if (timer.mEventTimer.isStarted() && elapsed > timer.mPeriod)
            {
                timer.mEventTimer.reset();
                if (timer.tick())
                {
                    delete &timer;
                }
            }
        });
}

NullaryFuncEventTimer::NullaryFuncEventTimer(std::function<void()> callable, float seconds)
    : VXEventTimer(seconds), mCallable(std::move(callable))
{
}

bool NullaryFuncEventTimer::tick()
{
    mCallable();
    return true;
}

BoolFuncEventTimer::BoolFuncEventTimer(std::function<bool()> callable, float seconds)
    : VXEventTimer(seconds), mCallable(std::move(callable))
{
}

bool BoolFuncEventTimer::tick()
{
    return mCallable();
}

void vx_do_after_interval(std::function<void()> callable, float seconds)
{
    new NullaryFuncEventTimer(std::move(callable), seconds);
}

void vx_do_periodically(std::function<bool()> callable, float seconds)
{
    new BoolFuncEventTimer(std::move(callable), seconds);
}
