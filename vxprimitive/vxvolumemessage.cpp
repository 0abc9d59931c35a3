// Quantisation of the volume parameters for messages and data-packer streams, and the constraint step.
#include "vxvolumemessage.h"

#include <cmath>
#include <limits>

#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxmessagesystem.h"
#include "vxstring.h"
#include "vxvolumeparams.h"

namespace
{
constexpr float VOLUME_CUT_QUANTA = 0.00002f;
constexpr float VOLUME_SCALE_QUANTA = 0.01f;
// Shear, twist, radius offset and skew: signed volumeHundredths.
constexpr float VOLUME_SHEAR_QUANTA = 0.01f;
constexpr float VOLUME_TAPER_QUANTA = 0.01f;
constexpr float VOLUME_REV_QUANTA = 0.015f;
constexpr float VOLUME_HOLLOW_QUANTA = 0.00002f;
constexpr int32_t VOLUME_CUT_STEPS = 50000; // 1 / VOLUME_CUT_QUANTA
constexpr int32_t VOLUME_SCALE_STEPS = 200; // 2 / VOLUME_SCALE_QUANTA

// floor(x + 0.5) in float arithmetic, as an integer. Values that no integer holds (only reachable with parameters
// that skipped validation) saturate instead of overflowing.
int32_t volumeRound(float x)
{
    float r = std::floor(x + 0.5f);
    if (std::isnan(r))
    {
        return 0;
    }
    if (r >= 2147483520.f)
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (r <= -2147483648.f)
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(r);
}

uint16_t volumeCutBegin(float begin)
{
    return static_cast<uint16_t>(volumeRound(begin / VOLUME_CUT_QUANTA));
}

uint16_t volumeCutEnd(float end)
{
    return static_cast<uint16_t>(VOLUME_CUT_STEPS - volumeRound(end / VOLUME_CUT_QUANTA));
}

uint8_t volumeScaleByte(float scale)
{
    return static_cast<uint8_t>(VOLUME_SCALE_STEPS - volumeRound(scale / VOLUME_SCALE_QUANTA));
}

int8_t volumeHundredths(float value)
{
    return static_cast<int8_t>(volumeRound(value / VOLUME_SHEAR_QUANTA));
}

uint8_t volumeRevolutionsByte(float revolutions)
{
    return static_cast<uint8_t>(volumeRound((revolutions - 1.f) / VOLUME_REV_QUANTA));
}

// The path fields as quantised integers, the one set of values both encodings share.
struct VolumePathWire
{
    uint8_t curve = VX_PCODE_PATH_LINE;
    uint16_t begin = 0;
    uint16_t end = 0;
    uint8_t scaleX = 0;
    uint8_t scaleY = 0;
    int8_t shearX = 0;
    int8_t shearY = 0;
    int8_t twist = 0;
    int8_t twistBegin = 0;
    int8_t radiusOffset = 0;
    int8_t taperX = 0;
    int8_t taperY = 0;
    uint8_t revolutions = 0;
    int8_t skew = 0;

    static VolumePathWire encode(const VXPathParams& p)
    {
        VolumePathWire w;
        w.curve = p.getCurveType();
        w.begin = volumeCutBegin(p.getBegin());
        w.end = volumeCutEnd(p.getEnd());
        w.scaleX = volumeScaleByte(p.getScaleX());
        w.scaleY = volumeScaleByte(p.getScaleY());
        w.shearX = volumeHundredths(p.getShearX());
        w.shearY = volumeHundredths(p.getShearY());
        w.twist = volumeHundredths(p.getTwistEnd());
        w.twistBegin = volumeHundredths(p.getTwistBegin());
        w.radiusOffset = volumeHundredths(p.getRadiusOffset());
        w.taperX = static_cast<int8_t>(volumeRound(p.getTaperX() / VOLUME_TAPER_QUANTA));
        w.taperY = static_cast<int8_t>(volumeRound(p.getTaperY() / VOLUME_TAPER_QUANTA));
        w.revolutions = volumeRevolutionsByte(p.getRevolutions());
        w.skew = volumeHundredths(p.getSkew());
        return w;
    }

    void decode(VXPathParams& p) const
    {
        p.setCurveType(curve);
        p.setBegin(begin * VOLUME_CUT_QUANTA);
        p.setEnd(static_cast<float>(VOLUME_CUT_STEPS - static_cast<int32_t>(end)) * VOLUME_CUT_QUANTA);
        p.setScaleX(static_cast<float>(VOLUME_SCALE_STEPS - static_cast<int32_t>(scaleX)) * VOLUME_SCALE_QUANTA);
        p.setScaleY(static_cast<float>(VOLUME_SCALE_STEPS - static_cast<int32_t>(scaleY)) * VOLUME_SCALE_QUANTA);
        p.setShearX(shearX * VOLUME_SHEAR_QUANTA);
        p.setShearY(shearY * VOLUME_SHEAR_QUANTA);
        p.setTwistEnd(twist * VOLUME_SHEAR_QUANTA);
        p.setTwistBegin(twistBegin * VOLUME_SHEAR_QUANTA);
        p.setRadiusOffset(radiusOffset * VOLUME_SHEAR_QUANTA);
        p.setTaperX(taperX * VOLUME_TAPER_QUANTA);
        p.setTaperY(taperY * VOLUME_TAPER_QUANTA);
        p.setRevolutions(revolutions * VOLUME_REV_QUANTA + 1.f);
        p.setSkew(skew * VOLUME_SHEAR_QUANTA);
    }
};

struct VolumeProfileWire
{
    uint8_t curve = 0;
    uint16_t begin = 0;
    uint16_t end = 0;
    uint16_t hollow = 0;

    static VolumeProfileWire encode(const VXProfileParams& p)
    {
        VolumeProfileWire w;
        w.curve = p.getCurveType();
        w.begin = volumeCutBegin(p.getBegin());
        w.end = volumeCutEnd(p.getEnd());
        w.hollow = static_cast<uint16_t>(volumeRound(p.getHollow() / VOLUME_HOLLOW_QUANTA));
        return w;
    }

    // Out-of-range cuts and hollows are clamped with a warning: in one line from a message, in two from a packer.
    bool decode(VXProfileParams& p, bool twoLineWarnings) const
    {
        bool ok = true;
        p.setCurveType(curve);

        // In double, so that each value is the float nearest its step and survives the five-decimal cut.
        float b = static_cast<float>(begin / double(VOLUME_CUT_STEPS));
        if (b > 1.f)
        {
            warn("Profile begin out of range: ", b, "Clamping to 0.0", twoLineWarnings);
            b = 0.f;
            ok = false;
        }
        p.setBegin(b);

        double c = end / double(VOLUME_CUT_STEPS);
        if (c > 1.0)
        {
            warn("Profile end out of range: ", static_cast<float>(1.0 - c), "Clamping to 1.0", twoLineWarnings);
            c = 1.0;
            ok = false;
        }
        p.setEnd(static_cast<float>(1.0 - c));

        float h = static_cast<float>(hollow / double(VOLUME_CUT_STEPS));
        if (h > 1.f)
        {
            warn("Profile hollow out of range: ", h, "Clamping to 0.0", twoLineWarnings);
            h = 0.f;
            ok = false;
        }
        p.setHollow(h);
        return ok;
    }

    static void warn(const char* what, float value, const char* action, bool twoLines)
    {
        if (twoLines)
        {
            VX_WARNS() << what << value << VX_ENDL;
            VX_WARNS() << action << VX_ENDL;
        }
        else
        {
            VX_WARNS() << what << value << ". " << action << "." << VX_ENDL;
        }
    }
};

VolumePathWire emptyVolumePath()
{
    VolumePathWire w;
    w.curve = VX_PCODE_PATH_LINE;
    return w;
}
} // namespace

// --- Messages ----------------------------------------------------------------------------------------------------

bool VXVolumeMessage::packPathParams(const VXPathParams* params, VXMessageSystem* mesgsys)
{
    VolumePathWire w = params ? VolumePathWire::encode(*params) : emptyVolumePath();
    mesgsys->addU8Fast(_PREHASH_PathCurve, w.curve);
    mesgsys->addU16Fast(_PREHASH_PathBegin, w.begin);
    mesgsys->addU16Fast(_PREHASH_PathEnd, w.end);
    mesgsys->addU8Fast(_PREHASH_PathScaleX, w.scaleX);
    mesgsys->addU8Fast(_PREHASH_PathScaleY, w.scaleY);
    // The shears travel as unsigned bytes of the same bits.
    mesgsys->addU8Fast(_PREHASH_PathShearX, static_cast<uint8_t>(w.shearX));
    mesgsys->addU8Fast(_PREHASH_PathShearY, static_cast<uint8_t>(w.shearY));
    mesgsys->addS8Fast(_PREHASH_PathTwist, w.twist);
    mesgsys->addS8Fast(_PREHASH_PathTwistBegin, w.twistBegin);
    mesgsys->addS8Fast(_PREHASH_PathRadiusOffset, w.radiusOffset);
    mesgsys->addS8Fast(_PREHASH_PathTaperX, w.taperX);
    mesgsys->addS8Fast(_PREHASH_PathTaperY, w.taperY);
    mesgsys->addU8Fast(_PREHASH_PathRevolutions, w.revolutions);
    mesgsys->addS8Fast(_PREHASH_PathSkew, w.skew);
    return true;
}

bool VXVolumeMessage::packProfileParams(const VXProfileParams* params, VXMessageSystem* mesgsys)
{
    VolumeProfileWire w = params ? VolumeProfileWire::encode(*params) : VolumeProfileWire();
    mesgsys->addU8Fast(_PREHASH_ProfileCurve, w.curve);
    mesgsys->addU16Fast(_PREHASH_ProfileBegin, w.begin);
    mesgsys->addU16Fast(_PREHASH_ProfileEnd, w.end);
    mesgsys->addU16Fast(_PREHASH_ProfileHollow, w.hollow);
    return true;
}

bool VXVolumeMessage::packVolumeParams(const VXVolumeParams* params, VXMessageSystem* mesgsys)
{
    packPathParams(params ? &params->getPathParams() : nullptr, mesgsys);
    packProfileParams(params ? &params->getProfileParams() : nullptr, mesgsys);
    return true;
}

bool VXVolumeMessage::unpackPathParams(VXPathParams* params, VXMessageSystem* mesgsys, const char* blockName,
                                       int32_t blockNum)
{
    VolumePathWire w;
    mesgsys->getU8Fast(blockName, _PREHASH_PathCurve, w.curve, blockNum);
    mesgsys->getU16Fast(blockName, _PREHASH_PathBegin, w.begin, blockNum);
    mesgsys->getU16Fast(blockName, _PREHASH_PathEnd, w.end, blockNum);
    mesgsys->getU8Fast(blockName, _PREHASH_PathScaleX, w.scaleX, blockNum);
    mesgsys->getU8Fast(blockName, _PREHASH_PathScaleY, w.scaleY, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathShearX, w.shearX, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathShearY, w.shearY, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathTwist, w.twist, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathTwistBegin, w.twistBegin, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathRadiusOffset, w.radiusOffset, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathTaperX, w.taperX, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathTaperY, w.taperY, blockNum);
    mesgsys->getU8Fast(blockName, _PREHASH_PathRevolutions, w.revolutions, blockNum);
    mesgsys->getS8Fast(blockName, _PREHASH_PathSkew, w.skew, blockNum);
    w.decode(*params);
    return true;
}

bool VXVolumeMessage::unpackProfileParams(VXProfileParams* params, VXMessageSystem* mesgsys, const char* blockName,
                                          int32_t blockNum)
{
    VolumeProfileWire w;
    mesgsys->getU8Fast(blockName, _PREHASH_ProfileCurve, w.curve, blockNum);
    mesgsys->getU16Fast(blockName, _PREHASH_ProfileBegin, w.begin, blockNum);
    mesgsys->getU16Fast(blockName, _PREHASH_ProfileEnd, w.end, blockNum);
    mesgsys->getU16Fast(blockName, _PREHASH_ProfileHollow, w.hollow, blockNum);
    return w.decode(*params, false);
}

bool VXVolumeMessage::unpackVolumeParams(VXVolumeParams* params, VXMessageSystem* mesgsys, const char* blockName,
                                         int32_t blockNum)
{
    bool ok = unpackPathParams(&params->getPathParams(), mesgsys, blockName, blockNum);
    ok &= unpackProfileParams(&params->getProfileParams(), mesgsys, blockName, blockNum);
    ok &= constrainVolumeParams(*params);
    return ok;
}

// --- Data packers ------------------------------------------------------------------------------------------------

bool VXVolumeMessage::packPathParams(const VXPathParams* params, VXDataPacker& dp)
{
    VolumePathWire w = params ? VolumePathWire::encode(*params) : emptyVolumePath();
    bool ok = dp.packU8(w.curve, "Curve");
    ok = ok && dp.packU16(w.begin, "Begin");
    ok = ok && dp.packU16(w.end, "End");
    ok = ok && dp.packU8(w.scaleX, "ScaleX");
    ok = ok && dp.packU8(w.scaleY, "ScaleY");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.shearX), "ShearX");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.shearY), "ShearY");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.twist), "Twist");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.twistBegin), "TwistBegin");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.radiusOffset), "RadiusOffset");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.taperX), "TaperX");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.taperY), "TaperY");
    ok = ok && dp.packU8(w.revolutions, "Revolutions");
    ok = ok && dp.packU8(static_cast<uint8_t>(w.skew), "Skew");
    return ok;
}

bool VXVolumeMessage::packProfileParams(const VXProfileParams* params, VXDataPacker& dp)
{
    VolumeProfileWire w = params ? VolumeProfileWire::encode(*params) : VolumeProfileWire();
    bool ok = dp.packU8(w.curve, "Curve");
    ok = ok && dp.packU16(w.begin, "Begin");
    ok = ok && dp.packU16(w.end, "End");
    ok = ok && dp.packU16(w.hollow, "Hollow");
    return ok;
}

bool VXVolumeMessage::packVolumeParams(const VXVolumeParams* params, VXDataPacker& dp)
{
    bool ok = packPathParams(params ? &params->getPathParams() : nullptr, dp);
    return ok && packProfileParams(params ? &params->getProfileParams() : nullptr, dp);
}

namespace
{
bool unpackVolumeSigned(VXDataPacker& dp, int8_t& value, const char* name)
{
    uint8_t byte;
    if (!dp.unpackU8(byte, name))
    {
        return false;
    }
    value = static_cast<int8_t>(byte);
    return true;
}

bool readVolumePath(VXDataPacker& dp, VolumePathWire& w)
{
    return dp.unpackU8(w.curve, "Curve") && dp.unpackU16(w.begin, "Begin") && dp.unpackU16(w.end, "End") &&
           dp.unpackU8(w.scaleX, "ScaleX") && dp.unpackU8(w.scaleY, "ScaleY") &&
           unpackVolumeSigned(dp, w.shearX, "ShearX") && unpackVolumeSigned(dp, w.shearY, "ShearY") &&
           unpackVolumeSigned(dp, w.twist, "Twist") && unpackVolumeSigned(dp, w.twistBegin, "TwistBegin") &&
           unpackVolumeSigned(dp, w.radiusOffset, "RadiusOffset") && unpackVolumeSigned(dp, w.taperX, "TaperX") &&
           unpackVolumeSigned(dp, w.taperY, "TaperY") && dp.unpackU8(w.revolutions, "Revolutions") &&
           unpackVolumeSigned(dp, w.skew, "Skew");
}

bool readVolumeProfile(VXDataPacker& dp, VolumeProfileWire& w)
{
    return dp.unpackU8(w.curve, "Curve") && dp.unpackU16(w.begin, "Begin") && dp.unpackU16(w.end, "End") &&
           dp.unpackU16(w.hollow, "Hollow");
}
} // namespace

bool VXVolumeMessage::unpackPathParams(VXPathParams* params, VXDataPacker& dp)
{
    VolumePathWire w;
    if (!readVolumePath(dp, w))
    {
        return false;
    }
    w.decode(*params);
    return true;
}

bool VXVolumeMessage::unpackProfileParams(VXProfileParams* params, VXDataPacker& dp)
{
    VolumeProfileWire w;
    if (!readVolumeProfile(dp, w))
    {
        return false;
    }
    return w.decode(*params, true);
}

bool VXVolumeMessage::unpackVolumeParams(VXVolumeParams* params, VXDataPacker& dp)
{
    // Both halves are read before anything is stored, so a stream cut short changes nothing.
    VolumePathWire path;
    VolumeProfileWire profile;
    if (!readVolumePath(dp, path) || !readVolumeProfile(dp, profile))
    {
        VX_WARNS() << "Volume parameters cut short in packed data" << VX_ENDL;
        return false;
    }
    path.decode(params->getPathParams());
    bool ok = profile.decode(params->getProfileParams(), true);
    ok &= constrainVolumeParams(*params);
    return ok;
}

// --- Constraint --------------------------------------------------------------------------------------------------

bool VXVolumeMessage::constrainVolumeParams(VXVolumeParams& params)
{
    const VXProfileParams& profile = params.getProfileParams();
    const VXPathParams& path = params.getPathParams();
    uint32_t bad = 0;
    // Each setter refuses or clamps a value out of its range; the flag records which did.
    auto note = [&bad](bool accepted, uint32_t flag)
    {
        if (!accepted)
        {
            bad |= flag;
        }
    };
    note(params.setType(profile.getCurveType(), path.getCurveType()), VOLUME_CONSTRAINT_TYPE);
    note(params.setProfileCut(profile.getBegin(), profile.getEnd()), VOLUME_CONSTRAINT_PROFILE_CUT);
    note(params.setPathCut(path.getBegin(), path.getEnd()), VOLUME_CONSTRAINT_PATH_CUT);
    note(params.setHollow(profile.getHollow()), VOLUME_CONSTRAINT_HOLLOW);
    note(params.setTwistBegin(path.getTwistBegin()), VOLUME_CONSTRAINT_TWIST_BEGIN);
    note(params.setTwist(path.getTwistEnd()), VOLUME_CONSTRAINT_TWIST);
    note(params.setPathScale(path.getScaleX(), path.getScaleY()), VOLUME_CONSTRAINT_PATH_SCALE);
    note(params.setShear(path.getShearX(), path.getShearY()), VOLUME_CONSTRAINT_SHEAR);
    bool taperX = params.setTaperX(path.getTaperX());
    bool taperY = params.setTaperY(path.getTaperY());
    note(taperX && taperY, VOLUME_CONSTRAINT_TAPER);
    note(params.setRevolutions(path.getRevolutions()), VOLUME_CONSTRAINT_REVOLUTIONS);
    note(params.setRadiusOffset(path.getRadiusOffset()), VOLUME_CONSTRAINT_RADIUS_OFFSET);
    note(params.setSkew(path.getSkew()), VOLUME_CONSTRAINT_SKEW);
    if (bad)
    {
        VX_WARNS() << "VXVolumeMessage::constrainVolumeParams() - "
                   << "forced to constrain incoming volume params: " << vx_format("0x%04x", bad) << VX_ENDL;
    }
    return bad == 0;
}
