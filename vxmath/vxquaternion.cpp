// Rotation as a quaternion.
#include "vxquaternion.h"

#include "vxmathsd.h"

VXQuaternion::VXQuaternion(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mQ);
}

VXSD VXQuaternion::getValue() const
{
    return vxmath::toRealArray(mQ);
}
