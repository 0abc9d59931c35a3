// Particle source parameters: the block forms, the export form and the text dump.
#include "vxpartdata.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "message_prehash.h"
#include "v4coloru.h"
#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxmessagesystem.h"
#include "vxsd.h"

namespace
{
constexpr float PART_MAX_AGE = 30.f;
constexpr float PART_MAX_SCALE = 4.f;
constexpr float PART_MIN_BURST_RATE = 0.01f;

// Fixed-point widths of the block.
constexpr uint32_t PART_AGE_INT = 8, PART_AGE_FRAC = 8;
constexpr uint32_t PART_ANGLE_INT = 3, PART_ANGLE_FRAC = 5;
constexpr uint32_t PART_VECTOR_INT = 8, PART_VECTOR_FRAC = 7;
constexpr uint32_t PART_SCALE_INT = 3, PART_SCALE_FRAC = 5;

// The writer's half of VXDataPacker::unpackFixed: the value clamped to what the field holds, rounded.
bool packPartFixed(VXDataPacker& dp, float value, const char* name, bool isSigned, uint32_t intBits, uint32_t fracBits)
{
    uint32_t totalBits = intBits + fracBits + (isSigned ? 1 : 0);
    float offset = isSigned ? std::exp2(static_cast<float>(intBits)) : 0.f;
    double maxRaw = std::exp2(static_cast<double>(totalBits)) - 1.0;
    double raw = std::round((static_cast<double>(value) + offset) * std::exp2(static_cast<double>(fracBits)));
    raw = std::isnan(raw) ? 0.0 : std::clamp(raw, 0.0, maxRaw);
    if (totalBits <= 8)
    {
        return dp.packU8(static_cast<uint8_t>(raw), name);
    }
    if (totalBits <= 16)
    {
        return dp.packU16(static_cast<uint16_t>(raw), name);
    }
    return dp.packU32(static_cast<uint32_t>(raw), name);
}

bool unpackPartVector(VXDataPacker& dp, VXVector3& v, const char* x, const char* y, const char* z)
{
    bool ok = dp.unpackFixed(v.mV[0], x, true, PART_VECTOR_INT, PART_VECTOR_FRAC);
    ok &= dp.unpackFixed(v.mV[1], y, true, PART_VECTOR_INT, PART_VECTOR_FRAC);
    ok &= dp.unpackFixed(v.mV[2], z, true, PART_VECTOR_INT, PART_VECTOR_FRAC);
    return ok;
}

bool packPartVector(VXDataPacker& dp, const VXVector3& v, const char* x, const char* y, const char* z)
{
    return packPartFixed(dp, v.mV[0], x, true, PART_VECTOR_INT, PART_VECTOR_FRAC) &&
           packPartFixed(dp, v.mV[1], y, true, PART_VECTOR_INT, PART_VECTOR_FRAC) &&
           packPartFixed(dp, v.mV[2], z, true, PART_VECTOR_INT, PART_VECTOR_FRAC);
}

bool unpackPartColor(VXDataPacker& dp, VXColor4& color, const char* name)
{
    VXColor4U bytes;
    if (!dp.unpackColor4U(bytes, name))
    {
        return false;
    }
    color = VXColor4(bytes);
    return true;
}

// Moves past count bytes the reader does not use; false when they are not all there.
bool skipPartBytes(VXDataPacker& dp, int32_t count, const char* name)
{
    uint8_t scratch[PS_MAX_DATA_BLOCK_SIZE];
    while (count > 0)
    {
        int32_t chunk = std::min<int32_t>(count, PS_MAX_DATA_BLOCK_SIZE);
        if (!dp.unpackBinaryDataFixed(scratch, chunk, name))
        {
            return false;
        }
        count -= chunk;
    }
    return true;
}

// The block of the current message, copied into buffer; its size, or 0 when it is missing or empty.
int32_t copyPartBlock(VXMessageSystem* mesgsys, int32_t blockNum, uint8_t (&buffer)[PS_MAX_DATA_BLOCK_SIZE])
{
    int32_t size = mesgsys->getSizeFast(_PREHASH_ObjectData, blockNum, _PREHASH_PSBlock);
    if (size <= 0 || size > PS_MAX_DATA_BLOCK_SIZE)
    {
        return size > 0 ? size : 0;
    }
    mesgsys->getBinaryDataFast(_PREHASH_ObjectData, _PREHASH_PSBlock, buffer, size, blockNum, PS_MAX_DATA_BLOCK_SIZE);
    return size;
}

struct PartFlagKey
{
    const char* key;
    uint32_t flag;
};

const PartFlagKey PART_FLAG_KEYS[] = {
    {"VX_PART_INTERP_COLOR_MASK", VX_PART_INTERP_COLOR_MASK},
    {"VX_PART_INTERP_SCALE_MASK", VX_PART_INTERP_SCALE_MASK},
    {"VX_PART_BOUNCE_MASK", VX_PART_BOUNCE_MASK},
    {"VX_PART_WIND_MASK", VX_PART_WIND_MASK},
    {"VX_PART_FOLLOW_SRC_MASK", VX_PART_FOLLOW_SRC_MASK},
    {"VX_PART_FOLLOW_VELOCITY_MASK", VX_PART_FOLLOW_VELOCITY_MASK},
    {"VX_PART_TARGET_POS_MASK", VX_PART_TARGET_POS_MASK},
    {"VX_PART_TARGET_LINEAR_MASK", VX_PART_TARGET_LINEAR_MASK},
    {"VX_PART_EMISSIVE_MASK", VX_PART_EMISSIVE_MASK},
    {"VX_PART_BEAM_MASK", VX_PART_BEAM_MASK},
};

const PartFlagKey PATTERN_KEYS[] = {
    {"VX_PART_SRC_PATTERN_DROP", VX_PART_SRC_PATTERN_DROP},
    {"VX_PART_SRC_PATTERN_EXPLODE", VX_PART_SRC_PATTERN_EXPLODE},
    {"VX_PART_SRC_PATTERN_ANGLE", VX_PART_SRC_PATTERN_ANGLE},
    {"VX_PART_SRC_PATTERN_ANGLE_CONE", VX_PART_SRC_PATTERN_ANGLE_CONE},
    {"VX_PART_SRC_PATTERN_ANGLE_CONE_EMPTY", VX_PART_SRC_PATTERN_ANGLE_CONE_EMPTY},
};
} // namespace

// --- VXPartData --------------------------------------------------------------------------------------------------

void VXPartData::setMaxAge(float maxAge)
{
    mMaxAge = std::clamp(maxAge, 0.f, PART_MAX_AGE);
}

void VXPartData::setStartScale(float x, float y)
{
    mStartScale = VXVector2(std::min(x, PART_MAX_SCALE), std::min(y, PART_MAX_SCALE));
}

void VXPartData::setEndScale(float x, float y)
{
    mEndScale = VXVector2(std::min(x, PART_MAX_SCALE), std::min(y, PART_MAX_SCALE));
}

void VXPartData::setStartColor(const VXVector3& rgb)
{
    mStartColor.mV[0] = rgb.mV[0];
    mStartColor.mV[1] = rgb.mV[1];
    mStartColor.mV[2] = rgb.mV[2];
}

void VXPartData::setEndColor(const VXVector3& rgb)
{
    mEndColor.mV[0] = rgb.mV[0];
    mEndColor.mV[1] = rgb.mV[1];
    mEndColor.mV[2] = rgb.mV[2];
}

bool VXPartData::unpack(VXDataPacker& dp)
{
    bool ok = dp.unpackU32(mFlags, "pdflags");
    ok &= dp.unpackFixed(mMaxAge, "pdmaxage", false, PART_AGE_INT, PART_AGE_FRAC);
    ok &= unpackPartColor(dp, mStartColor, "pdstartcolor");
    ok &= unpackPartColor(dp, mEndColor, "pdendcolor");
    ok &= dp.unpackFixed(mStartScale.mV[0], "pdstartscalex", false, PART_SCALE_INT, PART_SCALE_FRAC);
    ok &= dp.unpackFixed(mStartScale.mV[1], "pdstartscaley", false, PART_SCALE_INT, PART_SCALE_FRAC);
    ok &= dp.unpackFixed(mEndScale.mV[0], "pdendscalex", false, PART_SCALE_INT, PART_SCALE_FRAC);
    ok &= dp.unpackFixed(mEndScale.mV[1], "pdendscaley", false, PART_SCALE_INT, PART_SCALE_FRAC);
    mStartGlow = 0.f;
    mEndGlow = 0.f;
    mBlendFuncSource = VX_PART_BF_SOURCE_ALPHA;
    mBlendFuncDest = VX_PART_BF_ONE_MINUS_SOURCE_ALPHA;
    return ok;
}

bool VXPartData::pack(VXDataPacker& dp) const
{
    return dp.packU32(mFlags, "pdflags") &&
           packPartFixed(dp, mMaxAge, "pdmaxage", false, PART_AGE_INT, PART_AGE_FRAC) &&
           dp.packColor4U(mStartColor.toColor4U(), "pdstartcolor") &&
           dp.packColor4U(mEndColor.toColor4U(), "pdendcolor") &&
           packPartFixed(dp, mStartScale.mV[0], "pdstartscalex", false, PART_SCALE_INT, PART_SCALE_FRAC) &&
           packPartFixed(dp, mStartScale.mV[1], "pdstartscaley", false, PART_SCALE_INT, PART_SCALE_FRAC) &&
           packPartFixed(dp, mEndScale.mV[0], "pdendscalex", false, PART_SCALE_INT, PART_SCALE_FRAC) &&
           packPartFixed(dp, mEndScale.mV[1], "pdendscaley", false, PART_SCALE_INT, PART_SCALE_FRAC);
}

// --- VXPartSourceData --------------------------------------------------------------------------------------------

bool VXPartSourceData::unpackSystem(VXDataPacker& dp)
{
    bool ok = dp.unpackU32(mCRC, "pscrc");
    ok &= dp.unpackU32(mFlags, "psflags");
    ok &= dp.unpackU8(mPattern, "pspattern");
    ok &= dp.unpackFixed(mMaxAge, "psmaxage", false, PART_AGE_INT, PART_AGE_FRAC);
    ok &= dp.unpackFixed(mStartAge, "psstartage", false, PART_AGE_INT, PART_AGE_FRAC);
    ok &= dp.unpackFixed(mInnerAngle, "psinnerangle", false, PART_ANGLE_INT, PART_ANGLE_FRAC);
    ok &= dp.unpackFixed(mOuterAngle, "psouterangle", false, PART_ANGLE_INT, PART_ANGLE_FRAC);
    ok &= dp.unpackFixed(mBurstRate, "psburstrate", false, PART_AGE_INT, PART_AGE_FRAC);
    mBurstRate = std::max(mBurstRate, PART_MIN_BURST_RATE);
    ok &= dp.unpackFixed(mBurstRadius, "psburstradius", false, PART_AGE_INT, PART_AGE_FRAC);
    ok &= dp.unpackFixed(mBurstSpeedMin, "psburstspeedmin", false, PART_AGE_INT, PART_AGE_FRAC);
    ok &= dp.unpackFixed(mBurstSpeedMax, "psburstspeedmax", false, PART_AGE_INT, PART_AGE_FRAC);
    ok &= dp.unpackU8(mBurstPartCount, "psburstpartcount");
    ok &= unpackPartVector(dp, mAngularVelocity, "psangvelx", "psangvely", "psangvelz");
    ok &= unpackPartVector(dp, mPartAccel, "psaccelx", "psaccely", "psaccelz");
    ok &= dp.unpackUUID(mPartImageID, "psuuid");
    ok &= dp.unpackUUID(mTargetUUID, "pstargetuuid");
    return ok;
}

bool VXPartSourceData::packSystem(VXDataPacker& dp) const
{
    return dp.packU32(mCRC, "pscrc") && dp.packU32(mFlags, "psflags") && dp.packU8(mPattern, "pspattern") &&
           packPartFixed(dp, mMaxAge, "psmaxage", false, PART_AGE_INT, PART_AGE_FRAC) &&
           packPartFixed(dp, mStartAge, "psstartage", false, PART_AGE_INT, PART_AGE_FRAC) &&
           packPartFixed(dp, mInnerAngle, "psinnerangle", false, PART_ANGLE_INT, PART_ANGLE_FRAC) &&
           packPartFixed(dp, mOuterAngle, "psouterangle", false, PART_ANGLE_INT, PART_ANGLE_FRAC) &&
           packPartFixed(dp, mBurstRate, "psburstrate", false, PART_AGE_INT, PART_AGE_FRAC) &&
           packPartFixed(dp, mBurstRadius, "psburstradius", false, PART_AGE_INT, PART_AGE_FRAC) &&
           packPartFixed(dp, mBurstSpeedMin, "psburstspeedmin", false, PART_AGE_INT, PART_AGE_FRAC) &&
           packPartFixed(dp, mBurstSpeedMax, "psburstspeedmax", false, PART_AGE_INT, PART_AGE_FRAC) &&
           dp.packU8(mBurstPartCount, "psburstpartcount") &&
           packPartVector(dp, mAngularVelocity, "psangvelx", "psangvely", "psangvelz") &&
           packPartVector(dp, mPartAccel, "psaccelx", "psaccely", "psaccelz") && dp.packUUID(mPartImageID, "psuuid") &&
           dp.packUUID(mTargetUUID, "pstargetuuid");
}

bool VXPartSourceData::unpackLegacy(VXDataPacker& dp)
{
    bool ok = unpackSystem(dp);
    ok &= mPartData.unpack(dp);
    return ok;
}

bool VXPartSourceData::packLegacy(VXDataPacker& dp) const
{
    return packSystem(dp) && mPartData.pack(dp);
}

bool VXPartSourceData::unpackExtended(VXDataPacker& dp)
{
    int32_t sysSize = 0;
    int32_t partSize = 0;
    if (!dp.unpackS32(sysSize, "syssize"))
    {
        return false;
    }
    if (sysSize != PS_SYS_DATA_BLOCK_SIZE)
    {
        skipPartBytes(dp, sysSize, "whippang");
        if (dp.unpackS32(partSize, "partsize"))
        {
            skipPartBytes(dp, partSize, "whippang");
        }
        return false;
    }

    bool ok = unpackSystem(dp);
    ok &= dp.unpackS32(partSize, "partsize");
    ok &= mPartData.unpack(dp);
    if (!ok)
    {
        return false;
    }

    // Wide enough for any declared size: a size near INT32_MIN must not overflow on the way to being refused.
    int64_t remaining = int64_t{partSize} - PS_PART_DATA_BLOCK_SIZE;
    if (mPartData.mFlags & VX_PART_DATA_GLOW)
    {
        if (remaining < PS_PART_DATA_GLOW_SIZE)
        {
            return false;
        }
        uint8_t startGlow = 0;
        uint8_t endGlow = 0;
        if (!dp.unpackU8(startGlow, "pdstartglow") || !dp.unpackU8(endGlow, "pdendglow"))
        {
            return false;
        }
        mPartData.mStartGlow = startGlow / 255.f;
        mPartData.mEndGlow = endGlow / 255.f;
        remaining -= PS_PART_DATA_GLOW_SIZE;
    }
    if (mPartData.mFlags & VX_PART_DATA_BLEND)
    {
        if (remaining < PS_PART_DATA_BLEND_SIZE)
        {
            return false;
        }
        if (!dp.unpackU8(mPartData.mBlendFuncSource, "pdblendsource") ||
            !dp.unpackU8(mPartData.mBlendFuncDest, "pdblenddest"))
        {
            return false;
        }
        remaining -= PS_PART_DATA_BLEND_SIZE;
    }
    if (remaining > 0)
    {
        // Fields of a later protocol this reader does not know.
        skipPartBytes(dp, static_cast<int32_t>(remaining), "whippang");
        return false;
    }
    // A particle part claimed shorter than its fixed fields is inconsistent.
    return remaining == 0;
}

bool VXPartSourceData::packExtended(VXDataPacker& dp) const
{
    int32_t partSize = PS_PART_DATA_BLOCK_SIZE;
    if (mPartData.mFlags & VX_PART_DATA_GLOW)
    {
        partSize += PS_PART_DATA_GLOW_SIZE;
    }
    if (mPartData.mFlags & VX_PART_DATA_BLEND)
    {
        partSize += PS_PART_DATA_BLEND_SIZE;
    }
    bool ok = dp.packS32(PS_SYS_DATA_BLOCK_SIZE, "syssize") && packSystem(dp) && dp.packS32(partSize, "partsize") &&
              mPartData.pack(dp);
    if (ok && (mPartData.mFlags & VX_PART_DATA_GLOW))
    {
        ok =
            dp.packU8(static_cast<uint8_t>(std::lround(std::clamp(mPartData.mStartGlow, 0.f, 1.f) * 255.f)),
                      "pdstartglow") &&
            dp.packU8(static_cast<uint8_t>(std::lround(std::clamp(mPartData.mEndGlow, 0.f, 1.f) * 255.f)), "pdendglow");
    }
    if (ok && (mPartData.mFlags & VX_PART_DATA_BLEND))
    {
        ok = dp.packU8(mPartData.mBlendFuncSource, "pdblendsource") &&
             dp.packU8(mPartData.mBlendFuncDest, "pdblenddest");
    }
    return ok;
}

bool VXPartSourceData::unpackFromMessage(VXMessageSystem* mesgsys, int32_t blockNum)
{
    uint8_t buffer[PS_MAX_DATA_BLOCK_SIZE];
    int32_t size = copyPartBlock(mesgsys, blockNum, buffer);
    if (size <= 0 || size > PS_MAX_DATA_BLOCK_SIZE)
    {
        return false;
    }
    VXDataPackerBinaryBuffer dp(buffer, size);
    if (size == PS_LEGACY_DATA_BLOCK_SIZE)
    {
        return unpackLegacy(dp);
    }
    return unpackExtended(dp);
}

bool VXPartSourceData::isNullBlock(VXMessageSystem* mesgsys, int32_t blockNum)
{
    uint8_t buffer[PS_MAX_DATA_BLOCK_SIZE];
    int32_t size = copyPartBlock(mesgsys, blockNum, buffer);
    if (size <= 0 || size > PS_MAX_DATA_BLOCK_SIZE)
    {
        return true;
    }
    VXDataPackerBinaryBuffer dp(buffer, size);
    if (size > PS_LEGACY_DATA_BLOCK_SIZE)
    {
        int32_t sysSize = 0;
        if (!dp.unpackS32(sysSize, "syssize") || sysSize > PS_SYS_DATA_BLOCK_SIZE)
        {
            return true;
        }
    }
    uint32_t crc = 0;
    dp.unpackU32(crc, "pscrc");
    return crc == 0;
}

VXSD VXPartSourceData::toExportVXSD() const
{
    VXSD sd;
    for (const PartFlagKey& f : PART_FLAG_KEYS)
    {
        sd[f.key] = VXSD(static_cast<int32_t>((mPartData.mFlags & f.flag) ? 1 : 0));
    }
    sd["ParticleMaxAge"] = VXSD(static_cast<double>(mPartData.mMaxAge));
    sd["StartColor"] = mPartData.mStartColor.getValue();
    sd["EndColor"] = mPartData.mEndColor.getValue();
    sd["StartScale"] = mPartData.mStartScale.getValue();
    sd["EndScale"] = mPartData.mEndScale.getValue();
    sd["SourceMaxAge"] = VXSD(static_cast<double>(mMaxAge));
    sd["SourceStartAge"] = VXSD(static_cast<double>(mStartAge));
    for (const PartFlagKey& f : PATTERN_KEYS)
    {
        sd[f.key] = VXSD(static_cast<int32_t>((mPattern & f.flag) ? 1 : 0));
    }
    sd["InnerAngle"] = VXSD(static_cast<double>(mInnerAngle));
    sd["OuterAngle"] = VXSD(static_cast<double>(mOuterAngle));
    sd["AngularVelocity"] = mAngularVelocity.getValue();
    sd["BurstRate"] = VXSD(static_cast<double>(mBurstRate));
    sd["BurstPartCount"] = VXSD(static_cast<int32_t>(mBurstPartCount));
    sd["BurstSpeedMin"] = VXSD(static_cast<double>(mBurstSpeedMin));
    sd["BurstSpeedMax"] = VXSD(static_cast<double>(mBurstSpeedMax));
    sd["BurstRadius"] = VXSD(static_cast<double>(mBurstRadius));
    sd["PartImageID"] = VXSD(mPartImageID.asString());
    sd["TargetId"] = VXSD(mTargetUUID.asString());
    return sd;
}

bool VXPartSourceData::fromExportVXSD(const VXSD& sd)
{
    uint32_t flags = 0;
    for (const PartFlagKey& f : PART_FLAG_KEYS)
    {
        if (sd[f.key].asBoolean())
        {
            flags |= f.flag;
        }
    }
    mPartData.mFlags = flags;
    mPartData.mMaxAge = static_cast<float>(sd["ParticleMaxAge"].asReal());
    mPartData.mStartColor.setValue(sd["StartColor"]);
    mPartData.mEndColor.setValue(sd["EndColor"]);
    mPartData.mStartScale.setValue(sd["StartScale"]);
    mPartData.mEndScale.setValue(sd["EndScale"]);
    mMaxAge = static_cast<float>(sd["SourceMaxAge"].asReal());
    mStartAge = static_cast<float>(sd["SourceStartAge"].asReal());
    uint8_t pattern = 0;
    for (const PartFlagKey& f : PATTERN_KEYS)
    {
        if (sd[f.key].asBoolean())
        {
            pattern |= static_cast<uint8_t>(f.flag);
        }
    }
    mPattern = pattern;
    mInnerAngle = static_cast<float>(sd["InnerAngle"].asReal());
    mOuterAngle = static_cast<float>(sd["OuterAngle"].asReal());
    mAngularVelocity.setValue(sd["AngularVelocity"]);
    mBurstRate = static_cast<float>(sd["BurstRate"].asReal());
    mBurstPartCount = static_cast<uint8_t>(sd["BurstPartCount"].asInteger());
    mBurstSpeedMin = static_cast<float>(sd["BurstSpeedMin"].asReal());
    mBurstSpeedMax = static_cast<float>(sd["BurstSpeedMax"].asReal());
    mBurstRadius = static_cast<float>(sd["BurstRadius"].asReal());
    mPartImageID = sd["PartImageID"].asUUID();
    mTargetUUID = sd["TargetId"].asUUID();
    return true;
}

std::ostream& operator<<(std::ostream& s, const VXPartSourceData& data)
{
    s << "Flags: " << std::hex << data.mFlags;
    s << "Pattern: " << static_cast<unsigned>(data.mPattern) << "\n";
    s << "Source Age: [" << data.mStartAge << ", " << data.mMaxAge << "]\n";
    s << "Particle Age: " << data.mPartData.mMaxAge << "\n";
    s << "Angle: [" << data.mInnerAngle << ", " << data.mOuterAngle << "]\n";
    s << "Burst Rate: " << data.mBurstRate << "\n";
    s << "Burst Radius: " << data.mBurstRadius << "\n";
    s << "Burst Speed: [" << data.mBurstSpeedMin << ", " << data.mBurstSpeedMax << "]\n";
    s << "Burst Part Count: " << static_cast<unsigned>(data.mBurstPartCount) << "\n";
    s << "Angular Velocity: " << data.mAngularVelocity << "\n";
    s << "Accel: " << data.mPartAccel;
    return s;
}
