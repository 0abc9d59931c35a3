// Instant-message packing with the shared text-and-bucket budget, and classified-ad flags.
#include "vxinstantmessage.h"

#include "message_prehash.h"
#include "v3math.h"
#include "vxerror.h"
#include "vxmessagesystem.h"
#include "vxuuid.h"

#include <cstring>

void pack_instant_message(VXMessageSystem* msg, const VXUUID& fromID, bool fromGroup, const VXUUID& sessionID,
                          const VXUUID& toID, const std::string& name, const std::string& message, uint8_t offline,
                          uint8_t dialog, const VXUUID& id, uint32_t parentEstateID, const VXUUID& regionID,
                          const VXVector3& position, uint32_t timestamp, const uint8_t* binaryBucket,
                          int32_t binaryBucketSize)
{
    VX_DEBUGS() << "pack_instant_message()" << VX_ENDL;
    msg->newMessageFast(_PREHASH_ImprovedInstantMessage);
    pack_instant_message_block(msg, fromID, fromGroup, sessionID, toID, name, message, offline, dialog, id,
                               parentEstateID, regionID, position, timestamp, binaryBucket, binaryBucketSize);
}

void pack_instant_message_block(VXMessageSystem* msg, const VXUUID& fromID, bool fromGroup, const VXUUID& sessionID,
                                const VXUUID& toID, const std::string& name, const std::string& message,
                                uint8_t offline, uint8_t dialog, const VXUUID& id, uint32_t parentEstateID,
                                const VXUUID& regionID, const VXVector3& position, uint32_t timestamp,
                                const uint8_t* binaryBucket, int32_t binaryBucketSize)
{
    msg->nextBlockFast(_PREHASH_AgentData);
    msg->addUUIDFast(_PREHASH_AgentID, fromID);
    msg->addUUIDFast(_PREHASH_SessionID, sessionID);
    msg->nextBlockFast(_PREHASH_MessageBlock);
    msg->addBOOLFast(_PREHASH_FromGroup, fromGroup);
    msg->addUUIDFast(_PREHASH_ToAgentID, toID);
    msg->addU32Fast(_PREHASH_ParentEstateID, parentEstateID);
    msg->addUUIDFast(_PREHASH_RegionID, regionID);
    msg->addVector3Fast(_PREHASH_Position, position);
    msg->addU8Fast(_PREHASH_Offline, offline);
    msg->addU8Fast(_PREHASH_Dialog, dialog);
    msg->addUUIDFast(_PREHASH_ID, id);
    msg->addU32Fast(_PREHASH_Timestamp, timestamp);
    msg->addStringFast(_PREHASH_FromAgentName, name);

    int32_t bytesLeft = VX_IM_TEXT_AND_BUCKET_BYTES;
    if (message.empty())
    {
        msg->addStringFast(_PREHASH_Message, static_cast<const char*>(nullptr));
    }
    else
    {
        // The text goes out as a C string: it ends at its first zero byte, and within the budget.
        char buffer[VX_IM_TEXT_AND_BUCKET_BYTES];
        const size_t length = std::strlen(message.c_str());
        if (length < size_t(VX_IM_TEXT_AND_BUCKET_BYTES))
        {
            std::memcpy(buffer, message.c_str(), length + 1);
            bytesLeft -= int32_t(length);
        }
        else
        {
            std::memcpy(buffer, message.c_str(), VX_IM_TEXT_AND_BUCKET_BYTES - 1);
            buffer[VX_IM_TEXT_AND_BUCKET_BYTES - 1] = '\0';
            VX_WARNS() << "pack_instant_message_block: message truncated: " << message << VX_ENDL;
            bytesLeft = 1;
        }
        msg->addStringFast(_PREHASH_Message, static_cast<const char*>(buffer));
    }

    if (binaryBucket)
    {
        const int32_t size = binaryBucketSize < bytesLeft ? binaryBucketSize : bytesLeft;
        msg->addBinaryDataFast(_PREHASH_BinaryBucket, binaryBucket, size > 0 ? size : 0);
    }
    else
    {
        const uint8_t empty = 0;
        msg->addBinaryDataFast(_PREHASH_BinaryBucket, &empty, 1);
    }
}

bool classified_flags_is_mature(uint8_t flags)
{
    return (flags & CLASSIFIED_FLAG_MATURE) || (flags & CLASSIFIED_QUERY_INC_MATURE);
}

bool classified_flags_is_auto_renew(uint8_t flags)
{
    return flags & CLASSIFIED_FLAG_AUTO_RENEW;
}

uint8_t pack_classified_flags(bool autoRenew, bool includeGeneral, bool includeMature, bool includeAdult)
{
    uint8_t flags = 0;
    if (includeGeneral)
    {
        flags |= CLASSIFIED_QUERY_INC_PG;
    }
    if (includeMature)
    {
        flags |= CLASSIFIED_QUERY_INC_MATURE;
    }
    if (includeGeneral && !includeMature)
    {
        flags |= CLASSIFIED_FLAG_MATURE;
    }
    if (includeAdult)
    {
        flags |= CLASSIFIED_QUERY_INC_ADULT;
    }
    if (autoRenew)
    {
        flags |= CLASSIFIED_FLAG_AUTO_RENEW;
    }
    return flags;
}
