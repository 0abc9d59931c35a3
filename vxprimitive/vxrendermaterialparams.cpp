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
    std::vector<Entry> entries;
    entries.reserve(count);
    for (uint8_t i = 0; i < count; ++i)
    {
        Entry entry;
        if (!dp.unpackU8(entry.te_idx, "te_idx") || !dp.unpackUUID(entry.id, "te_id"))
        {
            VX_WARNS_ONCE("Primitive") << "Render material parameter block ends before its " << int(count)
                                       << " entries; ignored" << VX_ENDL;
            return false;
        }
        // One entry per face, so that equality compares like with like: a face listed again replaces its
        // earlier entry.
        const auto earlier = std::find_if(entries.begin(), entries.end(),
                                          [&](const Entry& other) { return other.te_idx == entry.te_idx; });
        if (earlier != entries.end())
        {
            VX_WARNS_ONCE("Primitive") << "Render material parameter block lists face " << int(entry.te_idx)
                                       << " more than once; the last entry is kept" << VX_ENDL;
            earlier->id = entry.id;
            continue;
        }
        entries.push_back(entry);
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
    // Every entry must be matched by one for the same face with the same id, in both directions: a face
    // missing from one side is a difference even when its id is null, and the relation stays symmetric.
    const auto covers = [](const std::vector<Entry>& from, const std::vector<Entry>& in)
    {
        return std::all_of(from.begin(), from.end(),
                           [&](const Entry& entry)
                           {
                               return std::any_of(in.begin(), in.end(), [&](const Entry& other)
                                                  { return other.te_idx == entry.te_idx && other.id == entry.id; });
                           });
    };
    return covers(mEntries, o.mEntries) && covers(o.mEntries, mEntries);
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
