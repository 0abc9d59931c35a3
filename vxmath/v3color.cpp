// Colour of three components.
#include "v3color.h"

#include "vxmathsd.h"

const VXColor3 VXColor3::white(1.f, 1.f, 1.f);
const VXColor3 VXColor3::black(0.f, 0.f, 0.f);

VXSD VXColor3::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXColor3::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}
