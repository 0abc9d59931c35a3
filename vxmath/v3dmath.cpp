// Three-component double-precision vector.
#include "v3dmath.h"

#include "vxmathsd.h"
#include "vxmathtext.h"

VXSD VXVector3d::getValue() const
{
    return vxmath::toRealArray(mdV);
}

void VXVector3d::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mdV);
}

bool VXVector3d::parseVector3d(const std::string& text, VXVector3d* vector)
{
    double values[3] = {0.0, 0.0, 0.0};
    if (text.empty() || !vector || vxmath::scanNumbers(text, vxmath::Separator::Space, values, 3) != 3)
    {
        return false;
    }
    *vector = VXVector3d(values[0], values[1], values[2]);
    return true;
}
