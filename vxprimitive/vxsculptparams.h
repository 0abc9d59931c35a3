// VXSculptParams: the extra-parameter block naming a sculpted primitive's shape texture and sculpt type.
#pragma once

#include "vxnetworkdata.h"
#include "vxuuid.h"

class VXSD;

// The shape a sculpt takes when its parameters are unusable.
inline constexpr VXUUID DEFAULT_SCULPT_TEXTURE_ID = VXUUID::fromLiteral("be293869-d0d9-0a69-5989-ad27f1946fd4");

class VXSculptParams : public VXNetworkData
{
public:
    static constexpr uint8_t DEFAULT_SCULPT_TYPE = 1;

    VXSculptParams() : VXNetworkData(PARAMS_SCULPT) {}

    bool pack(VXDataPacker& dp) const override;
    bool unpack(VXDataPacker& dp) override;
    bool operator==(const VXNetworkData& data) const override;
    // Between two blocks of this type; spares callers the ambiguity of the base-typed comparison.
    bool operator==(const VXSculptParams& other) const { return operator==(static_cast<const VXNetworkData&>(other)); }
    void copy(const VXNetworkData& data) override;

    VXSD asVXSD() const;
    // False when "type" or "texture" is missing.
    bool fromVXSD(const VXSD& sd);

    // The kind in the low three bits (at most 6) and two flags in bits 6 and 7, nothing else.
    static bool isValidSculptType(uint8_t type);
    // Stores both when the type is valid, otherwise the default texture and type.
    void setSculptTexture(const VXUUID& textureId, uint8_t type);

    VXUUID mSculptTexture = DEFAULT_SCULPT_TEXTURE_ID;
    uint8_t mSculptType = DEFAULT_SCULPT_TYPE;
};
