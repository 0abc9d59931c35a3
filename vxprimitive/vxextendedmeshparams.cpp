// VXExtendedMeshParams: packing of the mesh-flags block.
#include "vxextendedmeshparams.h"

#include "vxdatapacker.h"
#include "vxerror.h"

bool VXExtendedMeshParams::pack(VXDataPacker& dp) const
{
    return dp.packU32(mFlags, "flags");
}

bool VXExtendedMeshParams::unpack(VXDataPacker& dp)
{
    uint32_t flags = 0;
    if (!dp.unpackU32(flags, "flags"))
    {
        VX_WARNS_ONCE("Primitive") << "Extended mesh parameter block too short; ignored" << VX_ENDL;
        return false;
    }
    mFlags = flags;
    return true;
}

bool VXExtendedMeshParams::operator==(const VXNetworkData& data) const
{
    return data.mType == PARAMS_EXTENDED_MESH && mFlags == static_cast<const VXExtendedMeshParams&>(data).mFlags;
}

void VXExtendedMeshParams::copy(const VXNetworkData& data)
{
    vx_assert(data.mType == PARAMS_EXTENDED_MESH);
    mFlags = static_cast<const VXExtendedMeshParams&>(data).mFlags;
}
