// VXLightImageParams: the extra-parameter block of a light that projects an image.
#pragma once

#include "v3math.h"
#include "vxnetworkdata.h"
#include "vxuuid.h"

class VXSD;

class VXLightImageParams : public VXNetworkData
{
public:
    VXLightImageParams() : VXNetworkData(PARAMS_LIGHT_IMAGE) {}

    bool pack(VXDataPacker& dp) const override;
    bool unpack(VXDataPacker& dp) override;
    bool operator==(const VXNetworkData& data) const override;
    // Between two blocks of this type; spares callers the ambiguity of the base-typed comparison.
    bool operator==(const VXLightImageParams& other) const
    {
        return operator==(static_cast<const VXNetworkData&>(other));
    }
    void copy(const VXNetworkData& data) override;

    VXSD asVXSD() const;
    // False without "texture"; a missing "params" reads as (0, 0, 0).
    bool fromVXSD(const VXSD& sd);

    VXUUID mLightTexture;
    // Field of view in radians, focus, ambiance.
    VXVector3 mParams{1.5707964f, 0.f, 0.f};

private:
    // A parameter that is NaN or infinite takes its default.
    void keepParamsFinite();
};
