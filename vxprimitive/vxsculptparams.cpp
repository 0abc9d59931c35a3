// VXSculptParams: packing, sculpt-type validation and structured-data form of the sculpt block.
#include "vxsculptparams.h"

#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxsd.h"

bool VXSculptParams::isValidSculptType(uint8_t type)
{
    constexpr uint8_t KIND_MASK = 0x07;
    constexpr uint8_t FLAG_MASK = 0xC0;
    return (type & ~(KIND_MASK | FLAG_MASK)) == 0 && (type & KIND_MASK) <= 6;
}

void VXSculptParams::setSculptTexture(const VXUUID& textureId, uint8_t type)
{
    if (isValidSculptType(type))
    {
        mSculptTexture = textureId;
        mSculptType = type;
    }
    else
    {
        mSculptTexture = DEFAULT_SCULPT_TEXTURE_ID;
        mSculptType = DEFAULT_SCULPT_TYPE;
    }
}

bool VXSculptParams::pack(VXDataPacker& dp) const
{
    return dp.packUUID(mSculptTexture, "texture") && dp.packU8(mSculptType, "type");
}

bool VXSculptParams::unpack(VXDataPacker& dp)
{
    VXUUID texture;
    uint8_t type = 0;
    if (!dp.unpackUUID(texture, "texture") || !dp.unpackU8(type, "type"))
    {
        VX_WARNS_ONCE("Primitive") << "Sculpt parameter block too short; ignored" << VX_ENDL;
        return false;
    }
    setSculptTexture(texture, type);
    return true;
}

bool VXSculptParams::operator==(const VXNetworkData& data) const
{
    if (data.mType != PARAMS_SCULPT)
    {
        return false;
    }
    const auto& o = static_cast<const VXSculptParams&>(data);
    return mSculptTexture == o.mSculptTexture && mSculptType == o.mSculptType;
}

void VXSculptParams::copy(const VXNetworkData& data)
{
    vx_assert(data.mType == PARAMS_SCULPT);
    const auto& o = static_cast<const VXSculptParams&>(data);
    setSculptTexture(o.mSculptTexture, o.mSculptType);
}

VXSD VXSculptParams::asVXSD() const
{
    VXSD sd;
    sd["texture"] = VXSD(mSculptTexture);
    sd["type"] = VXSD(int32_t(mSculptType));
    return sd;
}

bool VXSculptParams::fromVXSD(const VXSD& sd)
{
    if (!sd.has("type"))
    {
        return false;
    }
    const uint8_t type = static_cast<uint8_t>(sd["type"].asInteger());
    if (!sd.has("texture"))
    {
        return false;
    }
    setSculptTexture(sd["texture"].asUUID(), type);
    return true;
}
