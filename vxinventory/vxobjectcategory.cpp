// The category number a region reports in an object's properties, kept most significant byte first.
#include "vxobjectcategory.h"

#include "vxmessagesystem.h"

void VXObjectCategory::unpackMultiMessage(VXMessageSystem* msg, const char* block, int32_t blockNum)
{
    uint32_t category = 0;
    msg->getU32(block, "Category", category, blockNum);
    mValue[0] = uint8_t(category >> 24);
    mValue[1] = uint8_t(category >> 16);
    mValue[2] = uint8_t(category >> 8);
    mValue[3] = uint8_t(category);
}
