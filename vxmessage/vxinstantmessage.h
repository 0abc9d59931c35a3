// Packing of "ImprovedInstantMessage" for every kind of instant-message traffic, and the flag byte of
// classified ads.
#pragma once

#include <cstdint>
#include <string>

class VXMessageSystem;
class VXUUID;
class VXVector3;

// Message text and binary bucket share this many bytes.
constexpr int32_t VX_IM_TEXT_AND_BUCKET_BYTES = 1200;

// Starts "ImprovedInstantMessage" and fills it; the caller sends it. A null bucket sends one zero byte.
void pack_instant_message(VXMessageSystem* msg, const VXUUID& fromID, bool fromGroup, const VXUUID& sessionID,
                          const VXUUID& toID, const std::string& name, const std::string& message, uint8_t offline,
                          uint8_t dialog, const VXUUID& id, uint32_t parentEstateID, const VXUUID& regionID,
                          const VXVector3& position, uint32_t timestamp, const uint8_t* binaryBucket,
                          int32_t binaryBucketSize);
// The same blocks in a message the caller has already started.
void pack_instant_message_block(VXMessageSystem* msg, const VXUUID& fromID, bool fromGroup, const VXUUID& sessionID,
                                const VXUUID& toID, const std::string& name, const std::string& message,
                                uint8_t offline, uint8_t dialog, const VXUUID& id, uint32_t parentEstateID,
                                const VXUUID& regionID, const VXVector3& position, uint32_t timestamp,
                                const uint8_t* binaryBucket, int32_t binaryBucketSize);

constexpr uint8_t CLASSIFIED_FLAG_MATURE = 1 << 1;
constexpr uint8_t CLASSIFIED_QUERY_INC_PG = 1 << 2;
constexpr uint8_t CLASSIFIED_QUERY_INC_MATURE = 1 << 3;
constexpr uint8_t CLASSIFIED_FLAG_AUTO_RENEW = 1 << 5;
constexpr uint8_t CLASSIFIED_QUERY_INC_ADULT = 1 << 6;

bool classified_flags_is_mature(uint8_t flags);
bool classified_flags_is_auto_renew(uint8_t flags);
uint8_t pack_classified_flags(bool autoRenew, bool includeGeneral, bool includeMature, bool includeAdult);
