// Three-component double-precision vector.
#include "v3dmath.h"

#include "vxmathsd.h"

VXSD VXVector3d::getValue() const
{
    return vxmath::toRealArray(mdV);
}

void VXVector3d::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mdV);
}
