// Four-component single-precision vector.
#include "v4math.h"

#include "v3math.h"
#include "vxmathsd.h"

#include <ostream>

VXVector4::VXVector4(const VXVector3& v, float pw) : x(v.x), y(v.y), z(v.z), w(pw) {}

VXSD VXVector4::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXVector4::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}

VXVector4 vector4FromSD(const VXSD& sd, int32_t start)
{
    return VXVector4(static_cast<float>(sd.get(start).asReal()), static_cast<float>(sd.get(start + 1).asReal()),
                     static_cast<float>(sd.get(start + 2).asReal()), static_cast<float>(sd.get(start + 3).asReal()));
}

std::ostream& operator<<(std::ostream& out, const VXVector4& v)
{
    return out << "{ " << v.x << ", " << v.y << ", " << v.z << ", " << v.w << " }";
}
