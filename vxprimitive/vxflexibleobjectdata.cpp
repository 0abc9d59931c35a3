// VXFlexibleObjectData: byte packing of the flexible-path block and its structured-data form.
#include "vxflexibleobjectdata.h"

#include "vxdatapacker.h"
#include "vxerror.h"
#include "vxsd.h"

#include <algorithm>
#include <cmath>

namespace
{
// The wire steps are a tenth; 10.01 rather than 10 keeps values like 0.3 from truncating one step low.
constexpr float WIRE_SCALE = 10.01f;

// The truncated product in a byte. Values outside the documented ranges wrap as the byte arithmetic
// does; a NaN or an enormous value (which the conversion to an integer cannot hold) is taken as 0 or the
// nearest integer limit first.
uint32_t scaled(float value)
{
    const float product = std::trunc(value * WIRE_SCALE);
    if (std::isnan(product))
    {
        return 0;
    }
    const float limited = std::clamp(product, -2147483648.f, 2147483520.f);
    return static_cast<uint32_t>(static_cast<int32_t>(limited));
}

float clampedReal(const VXSD& sd, float lo, float hi)
{
    return VXNetworkData::clampField(static_cast<float>(sd.asReal()), lo, hi);
}
} // namespace

bool VXFlexibleObjectData::pack(VXDataPacker& dp) const
{
    const uint32_t lod = static_cast<uint32_t>(mSimulateLOD);
    // Bit 1 of the level rides in bit 7 of the tension byte, bit 0 in bit 7 of the drag byte.
    const uint8_t tension = static_cast<uint8_t>(scaled(mTension) + ((lod & 0xFE) << 6));
    const uint8_t drag = static_cast<uint8_t>(scaled(mAirFriction) + (lod << 7));
    const uint8_t gravity = static_cast<uint8_t>(scaled(mGravity + 10.f));
    const uint8_t wind = static_cast<uint8_t>(scaled(mWindSensitivity));
    bool ok = dp.packU8(tension, "tension");
    ok = ok && dp.packU8(drag, "drag");
    ok = ok && dp.packU8(gravity, "gravity");
    ok = ok && dp.packU8(wind, "wind");
    ok = ok && dp.packVector3(mUserForce, "userforce");
    return ok;
}

bool VXFlexibleObjectData::unpack(VXDataPacker& dp)
{
    uint8_t tension = 0, drag = 0, gravity = 0, wind = 0;
    if (!dp.unpackU8(tension, "tension") || !dp.unpackU8(drag, "drag") || !dp.unpackU8(gravity, "gravity") ||
        !dp.unpackU8(wind, "wind"))
    {
        VX_WARNS_ONCE("Primitive") << "Flexible parameter block too short; ignored" << VX_ENDL;
        return false;
    }
    // The user force is optional: older blocks end after the four bytes.
    VXVector3 force(0.f, 0.f, 0.f);
    if (dp.hasMoreData() && !dp.unpackVector3(force, "userforce"))
    {
        VX_WARNS_ONCE("Primitive") << "Flexible parameter block has a partial user force; ignored" << VX_ENDL;
        return false;
    }
    mTension = static_cast<float>(tension & 0x7F) / 10.f;
    mSimulateLOD = (drag >> 7) | ((tension >> 6) & 2);
    mAirFriction = static_cast<float>(drag & 0x7F) / 10.f;
    mGravity = static_cast<float>(gravity) / 10.f - 10.f;
    mWindSensitivity = static_cast<float>(wind) / 10.f;
    mUserForce = VXVector3(finiteField(force.x, 0.f), finiteField(force.y, 0.f), finiteField(force.z, 0.f));
    return true;
}

bool VXFlexibleObjectData::operator==(const VXNetworkData& data) const
{
    if (data.mType != PARAMS_FLEXIBLE)
    {
        return false;
    }
    const auto& o = static_cast<const VXFlexibleObjectData&>(data);
    return mSimulateLOD == o.mSimulateLOD && mGravity == o.mGravity && mAirFriction == o.mAirFriction &&
           mWindSensitivity == o.mWindSensitivity && mTension == o.mTension && mUserForce.x == o.mUserForce.x &&
           mUserForce.y == o.mUserForce.y && mUserForce.z == o.mUserForce.z;
}

void VXFlexibleObjectData::copy(const VXNetworkData& data)
{
    vx_assert(data.mType == PARAMS_FLEXIBLE);
    const auto& o = static_cast<const VXFlexibleObjectData&>(data);
    mSimulateLOD = o.mSimulateLOD;
    mGravity = o.mGravity;
    mAirFriction = o.mAirFriction;
    mWindSensitivity = o.mWindSensitivity;
    mTension = o.mTension;
    mUserForce = o.mUserForce;
}

VXSD VXFlexibleObjectData::asVXSD() const
{
    VXSD sd;
    sd["air_friction"] = VXSD(double(mAirFriction));
    sd["gravity"] = VXSD(double(mGravity));
    sd["simulate_lod"] = VXSD(int32_t(mSimulateLOD));
    sd["tension"] = VXSD(double(mTension));
    sd["user_force"] = mUserForce.getValue();
    sd["wind_sensitivity"] = VXSD(double(mWindSensitivity));
    return sd;
}

bool VXFlexibleObjectData::fromVXSD(const VXSD& sd)
{
    if (!sd.has("air_friction"))
    {
        return false;
    }
    mAirFriction = clampedReal(sd["air_friction"], 0.f, MAX_AIR_FRICTION);
    if (!sd.has("gravity"))
    {
        return false;
    }
    mGravity = clampedReal(sd["gravity"], MIN_GRAVITY, MAX_GRAVITY);
    if (!sd.has("simulate_lod"))
    {
        return false;
    }
    mSimulateLOD = std::clamp(sd["simulate_lod"].asInteger(), MIN_SIMULATE_LOD, MAX_SIMULATE_LOD);
    if (!sd.has("tension"))
    {
        return false;
    }
    mTension = clampedReal(sd["tension"], 0.f, MAX_TENSION);
    if (!sd.has("user_force"))
    {
        return false;
    }
    mUserForce.setValue(sd["user_force"]);
    mUserForce.set(finiteField(mUserForce.x, 0.f), finiteField(mUserForce.y, 0.f), finiteField(mUserForce.z, 0.f));
    if (!sd.has("wind_sensitivity"))
    {
        return false;
    }
    mWindSensitivity = clampedReal(sd["wind_sensitivity"], 0.f, MAX_WIND_SENSITIVITY);
    return true;
}
