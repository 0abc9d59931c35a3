// Three-component double-precision vector.
#include "v3dmath.h"

#include "m3math.h"
#include "v3math.h"
#include "vxmathsd.h"
#include "vxmathtext.h"
#include "vxquaternion.h"

#include <ostream>

VXVector3d::VXVector3d(const VXVector3& v) : x(v.x), y(v.y), z(v.z) {}

VXSD VXVector3d::getValue() const
{
    return vxmath::toRealArray(mdV);
}

void VXVector3d::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mdV);
}

VXVector3d vector3dFromSD(const VXSD& sd, int32_t start)
{
    return VXVector3d(sd.get(start).asReal(), sd.get(start + 1).asReal(), sd.get(start + 2).asReal());
}

double VXVector3d::normalize()
{
    const double len = length();
    if (len > 1e-7)
    {
        *this *= 1.0 / len;
        return len;
    }
    clear();
    return 0.0;
}

bool VXVector3d::abs()
{
    bool changed = false;
    for (double& c : mdV)
    {
        if (c < 0.0)
        {
            c = -c;
            changed = true;
        }
    }
    return changed;
}

VXVector3d operator*(const VXVector3d& v, const VXQuaternion& q)
{
    const double qx = q.x;
    const double qy = q.y;
    const double qz = q.z;
    const double qw = q.w;
    const double rw = -qx * v.x - qy * v.y - qz * v.z;
    const double rx = qw * v.x + qy * v.z - qz * v.y;
    const double ry = qw * v.y + qz * v.x - qx * v.z;
    const double rz = qw * v.z + qx * v.y - qy * v.x;
    return VXVector3d(-rw * qx + rx * qw - ry * qz + rz * qy, -rw * qy + ry * qw - rz * qx + rx * qz,
                      -rw * qz + rz * qw - rx * qy + ry * qx);
}

const VXVector3d& VXVector3d::rotate(const VXQuaternion& q)
{
    return *this = *this * q;
}

const VXVector3d& VXVector3d::rotate(double angle, const VXVector3d& axis)
{
    if (axis.isExactlyZero() || angle == 0.0)
    {
        return *this;
    }
    const VXMatrix3 m(static_cast<float>(angle), axis);
    return *this = *this * m;
}

const VXVector3d& VXVector3d::rotate(double angle, double ax, double ay, double az)
{
    return rotate(angle, VXVector3d(ax, ay, az));
}

bool VXVector3d::parse(const std::string& text, VXVector3d* vector)
{
    double values[3] = {0.0, 0.0, 0.0};
    if (text.empty() || !vector || vxmath::scanNumbers(text, vxmath::Separator::Space, values, 3) != 3)
    {
        return false;
    }
    vector->set(values[0], values[1], values[2]);
    return true;
}

std::ostream& operator<<(std::ostream& out, const VXVector3d& v)
{
    return out << "{ " << v.x << ", " << v.y << ", " << v.z << " }";
}
