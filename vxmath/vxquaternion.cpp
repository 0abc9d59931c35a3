// Rotation as a quaternion.
#include "vxquaternion.h"

#include "vxmathsd.h"
#include "vxmathtext.h"

#include <cmath>
#include <limits>

VXQuaternion::VXQuaternion(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mQ);
}

VXSD VXQuaternion::getValue() const
{
    return vxmath::toRealArray(mQ);
}

void VXQuaternion::normalize()
{
    const double lengthSquared = static_cast<double>(mQ[0]) * mQ[0] + static_cast<double>(mQ[1]) * mQ[1] +
                                 static_cast<double>(mQ[2]) * mQ[2] + static_cast<double>(mQ[3]) * mQ[3];
    const double length = std::sqrt(lengthSquared);
    // Written as a positive test so that NaN and infinite lengths also fall back to the identity.
    if (!(length > static_cast<double>(std::numeric_limits<float>::epsilon()) && std::isfinite(length)))
    {
        *this = VXQuaternion();
        return;
    }
    for (float& component : mQ)
    {
        component = static_cast<float>(component / length);
    }
}

bool VXQuaternion::parseQuat(const std::string& text, VXQuaternion* quat)
{
    float values[4] = {0.f, 0.f, 0.f, 0.f};
    if (text.empty() || !quat || vxmath::scanNumbers(text, vxmath::Separator::Space, values, 4) != 4)
    {
        return false;
    }
    *quat = VXQuaternion(values[0], values[1], values[2], values[3]);
    quat->normalize();
    return true;
}
