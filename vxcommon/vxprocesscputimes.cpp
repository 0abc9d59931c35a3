// Processor time used by this process so far, read with getrusage.
#include "vxprocesscputimes.h"

#include <sys/resource.h>

void vx_process_cpu_times(uint64_t* user, uint64_t* system)
{
    struct rusage usage = {};
    const bool ok = ::getrusage(RUSAGE_SELF, &usage) == 0;
    if (user)
    {
        *user = ok ? uint64_t(usage.ru_utime.tv_sec) * 1000000u + uint64_t(usage.ru_utime.tv_usec) : 0;
    }
    if (system)
    {
        *system = ok ? uint64_t(usage.ru_stime.tv_sec) * 1000000u + uint64_t(usage.ru_stime.tv_usec) : 0;
    }
}
