// The microsecond clock behind the message time, with its test hook.
#include "vxmessagesystem.h"

namespace
{
uint64_t (*sClock)() = &total_time_micros;
} // namespace

uint64_t VXMessageSystem::clockMicros()
{
    return sClock();
}

void VXMessageSystem::setClockForTesting(uint64_t (*clock)())
{
    sClock = clock ? clock : &total_time_micros;
}
