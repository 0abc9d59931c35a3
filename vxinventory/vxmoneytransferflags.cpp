// The flags byte of a money transfer request.
#include "vxmoneytransferflags.h"

namespace
{
constexpr uint8_t MTF_DEST_IS_GROUP = 0x02;
}

uint8_t makeMoneyTransferFlags(uint8_t flags, bool is_dest_group)
{
    return is_dest_group ? uint8_t(flags | MTF_DEST_IS_GROUP) : flags;
}
