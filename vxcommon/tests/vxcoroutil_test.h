// Helpers shared by the coroutine tests: driving the main thread's scheduler and setting the application status.
#pragma once

#include "vxcoros.h"
#include "vxeventcoro.h"
#include "vxevents.h"
#include "vxthread.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace vxcorotest
{
// Posts the status the application would post on "VXApp".
inline void setAppStatus(const std::string& status)
{
    VXSD event;
    event["status"] = status;
    VXEventPumps::getInstance()->getOrCreate("VXApp").post(event);
}

// Runs the ready coroutines of this thread until the predicate holds; false after the time limit.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        vxcoro::waitOneTick();
        std::this_thread::yield();
    }
    return true;
}

// The manager built on the main thread and the application running, as in the viewer; running again after.
class CoroFixtureBase
{
protected:
    CoroFixtureBase()
    {
        is_main_thread();
        VXCoros::getInstance();
        setAppStatus("running");
    }
    ~CoroFixtureBase() { setAppStatus("running"); }
};
} // namespace vxcorotest
