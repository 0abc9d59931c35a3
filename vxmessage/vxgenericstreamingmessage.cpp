#include "vxgenericstreamingmessage.h"

#include "message_prehash.h"
#include "vxmessagesystem.h"

#include <vector>

void VXGenericStreamingMessage::unpack(VXMessageSystem* msg)
{
    msg->getU16Fast(_PREHASH_MethodData, _PREHASH_Method, mMethod);
    const int32_t size = msg->getSizeFast(_PREHASH_DataBlock, _PREHASH_Data);
    if (size <= 0)
    {
        // No data block or field in the message: nothing to pass on.
        mData.clear();
        return;
    }
    std::vector<char> buffer(MAX_DATA_SIZE);
    msg->getBinaryDataFast(_PREHASH_DataBlock, _PREHASH_Data, buffer.data(), 0, 0, MAX_DATA_SIZE);
    mData.assign(buffer.data(), size < MAX_DATA_SIZE ? size : MAX_DATA_SIZE);
}
