// The flags byte of a money transfer request.
#pragma once

#include <cstdint>

// The flags with 2 added when the payee is a group.
uint8_t makeMoneyTransferFlags(uint8_t flags, bool is_dest_group);
