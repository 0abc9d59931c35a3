// VXFlexibleObjectData: the extra-parameter block of a flexible (cloth-like) path.
#pragma once

#include "v3math.h"
#include "vxnetworkdata.h"

class VXSD;

class VXFlexibleObjectData : public VXNetworkData
{
public:
    // Ranges the structured-data form clamps to; the wire form carries 0 to 12.7 (tension, friction, wind) and
    // -10 to 15.5 (gravity) in steps of 0.1.
    static constexpr int32_t MIN_SIMULATE_LOD = 0, MAX_SIMULATE_LOD = 3;
    static constexpr float MIN_GRAVITY = -10.f, MAX_GRAVITY = 10.f;
    static constexpr float MAX_AIR_FRICTION = 10.f, MAX_WIND_SENSITIVITY = 10.f, MAX_TENSION = 10.f;

    VXFlexibleObjectData() : VXNetworkData(PARAMS_FLEXIBLE) {}

    bool pack(VXDataPacker& dp) const override;
    bool unpack(VXDataPacker& dp) override;
    bool operator==(const VXNetworkData& data) const override;
    // Between two blocks of this type; spares callers the ambiguity of the base-typed comparison.
    bool operator==(const VXFlexibleObjectData& other) const
    {
        return operator==(static_cast<const VXNetworkData&>(other));
    }
    void copy(const VXNetworkData& data) override;

    VXSD asVXSD() const;
    // False at the first missing key; fields read before it keep their new values.
    bool fromVXSD(const VXSD& sd);

    // Simulation detail, which the build tools show as the number of sections.
    int32_t mSimulateLOD = 2;
    float mGravity = 0.3f;
    float mAirFriction = 2.f;
    float mWindSensitivity = 0.f;
    float mTension = 1.f;
    VXVector3 mUserForce{0.f, 0.f, 0.f};
};
