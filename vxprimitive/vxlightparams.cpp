// VXLightParams: packing, clamping and structured-data form of the light block.
#include "vxlightparams.h"

#include "v4coloru.h"
#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxsd.h"

#include <algorithm>
#include <cmath>

void VXLightParams::setColor(const VXColor4& color)
{
    for (int i = 0; i < 4; ++i)
    {
        mColor.mV[i] = clampField(color.mV[i], 0.f, 1.f);
    }
}

void VXLightParams::setRadius(float radius)
{
    mRadius = clampField(radius, 0.f, MAX_RADIUS);
}

void VXLightParams::setFalloff(float falloff)
{
    mFalloff = clampField(falloff, 0.f, MAX_FALLOFF);
}

void VXLightParams::setCutoff(float cutoff)
{
    mCutoff = clampField(cutoff, 0.f, MAX_CUTOFF);
}

bool VXLightParams::pack(VXDataPacker& dp) const
{
    bool ok = dp.packColor4U(mColor.toColor4U(), "color");
    ok = ok && dp.packF32(mRadius, "radius");
    ok = ok && dp.packF32(mCutoff, "cutoff");
    ok = ok && dp.packF32(mFalloff, "falloff");
    return ok;
}

bool VXLightParams::unpack(VXDataPacker& dp)
{
    VXColor4U color;
    float radius = 0.f, cutoff = 0.f, falloff = 0.f;
    if (!dp.unpackColor4U(color, "color") || !dp.unpackF32(radius, "radius") || !dp.unpackF32(cutoff, "cutoff") ||
        !dp.unpackF32(falloff, "falloff"))
    {
        VX_WARNS_ONCE("Primitive") << "Light parameter block too short; ignored" << VX_ENDL;
        return false;
    }
    setColor(VXColor4(color));
    setRadius(radius);
    setCutoff(cutoff);
    setFalloff(falloff);
    return true;
}

bool VXLightParams::operator==(const VXNetworkData& data) const
{
    if (data.mType != PARAMS_LIGHT)
    {
        return false;
    }
    const auto& o = static_cast<const VXLightParams&>(data);
    return mColor.mV[0] == o.mColor.mV[0] && mColor.mV[1] == o.mColor.mV[1] && mColor.mV[2] == o.mColor.mV[2] &&
           mColor.mV[3] == o.mColor.mV[3] && mRadius == o.mRadius && mCutoff == o.mCutoff && mFalloff == o.mFalloff;
}

void VXLightParams::copy(const VXNetworkData& data)
{
    vx_assert(data.mType == PARAMS_LIGHT);
    const auto& o = static_cast<const VXLightParams&>(data);
    mColor = o.mColor;
    mRadius = o.mRadius;
    mCutoff = o.mCutoff;
    mFalloff = o.mFalloff;
}

VXSD VXLightParams::asVXSD() const
{
    VXSD sd;
    sd["color"] = mColor.getValue();
    sd["radius"] = VXSD(double(mRadius));
    sd["falloff"] = VXSD(double(mFalloff));
    sd["cutoff"] = VXSD(double(mCutoff));
    return sd;
}

bool VXLightParams::fromVXSD(const VXSD& sd)
{
    if (!sd.has("color"))
    {
        return false;
    }
    setColor(VXColor4(sd["color"]));
    if (!sd.has("radius"))
    {
        return false;
    }
    setRadius(static_cast<float>(sd["radius"].asReal()));
    if (!sd.has("falloff"))
    {
        return false;
    }
    setFalloff(static_cast<float>(sd["falloff"].asReal()));
    if (!sd.has("cutoff"))
    {
        return false;
    }
    setCutoff(static_cast<float>(sd["cutoff"].asReal()));
    return true;
}
