// Three-component single-precision vector.
#include "v3math.h"

#include "vxmathsd.h"
#include "vxmathtext.h"

VXSD VXVector3::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXVector3::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}

bool VXVector3::parseVector3(const std::string& text, VXVector3* vector)
{
    float values[3] = {0.f, 0.f, 0.f};
    if (text.empty() || !vector || vxmath::scanNumbers(text, vxmath::Separator::Space, values, 3) != 3)
    {
        return false;
    }
    *vector = VXVector3(values[0], values[1], values[2]);
    return true;
}
