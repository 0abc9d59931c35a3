// Three-component single-precision vector.
#include "v3math.h"

#include "vxmathsd.h"

VXSD VXVector3::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXVector3::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}
