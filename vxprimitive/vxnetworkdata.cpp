// Creation of extra-parameter blocks by type code.
#include "vxnetworkdata.h"

#include "vxextendedmeshparams.h"
#include "vxflexibleobjectdata.h"
#include "vxlightimageparams.h"
#include "vxlightparams.h"
#include "vxreflectionprobeparams.h"
#include "vxrendermaterialparams.h"
#include "vxsculptparams.h"

std::unique_ptr<VXNetworkData> VXNetworkData::create(uint16_t type)
{
    switch (type)
    {
    case PARAMS_FLEXIBLE:
        return std::make_unique<VXFlexibleObjectData>();
    case PARAMS_LIGHT:
        return std::make_unique<VXLightParams>();
    case PARAMS_SCULPT:
        return std::make_unique<VXSculptParams>();
    case PARAMS_LIGHT_IMAGE:
        return std::make_unique<VXLightImageParams>();
    case PARAMS_EXTENDED_MESH:
        return std::make_unique<VXExtendedMeshParams>();
    case PARAMS_RENDER_MATERIAL:
        return std::make_unique<VXRenderMaterialParams>();
    case PARAMS_REFLECTION_PROBE:
        return std::make_unique<VXReflectionProbeParams>();
    default:
        return nullptr;
    }
}
