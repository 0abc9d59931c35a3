// Ways a coroutine waits: post a request and wait for the reply event, with or without a time-out, next frame,
// one scheduler tick, some seconds. Every wait ends with a stop exception when the program stops.
#pragma once

#include "vxsd.h"

#include <string>

class VXEventPump;

// A pump, or none. A name is looked up (and the pump created when missing) at construction.
class VXEventPumpOrPumpName
{
public:
    VXEventPumpOrPumpName() = default;
    VXEventPumpOrPumpName(VXEventPump& pump) : mPump(&pump) {}
    VXEventPumpOrPumpName(const std::string& name);
    VXEventPumpOrPumpName(const char* name) : VXEventPumpOrPumpName(std::string(name)) {}

    explicit operator bool() const { return mPump != nullptr; }
    VXEventPump& getPump() const { return *mPump; }
    operator VXEventPump&() const { return *mPump; }

private:
    VXEventPump* mPump = nullptr;
};

namespace vxcoro
{
// Posts the event on the request pump (none: post nothing), having written the reply pump's name into it at
// the path (undefined: not written), and suspends the caller until an event arrives on the reply pump, which
// it returns. Throws VXCoros::Stop when the program stops before or while it waits.
VXSD postAndSuspend(const VXSD& event, const VXEventPumpOrPumpName& requestPump, const VXEventPumpOrPumpName& replyPump,
                    const VXSD& replyPumpNamePath);
// As postAndSuspend, but returns a copy of timeoutResult when no reply came within timeout seconds.
VXSD postAndSuspendWithTimeout(const VXSD& event, const VXEventPumpOrPumpName& requestPump,
                               const VXEventPumpOrPumpName& replyPump, const VXSD& replyPumpNamePath, float timeout,
                               const VXSD& timeoutResult);
// Returns at the main loop's next post on "mainloop".
void waitForNextFrame();
// Lets every other ready coroutine of this thread run once. The main loop calls it once per frame.
void waitOneTick();
void suspendForSeconds(float seconds);
} // namespace vxcoro
