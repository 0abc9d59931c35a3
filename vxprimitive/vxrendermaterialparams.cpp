// VXRenderMaterialParams: per-face material entries and their packing.
#include "vxrendermaterialparams.h"

#include "vxdatapacker.h"
#include "vxerror.h"

#include <algorithm>

bool VXRenderMaterialParams::pack(VXDataPacker& dp) const
{
    const size_t count = std::min(mEntries.size(), MAX_ENTRIES);
    bool ok = dp.packU8(static_cast<uint8_t>(count), "count");
    for (size_t i = 0; ok && i < count; ++i)
    {
        ok = dp.packU8(mEntries[i].te_idx, "te_idx") && dp.packUUID(mEntries[i].id, "id");
    }
    return ok;
}

bool VXRenderMaterialParams::unpack(VXDataPacker& dp)
{
    uint8_t count = 0;
    if (!dp.unpackU8(count, "count"))
    {
        VX_WARNS_ONCE("Primitive") << "Render material parameter block is empty; ignored" << VX_ENDL;
        return false;
    }
    // At most 255 entries, and each must be present in full: the list changes only when all are.
    std::vector<Entry> entries(count);
    for (Entry& entry : entries)
    {
        if (!dp.unpackU8(entry.te_idx, "te_idx") || !dp.unpackUUID(entry.id, "te_id"))
        {
            VX_WARNS_ONCE("Primitive") << "Render material parameter block ends before its " << int(count)
                                       << " entries; ignored" << VX_ENDL;
            return false;
        }
    }
    mEntries = std::move(entries);
    return true;
}

bool VXRenderMaterialParams::operator==(const VXNetworkData& data) const
{
    if (data.mType != PARAMS_RENDER_MATERIAL)
    {
        return false;
    }
    const auto& o = static_cast<const VXRenderMaterialParams&>(data);
    if (mEntries.size() != o.mEntries.size())
    {
        return false;
    }
    return std::all_of(mEntries.begin(), mEntries.end(),
                       [&](const Entry& entry) { return o.getMaterial(entry.te_idx) == entry.id; });
}

void VXRenderMaterialParams::copy(const VXNetworkData& data)
{
    vx_assert(data.mType == PARAMS_RENDER_MATERIAL);
    if (&data != this)
    {
        mEntries = static_cast<const VXRenderMaterialParams&>(data).mEntries;
    }
}

void VXRenderMaterialParams::setMaterial(uint8_t te, const VXUUID& id)
{
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [te](const Entry& entry) { return entry.te_idx == te; });
    if (found == mEntries.end())
    {
        mEntries.push_back(Entry{te, id});
    }
    else if (id.isNull())
    {
        mEntries.erase(found);
    }
    else
    {
        found->id = id;
    }
}

const VXUUID& VXRenderMaterialParams::getMaterial(uint8_t te) const
{
    static const VXUUID null;
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [te](const Entry& entry) { return entry.te_idx == te; });
    return found == mEntries.end() ? null : found->id;
}
