// Two-component single-precision vector.
#include "v2math.h"

#include "vxmathsd.h"

VXVector2::VXVector2(const VXSD& sd) : x(0.f), y(0.f)
{
    setValue(sd);
}

VXSD VXVector2::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXVector2::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}

float VXVector2::angleBetween(const VXVector2& a, const VXVector2& b)
{
    VXVector2 an = a;
    VXVector2 bn = b;
    an.normalize();
    bn.normalize();
    const float d = an * bn;
    if (d >= 1.f)
    {
        return 0.f;
    }
    if (d <= -1.f)
    {
        return 3.1415927f;
    }
    return std::acos(d);
}
