// VXRenderMaterialParams: the extra-parameter block giving faces their GLTF material ids.
#pragma once

#include "vxnetworkdata.h"
#include "vxuuid.h"

#include <vector>

class VXRenderMaterialParams : public VXNetworkData
{
public:
    // Entries written to the wire; more do not fit the block.
    static constexpr size_t MAX_ENTRIES = 14;

    struct Entry
    {
        uint8_t te_idx = 0;
        VXUUID id;
    };

    VXRenderMaterialParams() : VXNetworkData(PARAMS_RENDER_MATERIAL) {}

    bool pack(VXDataPacker& dp) const override;
    bool unpack(VXDataPacker& dp) override;
    // Same entries in any order.
    bool operator==(const VXNetworkData& data) const override;
    // Between two blocks of this type; spares callers the ambiguity of the base-typed comparison.
    bool operator==(const VXRenderMaterialParams& other) const
    {
        return operator==(static_cast<const VXNetworkData&>(other));
    }
    void copy(const VXNetworkData& data) override;

    // With an entry for the face: a null id removes it, another id replaces it. Without one: appends an entry,
    // even for a null id.
    void setMaterial(uint8_t te, const VXUUID& id);
    // The id of the face's first entry, or the null id.
    const VXUUID& getMaterial(uint8_t te) const;
    bool isEmpty() const { return mEntries.empty(); }

    std::vector<Entry> mEntries;
};
