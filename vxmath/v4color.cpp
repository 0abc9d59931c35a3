// Colour of four components.
#include "v4color.h"

#include "vxmathsd.h"

#include <ostream>

const VXColor4 VXColor4::white(1.f, 1.f, 1.f, 1.f);
const VXColor4 VXColor4::black(0.f, 0.f, 0.f, 1.f);

VXSD VXColor4::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXColor4::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}

std::ostream& operator<<(std::ostream& out, const VXColor4& color)
{
    return out << "{ " << color.mV[0] << ", " << color.mV[1] << ", " << color.mV[2] << ", " << color.mV[3] << " }";
}
