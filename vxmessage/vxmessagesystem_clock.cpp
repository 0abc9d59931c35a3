// The process's message system pointer, the message clock and its test hook.
#include "vxmessagesystem.h"

VXPounceable<VXMessageSystem*> gMessageSystem;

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

double VXMessageSystem::getMessageTimeSeconds(bool update)
{
    VXMessageSystem* msgsys = gMessageSystem;
    if (!msgsys)
    {
        return double(clockMicros()) / 1000000.0;
    }
    if (update)
    {
        msgsys->mMessageTime = double(clockMicros()) / 1000000.0;
    }
    return msgsys->mMessageTime;
}

uint64_t VXMessageSystem::getMessageTimeUsecs(bool update)
{
    VXMessageSystem* msgsys = gMessageSystem;
    if (!msgsys)
    {
        return clockMicros();
    }
    if (update)
    {
        msgsys->mMessageTime = double(clockMicros()) / 1000000.0;
    }
    return uint64_t(msgsys->mMessageTime * 1000000.0);
}
