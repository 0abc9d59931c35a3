// VXLightParams: the extra-parameter block of a light-emitting primitive.
#pragma once

#include "v4color.h"
#include "vxnetworkdata.h"

class VXSD;

class VXLightParams : public VXNetworkData
{
public:
    static constexpr float MAX_RADIUS = 20.f;
    static constexpr float MAX_FALLOFF = 2.f;
    static constexpr float MAX_CUTOFF = 180.f;

    VXLightParams() : VXNetworkData(PARAMS_LIGHT) {}

    bool pack(VXDataPacker& dp) const override;
    bool unpack(VXDataPacker& dp) override;
    bool operator==(const VXNetworkData& data) const override;
    // Between two blocks of this type; spares callers the ambiguity of the base-typed comparison.
    bool operator==(const VXLightParams& other) const { return operator==(static_cast<const VXNetworkData&>(other)); }
    void copy(const VXNetworkData& data) override;

    VXSD asVXSD() const;
    // False at the first missing key; fields read before it keep their new values.
    bool fromVXSD(const VXSD& sd);

    // Each component clamped to 0..1.
    void setColor(const VXColor4& color);
    // Clamped to their ranges; a NaN takes the lower bound.
    void setRadius(float radius);
    void setFalloff(float falloff);
    void setCutoff(float cutoff);

    VXColor4 mColor{1.f, 1.f, 1.f, 1.f};
    float mRadius = 10.f;
    float mFalloff = 0.75f;
    float mCutoff = 0.f;
};
