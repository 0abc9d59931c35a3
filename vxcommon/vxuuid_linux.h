// The machine facts identifier generation needs: a network adapter's hardware address and the system clock.
#pragma once

#include <cstdint>

// Hardware address of a network adapter (not loopback, not all zero); false when none is found.
bool vx_uuid_node_address(uint8_t node[6]);
// The system time in 100-ns units since 1582-10-15 00:00 UTC.
uint64_t vx_uuid_system_time();
// The process id.
uint32_t vx_uuid_process_id();
