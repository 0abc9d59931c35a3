// Validating setters, ordering and the structured-data and text forms of the volume parameters.
#include "vxvolumeparams.h"

#include <cmath>
#include <ostream>

#include "vxerror.h"
#include "vxsd.h"

namespace
{
constexpr float PARAM_DEFAULT_TOLERANCE = 0.001f;
constexpr float PARAM_CUT_TOLERANCE = 0.01f;
constexpr float PARAM_RADIUS_OFFSET_TOLERANCE = 0.1f;
constexpr float PARAM_SKEW_TOLERANCE = 0.01f;
// Below this an end cut is taken for the minimum cut rather than a correction.
constexpr float PARAM_PROFILE_END_SNAP = 0.0149f;
constexpr float PARAM_CONVEX_PATH_LENGTH = 0.111111f;

// Keeps value within [lo, hi]; acceptable when it lay no further than tolerance outside. A value that is not a
// number would pass every comparison untouched and poison the geometry, so it becomes the minimum.
bool limitParamWithTolerance(float& value, float lo, float hi, float tolerance = PARAM_DEFAULT_TOLERANCE)
{
    if (std::isnan(value))
    {
        value = lo;
        return false;
    }
    if (value < lo)
    {
        bool acceptable = lo - value <= tolerance;
        value = lo;
        return acceptable;
    }
    if (value > hi)
    {
        bool acceptable = value - hi <= tolerance;
        value = hi;
        return acceptable;
    }
    return true;
}

// Five decimals, truncated toward zero (done in floating point so that no value can overflow an integer). The
// float nearest a five-decimal value often lies just below it; one unit in the last place of slack keeps such a
// value where it is, instead of dropping it by a step each time it is stored again (and re-sent changed).
float truncateParamFiveDecimals(float value)
{
    if (!std::isfinite(value))
    {
        return value;
    }
    const float magnitude = std::fabs(value);
    const double slack = static_cast<double>(std::nextafter(magnitude, INFINITY)) - magnitude;
    const double scaled = std::trunc((static_cast<double>(magnitude) + slack) * 100000.0);
    return static_cast<float>(std::copysign(scaled / 100000.0, static_cast<double>(value)));
}

template <class T>
bool firstParamDifferenceLess(const T& a, const T& b, bool& decided)
{
    if (a != b)
    {
        decided = true;
        return a < b;
    }
    return false;
}

VXSD paramRealSD(float value)
{
    return VXSD(static_cast<double>(value));
}

float readParamReal(const VXSD& sd, std::string_view key)
{
    return static_cast<float>(sd[key].asReal());
}

void writeParamPair(std::ostream& s, const VXVector2& v)
{
    s << "{ " << v.mV[0] << ", " << v.mV[1] << " }";
}
} // namespace

// --- VXProfileParams ---------------------------------------------------------------------------------------------

void VXProfileParams::setBegin(float begin)
{
    mBegin = begin >= 1.f ? 0.f : truncateParamFiveDecimals(begin);
}

void VXProfileParams::setEnd(float end)
{
    mEnd = end <= 0.f ? 1.f : truncateParamFiveDecimals(end);
}

void VXProfileParams::setHollow(float hollow)
{
    mHollow = truncateParamFiveDecimals(hollow);
}

bool VXProfileParams::operator==(const VXProfileParams& other) const
{
    return mCurve == other.mCurve && mBegin == other.mBegin && mEnd == other.mEnd && mHollow == other.mHollow;
}

bool VXProfileParams::operator<(const VXProfileParams& other) const
{
    bool decided = false;
    bool less = firstParamDifferenceLess(mCurve, other.mCurve, decided);
    if (!decided)
    {
        less = firstParamDifferenceLess(mBegin, other.mBegin, decided);
    }
    if (!decided)
    {
        less = firstParamDifferenceLess(mEnd, other.mEnd, decided);
    }
    if (!decided)
    {
        less = firstParamDifferenceLess(mHollow, other.mHollow, decided);
    }
    return less;
}

VXSD VXProfileParams::asVXSD() const
{
    VXSD sd;
    sd["curve"] = VXSD(static_cast<int32_t>(mCurve));
    sd["begin"] = paramRealSD(mBegin);
    sd["end"] = paramRealSD(mEnd);
    sd["hollow"] = paramRealSD(mHollow);
    return sd;
}

bool VXProfileParams::fromVXSD(const VXSD& sd)
{
    mCurve = static_cast<uint8_t>(sd["curve"].asInteger());
    setBegin(readParamReal(sd, "begin"));
    setEnd(readParamReal(sd, "end"));
    setHollow(readParamReal(sd, "hollow"));
    return true;
}

// --- VXPathParams ------------------------------------------------------------------------------------------------

VXVector2 VXPathParams::getBeginScale() const
{
    return VXVector2(mScale.mV[0] > 1.f ? 2.f - mScale.mV[0] : 1.f, mScale.mV[1] > 1.f ? 2.f - mScale.mV[1] : 1.f);
}

VXVector2 VXPathParams::getEndScale() const
{
    return VXVector2(mScale.mV[0] < 1.f ? mScale.mV[0] : 1.f, mScale.mV[1] < 1.f ? mScale.mV[1] : 1.f);
}

bool VXPathParams::operator==(const VXPathParams& other) const
{
    return mCurve == other.mCurve && mScale.mV[0] == other.mScale.mV[0] && mScale.mV[1] == other.mScale.mV[1] &&
           mBegin == other.mBegin && mEnd == other.mEnd && mShear.mV[0] == other.mShear.mV[0] &&
           mShear.mV[1] == other.mShear.mV[1] && mTwist == other.mTwist && mTwistBegin == other.mTwistBegin &&
           mRadiusOffset == other.mRadiusOffset && mTaper.mV[0] == other.mTaper.mV[0] &&
           mTaper.mV[1] == other.mTaper.mV[1] && mRevolutions == other.mRevolutions && mSkew == other.mSkew;
}

bool VXPathParams::operator!=(const VXPathParams& other) const
{
    return !(*this == other);
}

bool VXPathParams::operator<(const VXPathParams& other) const
{
    if (mCurve != other.mCurve)
    {
        return mCurve < other.mCurve;
    }
    const float mine[] = {mScale.mV[0], mScale.mV[1],  mBegin,       mEnd,         mShear.mV[0], mShear.mV[1], mTwist,
                          mTwistBegin,  mRadiusOffset, mTaper.mV[0], mTaper.mV[1], mRevolutions, mSkew};
    const float theirs[] = {other.mScale.mV[0],  other.mScale.mV[1], other.mBegin,       other.mEnd,
                            other.mShear.mV[0],  other.mShear.mV[1], other.mTwist,       other.mTwistBegin,
                            other.mRadiusOffset, other.mTaper.mV[0], other.mTaper.mV[1], other.mRevolutions,
                            other.mSkew};
    for (size_t i = 0; i < std::size(mine); ++i)
    {
        if (mine[i] != theirs[i])
        {
            return mine[i] < theirs[i];
        }
    }
    return false;
}

VXSD VXPathParams::asVXSD() const
{
    VXSD sd;
    sd["curve"] = VXSD(static_cast<int32_t>(mCurve));
    sd["begin"] = paramRealSD(mBegin);
    sd["end"] = paramRealSD(mEnd);
    sd["scale_x"] = paramRealSD(mScale.mV[0]);
    sd["scale_y"] = paramRealSD(mScale.mV[1]);
    sd["shear_x"] = paramRealSD(mShear.mV[0]);
    sd["shear_y"] = paramRealSD(mShear.mV[1]);
    sd["twist"] = paramRealSD(mTwist);
    sd["twist_begin"] = paramRealSD(mTwistBegin);
    sd["radius_offset"] = paramRealSD(mRadiusOffset);
    sd["taper_x"] = paramRealSD(mTaper.mV[0]);
    sd["taper_y"] = paramRealSD(mTaper.mV[1]);
    sd["revolutions"] = paramRealSD(mRevolutions);
    sd["skew"] = paramRealSD(mSkew);
    return sd;
}

bool VXPathParams::fromVXSD(const VXSD& sd)
{
    mCurve = static_cast<uint8_t>(sd["curve"].asInteger());
    mBegin = readParamReal(sd, "begin");
    mEnd = readParamReal(sd, "end");
    mScale = VXVector2(readParamReal(sd, "scale_x"), readParamReal(sd, "scale_y"));
    mShear = VXVector2(readParamReal(sd, "shear_x"), readParamReal(sd, "shear_y"));
    mTwist = readParamReal(sd, "twist");
    mTwistBegin = readParamReal(sd, "twist_begin");
    mRadiusOffset = readParamReal(sd, "radius_offset");
    mTaper = VXVector2(readParamReal(sd, "taper_x"), readParamReal(sd, "taper_y"));
    mRevolutions = readParamReal(sd, "revolutions");
    mSkew = readParamReal(sd, "skew");
    return true;
}

std::ostream& operator<<(std::ostream& s, const VXPathParams& params)
{
    s << "{type=" << static_cast<unsigned>(params.mCurve) << ", begin=" << params.mBegin << ", end=" << params.mEnd
      << ", twist=" << params.mTwist << ", scale=";
    writeParamPair(s, params.mScale);
    s << ", shear=";
    writeParamPair(s, params.mShear);
    s << ", twist_begin=" << params.mTwistBegin << ", radius_offset=" << params.mRadiusOffset << ", taper=";
    writeParamPair(s, params.mTaper);
    s << ", revolutions=" << params.mRevolutions << ", skew=" << params.mSkew << "}";
    return s;
}

// --- VXVolumeParams ----------------------------------------------------------------------------------------------

bool VXVolumeParams::setType(uint8_t profile, uint8_t path)
{
    bool acceptable = true;
    uint8_t profileKind = profile & VX_PCODE_PROFILE_MASK;
    uint8_t holeKind = profile >> 4;
    if (profileKind > VX_PCODE_PROFILE_HALF_CIRCLE)
    {
        VX_WARNS() << "VXVolumeParams::setType changing bad profile type (" << static_cast<unsigned>(profileKind)
                   << ") to be VX_PCODE_PROFILE_SQUARE" << VX_ENDL;
        profile = VX_PCODE_PROFILE_SQUARE;
        acceptable = false;
    }
    else if (holeKind > (VX_PCODE_HOLE_TRIANGLE >> 4))
    {
        VX_WARNS() << "VXVolumeParams::setType changing bad hole type (" << static_cast<unsigned>(holeKind)
                   << ") to be VX_PCODE_HOLE_SAME" << VX_ENDL;
        profile = profileKind;
        acceptable = false;
    }

    uint8_t pathKind = path >> 4;
    if (pathKind < VX_PCODE_PATH_MIN || pathKind > VX_PCODE_PATH_MAX)
    {
        VX_WARNS() << "VXVolumeParams::setType changing bad path (" << static_cast<unsigned>(path)
                   << ") to be VX_PCODE_PATH_LINE" << VX_ENDL;
        path = VX_PCODE_PATH_LINE;
        acceptable = false;
    }

    mProfileParams.setCurveType(profile);
    mPathParams.setCurveType(path);
    return acceptable;
}

bool VXVolumeParams::setProfileCut(float begin, float end)
{
    bool acceptable = limitParamWithTolerance(begin, 0.f, 1.f - VX_MIN_CUT_DELTA);
    if (end >= PARAM_PROFILE_END_SNAP && end < VX_MIN_CUT_DELTA)
    {
        end = VX_MIN_CUT_DELTA;
    }
    acceptable &= limitParamWithTolerance(end, VX_MIN_CUT_DELTA, 1.f);
    acceptable &= limitParamWithTolerance(begin, 0.f, end - VX_MIN_CUT_DELTA, PARAM_CUT_TOLERANCE);
    mProfileParams.setBegin(begin);
    mProfileParams.setEnd(end);
    return acceptable;
}

bool VXVolumeParams::setPathCut(float begin, float end)
{
    bool acceptable = limitParamWithTolerance(begin, 0.f, 1.f - VX_MIN_CUT_DELTA);
    acceptable &= limitParamWithTolerance(end, VX_MIN_CUT_DELTA, 1.f);
    acceptable &= limitParamWithTolerance(begin, 0.f, end - VX_MIN_CUT_DELTA, PARAM_CUT_TOLERANCE);
    mPathParams.setBegin(begin);
    mPathParams.setEnd(end);
    return acceptable;
}

bool VXVolumeParams::setHollow(float hollow)
{
    uint8_t curve = mProfileParams.getCurveType();
    uint8_t profileKind = curve & VX_PCODE_PROFILE_MASK;
    uint8_t holeKind = curve & VX_PCODE_HOLE_MASK;
    float maxHollow = VX_MAX_HOLLOW;
    if (holeKind == VX_PCODE_HOLE_SQUARE &&
        (profileKind == VX_PCODE_PROFILE_CIRCLE || profileKind == VX_PCODE_PROFILE_TRIANGLE_B ||
         profileKind == VX_PCODE_PROFILE_HALF_CIRCLE))
    {
        maxHollow = VX_MAX_HOLLOW_SQUARE;
    }
    bool acceptable = limitParamWithTolerance(hollow, VX_MIN_HOLLOW, maxHollow);
    mProfileParams.setHollow(hollow);
    return acceptable;
}

bool VXVolumeParams::setPathScale(float x, float y)
{
    bool acceptable;
    if (mPathParams.getCurveType() == VX_PCODE_PATH_CIRCLE &&
        (mProfileParams.getCurveType() & VX_PCODE_PROFILE_MASK) != VX_PCODE_PROFILE_HALF_CIRCLE)
    {
        acceptable = limitParamWithTolerance(x, VX_MIN_HOLE_SCALE, VX_MAX_HOLE_SCALE_X);
        acceptable &= limitParamWithTolerance(y, VX_MIN_HOLE_SCALE, VX_MAX_HOLE_SCALE_Y);
    }
    else
    {
        acceptable = limitParamWithTolerance(x, VX_MIN_SCALE, VX_MAX_SCALE);
        acceptable &= limitParamWithTolerance(y, VX_MIN_SCALE, VX_MAX_SCALE);
    }
    mPathParams.setScale(x, y);
    return acceptable;
}

bool VXVolumeParams::setShear(float x, float y)
{
    bool acceptable = limitParamWithTolerance(x, VX_MIN_SHEAR, VX_MAX_SHEAR);
    acceptable &= limitParamWithTolerance(y, VX_MIN_SHEAR, VX_MAX_SHEAR);
    mPathParams.setShear(x, y);
    return acceptable;
}

bool VXVolumeParams::setTaperX(float taper)
{
    bool acceptable = limitParamWithTolerance(taper, VX_MIN_TAPER, VX_MAX_TAPER);
    mPathParams.setTaperX(taper);
    return acceptable;
}

bool VXVolumeParams::setTaperY(float taper)
{
    bool acceptable = limitParamWithTolerance(taper, VX_MIN_TAPER, VX_MAX_TAPER);
    mPathParams.setTaperY(taper);
    return acceptable;
}

bool VXVolumeParams::setTwistBegin(float twist)
{
    bool acceptable = limitParamWithTolerance(twist, VX_MIN_TWIST, VX_MAX_TWIST);
    mPathParams.setTwistBegin(twist);
    return acceptable;
}

bool VXVolumeParams::setTwist(float twist)
{
    bool acceptable = limitParamWithTolerance(twist, VX_MIN_TWIST, VX_MAX_TWIST);
    mPathParams.setTwistEnd(twist);
    return acceptable;
}

bool VXVolumeParams::setRevolutions(float revolutions)
{
    bool acceptable = limitParamWithTolerance(revolutions, VX_MIN_REVOLUTIONS, VX_MAX_REVOLUTIONS);
    mPathParams.setRevolutions(revolutions);
    return acceptable;
}

bool VXVolumeParams::setRadiusOffset(float offset)
{
    if ((mProfileParams.getCurveType() & VX_PCODE_PROFILE_MASK) == VX_PCODE_PROFILE_HALF_CIRCLE ||
        mPathParams.getCurveType() != VX_PCODE_PATH_CIRCLE)
    {
        mPathParams.setRadiusOffset(0.f);
        return true;
    }
    if (std::isnan(offset))
    {
        mPathParams.setRadiusOffset(0.f);
        return false;
    }

    // An opposing taper gives no extra room.
    float taperY = mPathParams.getTaperY();
    float taper = std::fabs(taperY);
    if ((offset > 0.f && taperY < 0.f) || (offset < 0.f && taperY > 0.f))
    {
        taper = 0.f;
    }

    float hole = std::fabs(mPathParams.getScaleY());
    float maxOffset = 1.f - hole * (1.f - taper) / (1.f - hole);
    // Only reachable when the scale or taper were stored without their own limits (a hole of 1 divides by zero):
    // then no offset fits.
    if (!std::isfinite(maxOffset) || maxOffset < 0.f)
    {
        maxOffset = 0.f;
    }

    bool acceptable = true;
    float magnitude = std::fabs(offset);
    if (magnitude > maxOffset)
    {
        acceptable = magnitude - maxOffset <= PARAM_RADIUS_OFFSET_TOLERANCE;
        offset = std::copysign(maxOffset, offset);
    }
    mPathParams.setRadiusOffset(offset);
    return acceptable;
}

bool VXVolumeParams::setSkew(float skew)
{
    // The outer clamp alone never makes the request unacceptable.
    limitParamWithTolerance(skew, -VX_MAX_SKEW, VX_MAX_SKEW);

    float revolutions = mPathParams.getRevolutions();
    float minSkew = 0.f;
    if (std::fabs(revolutions - 1.f) >= 0.001f)
    {
        minSkew = 1.f - 1.f / (revolutions * mPathParams.getScaleX() + 1.f);
        // Only reachable with revolutions or scale stored without their limits.
        if (!std::isfinite(minSkew) || minSkew < 0.f)
        {
            minSkew = 0.f;
        }
        else if (minSkew > VX_MAX_SKEW)
        {
            minSkew = VX_MAX_SKEW;
        }
    }

    bool acceptable = true;
    float magnitude = std::fabs(skew);
    if (magnitude < minSkew)
    {
        acceptable = minSkew - magnitude <= PARAM_SKEW_TOLERANCE;
        skew = skew < 0.f ? -minSkew : minSkew;
    }
    mPathParams.setSkew(skew);
    return acceptable;
}

bool VXVolumeParams::setSculpt(const VXUUID& sculptID, uint8_t sculptType)
{
    mSculptID = sculptID;
    mSculptType = sculptType;
    return true;
}

bool VXVolumeParams::isConvex() const
{
    if (mSculptID.notNull())
    {
        return false;
    }

    uint8_t pathCurve = mPathParams.getCurveType();
    float pathLength = mPathParams.getEnd() - mPathParams.getBegin();
    float hollow = mProfileParams.getHollow();
    if (pathLength > PARAM_CONVEX_PATH_LENGTH &&
        (mPathParams.getTwistEnd() != mPathParams.getTwistBegin() || (hollow > 0.f && pathCurve != VX_PCODE_PATH_LINE)))
    {
        return false;
    }

    uint8_t profileCurve = mProfileParams.getCurveType();
    uint8_t profileKind = profileCurve & VX_PCODE_PROFILE_MASK;
    float profileLength = mProfileParams.getEnd() - mProfileParams.getBegin();
    bool sameHole = hollow == 0.f || (profileCurve & VX_PCODE_HOLE_MASK) == VX_PCODE_HOLE_SAME;
    float minWedge = profileKind == VX_PCODE_PROFILE_HALF_CIRCLE ? 0.25f : 0.125f;
    bool convexProfile =
        ((profileLength == 1.f || profileLength <= 0.5f) && hollow == 0.f) || (profileLength <= minWedge && sameHole);
    if (!convexProfile)
    {
        return false;
    }

    if (pathCurve == VX_PCODE_PATH_LINE)
    {
        return true;
    }
    if (pathLength > 0.5f && pathLength < 1.f)
    {
        return false;
    }
    if (profileKind == VX_PCODE_PROFILE_HALF_CIRCLE)
    {
        return true;
    }
    return pathLength <= PARAM_CONVEX_PATH_LENGTH;
}

bool VXVolumeParams::operator==(const VXVolumeParams& other) const
{
    return mProfileParams == other.mProfileParams && mPathParams == other.mPathParams && mSculptID == other.mSculptID &&
           mSculptType == other.mSculptType;
}

bool VXVolumeParams::operator<(const VXVolumeParams& other) const
{
    if (mPathParams != other.mPathParams)
    {
        return mPathParams < other.mPathParams;
    }
    if (mProfileParams != other.mProfileParams)
    {
        return mProfileParams < other.mProfileParams;
    }
    if (mSculptID != other.mSculptID)
    {
        return mSculptID < other.mSculptID;
    }
    return mSculptType < other.mSculptType;
}

VXSD VXVolumeParams::asVXSD() const
{
    VXSD sd;
    sd["path"] = mPathParams.asVXSD();
    sd["profile"] = mProfileParams.asVXSD();
    VXSD sculpt;
    sculpt["id"] = VXSD(mSculptID);
    sculpt["type"] = VXSD(static_cast<int32_t>(mSculptType));
    sd["sculpt"] = std::move(sculpt);
    return sd;
}

bool VXVolumeParams::fromVXSD(const VXSD& sd)
{
    mProfileParams.fromVXSD(sd["profile"]);
    mPathParams.fromVXSD(sd["path"]);
    const VXSD& sculpt = sd["sculpt"];
    setSculpt(sculpt["id"].asUUID(), static_cast<uint8_t>(sculpt["type"].asInteger()));
    return true;
}

std::ostream& operator<<(std::ostream& s, const VXVolumeParams& params)
{
    const VXProfileParams& profile = params.mProfileParams;
    s << "{profileparams = {type=" << static_cast<unsigned>(profile.mCurve) << ", begin=" << profile.mBegin
      << ", end=" << profile.mEnd << ", hollow=" << profile.mHollow << "}, pathparams = " << params.mPathParams << "}";
    return s;
}
