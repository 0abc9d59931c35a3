// VXExtendedMeshParams: the extra-parameter block of mesh flags, whose bits the application defines.
#pragma once

#include "vxnetworkdata.h"

class VXExtendedMeshParams : public VXNetworkData
{
public:
    VXExtendedMeshParams() : VXNetworkData(PARAMS_EXTENDED_MESH) {}

    bool pack(VXDataPacker& dp) const override;
    bool unpack(VXDataPacker& dp) override;
    bool operator==(const VXNetworkData& data) const override;
    // Between two blocks of this type; spares callers the ambiguity of the base-typed comparison.
    bool operator==(const VXExtendedMeshParams& other) const
    {
        return operator==(static_cast<const VXNetworkData&>(other));
    }
    void copy(const VXNetworkData& data) override;

    uint32_t mFlags = 0;
};
