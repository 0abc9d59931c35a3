// Periodic callbacks of the main loop: timers ticked by the idle step once their period has run out.
#pragma once

#include "vxinstancetracker.h"
#include "vxtimer.h"

#include <functional>
#include <utility>

// Main-thread objects: the pass may look at a timer as soon as its registration is done, before a derived
// constructor has finished, so timers are made and destroyed on the main thread (other threads hand work to
// the main loop through VXMainThreadTask, whose queue the pass empties first).
class VXEventTimer : public VXInstanceTracker<VXEventTimer>
{
public:
    explicit VXEventTimer(float period);
    ~VXEventTimer() override;

    // True ends the timer: the pass that ticked it deletes it.
    virtual bool tick() = 0;

    // The main loop's pass, once per frame on the main thread: ticks every timer registered before the pass
    // whose period has run out; a timer destroyed meanwhile is skipped, one created meanwhile waits a frame.
    static void updateClass();

    float getPeriod() const { return mPeriod; }

    // A callable run every period until the timer is deleted (once: only the first time).
    template <class CALLABLE>
    class Generic;

protected:
    VXTimer mEventTimer;
    float mPeriod;
};

template <class CALLABLE>
class VXEventTimer::Generic : public VXEventTimer
{
public:
    Generic(CALLABLE callable, float period, bool once)
        : VXEventTimer(period), mCallable(std::move(callable)), mOnce(once)
    {
    }
    bool tick() override
    {
        mCallable();
        return mOnce;
    }

private:
    CALLABLE mCallable;
    bool mOnce;
};

class NullaryFuncEventTimer : public VXEventTimer
{
public:
    NullaryFuncEventTimer(std::function<void()> callable, float seconds);
    bool tick() override;

private:
    std::function<void()> mCallable;
};

class BoolFuncEventTimer : public VXEventTimer
{
public:
    BoolFuncEventTimer(std::function<bool()> callable, float seconds);
    bool tick() override;

private:
    std::function<bool()> mCallable;
};

// The timers these make own themselves: the caller keeps no pointer.
void vx_do_after_interval(std::function<void()> callable, float seconds);
void vx_do_periodically(std::function<bool()> callable, float seconds);
