// VXReflectionProbeParams: packing and clamping of the reflection-probe block.
#include "vxreflectionprobeparams.h"

#include "vxdatapacker.h"
#include "vxerror.h"

#include <algorithm>
#include <cmath>

void VXReflectionProbeParams::setAmbiance(float ambiance)
{
    mAmbiance = clampField(ambiance, 0.f, MAX_AMBIANCE);
}

void VXReflectionProbeParams::setClipDistance(float distance)
{
    mClipDistance = clampField(distance, 0.f, MAX_CLIP_DISTANCE);
}

bool VXReflectionProbeParams::pack(VXDataPacker& dp) const
{
    return dp.packF32(mAmbiance, "ambiance") && dp.packF32(mClipDistance, "clip_distance") &&
           dp.packU8(mFlags, "flags");
}

bool VXReflectionProbeParams::unpack(VXDataPacker& dp)
{
    float ambiance = 0.f, clip = 0.f;
    uint8_t flags = 0;
    if (!dp.unpackF32(ambiance, "ambiance") || !dp.unpackF32(clip, "clip_distance") || !dp.unpackU8(flags, "flags"))
    {
        VX_WARNS_ONCE("Primitive") << "Reflection probe parameter block too short; ignored" << VX_ENDL;
        return false;
    }
    setAmbiance(ambiance);
    setClipDistance(clip);
    mFlags = flags;
    return true;
}

bool VXReflectionProbeParams::operator==(const VXNetworkData& data) const
{
    if (data.mType != PARAMS_REFLECTION_PROBE)
    {
        return false;
    }
    const auto& o = static_cast<const VXReflectionProbeParams&>(data);
    return mAmbiance == o.mAmbiance && mClipDistance == o.mClipDistance && mFlags == o.mFlags;
}

void VXReflectionProbeParams::copy(const VXNetworkData& data)
{
    vx_assert(data.mType == PARAMS_REFLECTION_PROBE);
    const auto& o = static_cast<const VXReflectionProbeParams&>(data);
    mAmbiance = o.mAmbiance;
    mClipDistance = o.mClipDistance;
    mFlags = o.mFlags;
}
