// The microsecond clock behind the message time, with its test hook.
#include "vxmessagesystem.h"

#include "vxbandwidththrottle.h"

namespace
{
uint64_t (*sClock)() = &total_time_micros;

// Bandwidth throttles keep their time by the message clock.
const bool sThrottleClock = (vx_set_message_time_source(&VXMessageSystem::getMessageTimeSeconds), true);
} // namespace

uint64_t VXMessageSystem::clockMicros()
{
    return sClock();
}

void VXMessageSystem::setClockForTesting(uint64_t (*clock)())
{
    sClock = clock ? clock : &total_time_micros;
}
