// Processor time used by this process so far, for timing records that subtract two samples.
#pragma once

#include <cstdint>

// User and system time in microseconds since the process started; both 0 when the system refuses the query.
void vx_process_cpu_times(uint64_t* user, uint64_t* system);
