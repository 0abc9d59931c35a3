// Helpers of tests whose coroutines wait on HTTP replies: the main coroutine made ready, and the main loop's
// share run until a condition holds.
#pragma once

#include "vxcoros.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxthread.h"

#include <chrono>
#include <functional>
#include <thread>

namespace vxtest
{
// Makes this thread the main one with the application running; returns the count of live coroutines, which
// a test's teardown waits to fall back to.
inline size_t readyMainCoroutines()
{
    is_main_thread();
    VXCoros::getInstance();
    VXSD status;
    status["status"] = "running";
    VXEventPumps::getInstance()->getOrCreate("VXApp").post(status);
    // The main context's own record exists once it has yielded.
    vxcoro::waitOneTick();
    return VXCoros::liveCount();
}

// Runs the main loop's share (reply delivery on "mainloop", one coroutine tick, then each) until done holds;
// false after a limit generous enough for a loaded machine.
inline bool tickUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120),
                      const std::function<void()>& each = {})
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        VXEventPumps::getInstance()->getOrCreate("mainloop").post(VXSD());
        vxcoro::waitOneTick();
        if (each)
        {
            each();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace vxtest
