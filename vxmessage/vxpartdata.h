// VXPartData and VXPartSourceData: a particle source's parameters and the decoding of its "PSBlock".
#pragma once

#include <cstdint>
#include <iosfwd>

#include "v2math.h"
#include "v3math.h"
#include "v4color.h"
#include "vxuuid.h"

class VXDataPacker;
class VXMessageSystem;
class VXSD;

// Particle flags.
constexpr uint32_t VX_PART_INTERP_COLOR_MASK = 0x001;
constexpr uint32_t VX_PART_INTERP_SCALE_MASK = 0x002;
constexpr uint32_t VX_PART_BOUNCE_MASK = 0x004;
constexpr uint32_t VX_PART_WIND_MASK = 0x008;
constexpr uint32_t VX_PART_FOLLOW_SRC_MASK = 0x010;
constexpr uint32_t VX_PART_FOLLOW_VELOCITY_MASK = 0x020;
constexpr uint32_t VX_PART_TARGET_POS_MASK = 0x040;
constexpr uint32_t VX_PART_TARGET_LINEAR_MASK = 0x080;
constexpr uint32_t VX_PART_EMISSIVE_MASK = 0x100;
constexpr uint32_t VX_PART_BEAM_MASK = 0x200;
constexpr uint32_t VX_PART_RIBBON_MASK = 0x400;
// The extended block carries the glow bytes, the blend bytes.
constexpr uint32_t VX_PART_DATA_GLOW = 0x10000;
constexpr uint32_t VX_PART_DATA_BLEND = 0x20000;

// Emission patterns.
constexpr uint8_t VX_PART_SRC_PATTERN_DROP = 0x01;
constexpr uint8_t VX_PART_SRC_PATTERN_EXPLODE = 0x02;
constexpr uint8_t VX_PART_SRC_PATTERN_ANGLE = 0x04;
constexpr uint8_t VX_PART_SRC_PATTERN_ANGLE_CONE = 0x08;
constexpr uint8_t VX_PART_SRC_PATTERN_ANGLE_CONE_EMPTY = 0x10;

// Blend factor codes.
constexpr uint8_t VX_PART_BF_ONE = 0;
constexpr uint8_t VX_PART_BF_ZERO = 1;
constexpr uint8_t VX_PART_BF_DEST_COLOR = 2;
constexpr uint8_t VX_PART_BF_SOURCE_COLOR = 3;
constexpr uint8_t VX_PART_BF_ONE_MINUS_DEST_COLOR = 4;
constexpr uint8_t VX_PART_BF_ONE_MINUS_SOURCE_COLOR = 5;
constexpr uint8_t VX_PART_BF_SOURCE_ALPHA = 7;
constexpr uint8_t VX_PART_BF_ONE_MINUS_SOURCE_ALPHA = 9;

// Block sizes.
constexpr int32_t PS_SYS_DATA_BLOCK_SIZE = 68;
constexpr int32_t PS_PART_DATA_BLOCK_SIZE = 18;
constexpr int32_t PS_LEGACY_DATA_BLOCK_SIZE = PS_SYS_DATA_BLOCK_SIZE + PS_PART_DATA_BLOCK_SIZE;
constexpr int32_t PS_PART_DATA_GLOW_SIZE = 2;
constexpr int32_t PS_PART_DATA_BLEND_SIZE = 2;
constexpr int32_t PS_MAX_DATA_BLOCK_SIZE =
    PS_SYS_DATA_BLOCK_SIZE + PS_PART_DATA_BLOCK_SIZE + PS_PART_DATA_GLOW_SIZE + PS_PART_DATA_BLEND_SIZE + 8;

// The template of every particle a source emits.
class VXPartData
{
public:
    VXPartData() = default;
    virtual ~VXPartData() = default;

    void setFlags(uint32_t flags) { mFlags = flags; }
    // Clamped to 0 through 30 seconds.
    void setMaxAge(float maxAge);
    // Each component above 4 becomes 4.
    void setStartScale(float x, float y);
    void setEndScale(float x, float y);
    // Red, green and blue; alpha is kept.
    void setStartColor(const VXVector3& rgb);
    void setEndColor(const VXVector3& rgb);
    void setStartAlpha(float alpha) { mStartColor.mV[3] = alpha; }
    void setEndAlpha(float alpha) { mEndColor.mV[3] = alpha; }

    // The 18-byte particle part; reading it also resets glow and blending.
    bool pack(VXDataPacker& dp) const;
    bool unpack(VXDataPacker& dp);

    uint32_t mFlags = 0;
    float mMaxAge = 10.f;
    VXColor4 mStartColor{1.f, 1.f, 1.f, 1.f};
    VXColor4 mEndColor{1.f, 1.f, 1.f, 1.f};
    VXVector2 mStartScale{1.f, 1.f};
    VXVector2 mEndScale{1.f, 1.f};
    VXVector3 mPosOffset{0.f, 0.f, 0.f};
    float mParameter = 0.f;
    float mStartGlow = 0.f;
    float mEndGlow = 0.f;
    uint8_t mBlendFuncSource = VX_PART_BF_SOURCE_ALPHA;
    uint8_t mBlendFuncDest = VX_PART_BF_ONE_MINUS_SOURCE_ALPHA;
};

// A scripted particle source: emission pattern, angles, bursts, ages, target, image and the particle template.
class VXPartSourceData
{
public:
    VXPartSourceData() = default;
    virtual ~VXPartSourceData() = default;

    // Reads "PSBlock" of the "ObjectData" repetition of the current message: 86 bytes are the legacy form, other
    // lengths the extended one. A block above 98 bytes, empty or missing changes nothing and gives false.
    bool unpackFromMessage(VXMessageSystem* mesgsys, int32_t blockNum);
    // The extended form: false, with nothing changed, when the source part is not 68 bytes; false, keeping what
    // was read, when the particle part is shorter than its flags announce or carries unknown bytes.
    bool unpackExtended(VXDataPacker& dp);
    // The legacy form: the source part then the particle part.
    bool unpackLegacy(VXDataPacker& dp);
    // Whether the block describes no particle system: empty, too long, an oversized source part or crc 0.
    static bool isNullBlock(VXMessageSystem* mesgsys, int32_t blockNum);

    // Writers of the two forms, for tools and tests: the legacy form, or the extended one with the glow and blend
    // bytes that the particle flags announce.
    bool packLegacy(VXDataPacker& dp) const;
    bool packExtended(VXDataPacker& dp) const;

    VXSD toExportVXSD() const;
    bool fromExportVXSD(const VXSD& sd);

    uint32_t mCRC = 0;
    uint32_t mFlags = 0;
    uint8_t mPattern = VX_PART_SRC_PATTERN_DROP;
    float mInnerAngle = 0.f;
    float mOuterAngle = 0.f;
    VXVector3 mAngularVelocity{0.f, 0.f, 0.f};
    float mBurstRate = 0.1f;
    uint8_t mBurstPartCount = 1;
    float mBurstRadius = 0.f;
    float mBurstSpeedMin = 1.f;
    float mBurstSpeedMax = 1.f;
    float mMaxAge = 0.f;
    VXUUID mTargetUUID;
    float mStartAge = 0.f;
    VXVector3 mPartAccel{0.f, 0.f, 0.f};
    VXUUID mPartImageID;
    VXPartData mPartData;
    int32_t mPartCount = 0;

protected:
    bool unpackSystem(VXDataPacker& dp);
    bool packSystem(VXDataPacker& dp) const;
};

std::ostream& operator<<(std::ostream& s, const VXPartSourceData& data);
