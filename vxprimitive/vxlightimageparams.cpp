// VXLightImageParams: packing and structured-data form of the projected-light block.
#include "vxlightimageparams.h"

#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxsd.h"

bool VXLightImageParams::pack(VXDataPacker& dp) const
{
    return dp.packUUID(mLightTexture, "texture") && dp.packVector3(mParams, "params");
}

void VXLightImageParams::keepParamsFinite()
{
    const VXVector3 defaults = VXLightImageParams().mParams;
    for (int i = 0; i < 3; ++i)
    {
        mParams.mV[i] = finiteField(mParams.mV[i], defaults.mV[i]);
    }
}

bool VXLightImageParams::unpack(VXDataPacker& dp)
{
    VXUUID texture;
    VXVector3 params;
    if (!dp.unpackUUID(texture, "texture") || !dp.unpackVector3(params, "params"))
    {
        VX_WARNS_ONCE("Primitive") << "Light image parameter block too short; ignored" << VX_ENDL;
        return false;
    }
    mLightTexture = texture;
    mParams = params;
    keepParamsFinite();
    return true;
}

bool VXLightImageParams::operator==(const VXNetworkData& data) const
{
    if (data.mType != PARAMS_LIGHT_IMAGE)
    {
        return false;
    }
    const auto& o = static_cast<const VXLightImageParams&>(data);
    return mLightTexture == o.mLightTexture && mParams.x == o.mParams.x && mParams.y == o.mParams.y &&
           mParams.z == o.mParams.z;
}

void VXLightImageParams::copy(const VXNetworkData& data)
{
    vx_assert(data.mType == PARAMS_LIGHT_IMAGE);
    const auto& o = static_cast<const VXLightImageParams&>(data);
    mLightTexture = o.mLightTexture;
    mParams = o.mParams;
}

VXSD VXLightImageParams::asVXSD() const
{
    VXSD sd;
    sd["texture"] = VXSD(mLightTexture);
    sd["params"] = mParams.getValue();
    return sd;
}

bool VXLightImageParams::fromVXSD(const VXSD& sd)
{
    if (!sd.has("texture"))
    {
        return false;
    }
    mLightTexture = sd["texture"].asUUID();
    if (sd.has("params"))
    {
        mParams.setValue(sd["params"]);
        keepParamsFinite();
    }
    else
    {
        mParams.set(0.f, 0.f, 0.f);
    }
    return true;
}
