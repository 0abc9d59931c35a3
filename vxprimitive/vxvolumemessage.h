// VXVolumeMessage: the wire forms of the volume parameters in messages and data-packer streams.
#pragma once

#include <cstdint>

class VXDataPacker;
class VXMessageSystem;
class VXPathParams;
class VXProfileParams;
class VXVolumeParams;

// Bits of the mask that constrainVolumeParams reports, one per setter that had to correct its value.
enum EVolumeConstraint : uint32_t
{
    VOLUME_CONSTRAINT_TYPE = 0x001,
    VOLUME_CONSTRAINT_PROFILE_CUT = 0x002,
    VOLUME_CONSTRAINT_PATH_CUT = 0x004,
    VOLUME_CONSTRAINT_HOLLOW = 0x008,
    VOLUME_CONSTRAINT_TWIST_BEGIN = 0x010,
    VOLUME_CONSTRAINT_TWIST = 0x020,
    VOLUME_CONSTRAINT_PATH_SCALE = 0x040,
    VOLUME_CONSTRAINT_SHEAR = 0x080,
    VOLUME_CONSTRAINT_TAPER = 0x100,
    VOLUME_CONSTRAINT_REVOLUTIONS = 0x200,
    VOLUME_CONSTRAINT_RADIUS_OFFSET = 0x400,
    VOLUME_CONSTRAINT_SKEW = 0x800,
};

// Both encodings quantise every value to the same integers. Everything received passes constrainVolumeParams.
class VXVolumeMessage
{
public:
    VXVolumeMessage() = delete;

    // Adds the path fields and then the profile fields to the block the caller opened. Without parameters the
    // empty set is sent (path line, every other field 0).
    static bool packVolumeParams(const VXVolumeParams* params, VXMessageSystem* mesgsys);
    static bool packPathParams(const VXPathParams* params, VXMessageSystem* mesgsys);
    static bool packProfileParams(const VXProfileParams* params, VXMessageSystem* mesgsys);

    // The data-packer stream: path then profile, bytes and 16-bit values. False when the packer ran out of room.
    static bool packVolumeParams(const VXVolumeParams* params, VXDataPacker& dp);
    static bool packPathParams(const VXPathParams* params, VXDataPacker& dp);
    static bool packProfileParams(const VXProfileParams* params, VXDataPacker& dp);

    // Reads the named block repetition of the current message, then constrains the result; true only when the
    // profile was in range and nothing had to be corrected.
    static bool unpackVolumeParams(VXVolumeParams* params, VXMessageSystem* mesgsys, const char* blockName,
                                   int32_t blockNum = 0);
    static bool unpackPathParams(VXPathParams* params, VXMessageSystem* mesgsys, const char* blockName,
                                 int32_t blockNum = 0);
    static bool unpackProfileParams(VXProfileParams* params, VXMessageSystem* mesgsys, const char* blockName,
                                    int32_t blockNum = 0);

    // The same from a data-packer stream. A stream that ends early leaves the parameters as they were and gives
    // false.
    static bool unpackVolumeParams(VXVolumeParams* params, VXDataPacker& dp);
    static bool unpackPathParams(VXPathParams* params, VXDataPacker& dp);
    static bool unpackProfileParams(VXProfileParams* params, VXDataPacker& dp);

    // Runs every validating setter on the set's own values; true when nothing had to be corrected.
    static bool constrainVolumeParams(VXVolumeParams& params);
};
