// Rotation as a quaternion.
#include "vxquaternion.h"

#include "m3math.h"
#include "m4math.h"
#include "vxmathsd.h"
#include "vxmathtext.h"

#include <cmath>
#include <ostream>

const VXQuaternion VXQuaternion::DEFAULT;

VXQuaternion::VXQuaternion(const VXSD& sd) : x(0.f), y(0.f), z(0.f), w(1.f)
{
    setValue(sd);
}

VXQuaternion::VXQuaternion(const VXMatrix3& m) : VXQuaternion(m.toQuaternion())
{
    normalize();
}

VXQuaternion::VXQuaternion(const VXMatrix4& m) : VXQuaternion(m.toQuaternion())
{
    normalize();
}

VXQuaternion::VXQuaternion(const VXVector3& xAxis, const VXVector3& yAxis, const VXVector3& zAxis)
{
    VXMatrix3 m;
    m.setRows(xAxis, yAxis, zAxis);
    *this = m.toQuaternion();
    normalize();
}

VXSD VXQuaternion::getValue() const
{
    return vxmath::toRealArray(mQ);
}

void VXQuaternion::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mQ);
}

const VXQuaternion& VXQuaternion::setAngleAxis(float angle, const VXVector3& axis)
{
    const float len = axis.length();
    if (!(len > 1e-7f))
    {
        setIdentity();
        return *this;
    }
    const float h = angle * 0.5f;
    const float s = std::sin(h) / len;
    set(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
    return *this;
}

const VXQuaternion& VXQuaternion::setAngleAxis(float angle, float ax, float ay, float az)
{
    return setAngleAxis(angle, VXVector3(ax, ay, az));
}

void VXQuaternion::getAngleAxis(float* angle, VXVector3* axis) const
{
    const float v = std::sqrt(x * x + y * y + z * z);
    if (!(v > 1e-7f))
    {
        if (angle)
        {
            *angle = 0.f;
        }
        if (axis)
        {
            axis->set(0.f, 0.f, 1.f);
        }
        return;
    }
    float k = 1.f / v;
    float c = w;
    if (w < 0.f)
    {
        k = -k;
        c = -c;
    }
    if (axis)
    {
        axis->set(x * k, y * k, z * k);
    }
    if (angle)
    {
        *angle = 2.f * std::atan2(v, c);
    }
}

const VXQuaternion& VXQuaternion::setEulerAngles(float roll, float pitch, float yaw)
{
    const float cr = std::cos(roll * 0.5f);
    const float sr = std::sin(roll * 0.5f);
    const float cp = std::cos(pitch * 0.5f);
    const float sp = std::sin(pitch * 0.5f);
    const float cy = std::cos(yaw * 0.5f);
    const float sy = std::sin(yaw * 0.5f);
    w = cr * cp * cy - sr * sp * sy;
    x = sr * cp * cy + cr * sp * sy;
    y = cr * sp * cy - sr * cp * sy;
    z = cr * cp * sy + sr * sp * cy;
    return *this;
}

void VXQuaternion::getEulerAngles(float* roll, float* pitch, float* yaw) const
{
    const float sx = 2.f * (x * w - y * z);
    const float sy = 2.f * (y * w + x * z);
    const float ys = w * w - y * y;
    const float xz = x * x - z * z;
    const float cx = ys - xz;
    const float cy = std::sqrt(sx * sx + cx * cx);
    float r, p, yw;
    if (cy > 0.000436f)
    {
        r = std::atan2(sx, cx);
        p = std::atan2(sy, cy);
        yw = std::atan2(2.f * (z * w - x * y), ys + xz);
    }
    else if (sy > 0.f)
    {
        r = 0.f;
        p = 1.5707964f;
        yw = 2.f * std::atan2(z + x, w + y);
    }
    else
    {
        r = 0.f;
        p = -1.5707964f;
        yw = 2.f * std::atan2(z - x, w - y);
    }
    if (roll)
    {
        *roll = r;
    }
    if (pitch)
    {
        *pitch = p;
    }
    if (yaw)
    {
        *yaw = yw;
    }
}

float VXQuaternion::normalize()
{
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (!isFinite())
    {
        // A non-finite component has no direction to keep.
        setIdentity();
        return m;
    }
    if (!std::isfinite(m))
    {
        // Finite components whose squares overflow: measure and scale in double precision.
        const double dm = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                                    static_cast<double>(z) * z + static_cast<double>(w) * w);
        for (float& c : mQ)
        {
            c = static_cast<float>(c / dm);
        }
        return m;
    }
    if (!(m > 1e-7f))
    {
        setIdentity();
        return m;
    }
    if (std::fabs(1.f - m) > 1e-6f)
    {
        const float inv = 1.f / m;
        for (float& c : mQ)
        {
            c *= inv;
        }
    }
    return m;
}

void VXQuaternion::constrain(float maxAngle)
{
    const float c = std::cos(maxAngle * 0.5f);
    const float s = std::sin(maxAngle * 0.5f);
    if (w < 0.f)
    {
        *this = -*this;
    }
    if (w < c)
    {
        const float v = std::sqrt(x * x + y * y + z * z);
        // w < c <= 1 on a unit quaternion means v > 0; a zero vector part has no axis to keep.
        const float k = v > 0.f ? s / v : 0.f;
        w = c;
        x *= k;
        y *= k;
        z *= k;
    }
}

VXQuaternion VXQuaternion::lerp(float t, const VXQuaternion& a, const VXQuaternion& b)
{
    const float u = 1.f - t;
    VXQuaternion r(u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z, u * a.w + t * b.w);
    r.normalize();
    return r;
}

VXQuaternion VXQuaternion::slerp(float t, const VXQuaternion& a, const VXQuaternion& b)
{
    float c = dot(a, b);
    const bool flip = c < 0.f;
    if (flip)
    {
        c = -c;
    }
    float wa, wb;
    if (1.f - c < 0.00001f)
    {
        wa = 1.f - t;
        wb = t;
    }
    else
    {
        const float theta = std::acos(c);
        const float s = std::sin(theta);
        wa = std::sin(theta - t * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    if (flip)
    {
        wa = -wa;
    }
    return VXQuaternion(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
}

VXQuaternion VXQuaternion::nlerp(float t, const VXQuaternion& a, const VXQuaternion& b)
{
    return dot(a, b) >= 0.f ? lerp(t, a, b) : slerp(t, a, b);
}

const VXQuaternion& VXQuaternion::shortestArc(const VXVector3& a, const VXVector3& b)
{
    const float ab = a * b;
    const VXVector3 c = a % b;
    const float cc = c * c;
    if (ab * ab + cc == 0.f)
    {
        setIdentity();
    }
    else if (cc > 0.f)
    {
        const float s = std::sqrt(ab * ab + cc) + ab;
        const float m = 1.f / std::sqrt(cc + s * s);
        set(c.x * m, c.y * m, c.z * m, s * m);
    }
    else if (ab < 0.f)
    {
        const VXVector3 d = a - b;
        const float m = std::sqrt(d.x * d.x + d.y * d.y);
        if (m > 1e-7f)
        {
            set(-d.y / m, d.x / m, 0.f, 0.f);
        }
        else
        {
            set(1.f, 0.f, 0.f, 0.f);
        }
    }
    else
    {
        setIdentity();
    }
    return *this;
}

VXMatrix3 VXQuaternion::toMatrix3() const
{
    return VXMatrix3(*this);
}

VXVector3 VXQuaternion::toPackedVector3() const
{
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    VXVector3 v(x, y, z);
    if (m > 1e-7f)
    {
        v /= m;
    }
    return w >= 0.f ? v : -v;
}

void VXQuaternion::fromPackedVector3(const VXVector3& v)
{
    x = v.x;
    y = v.y;
    z = v.z;
    const float t = 1.f - v.lengthSquared();
    w = t > 0.f ? std::sqrt(t) : 0.f;
}

VXQuaternion eulerDegreesToQuaternion(float xdeg, float ydeg, float zdeg, VXQuaternion::Order order)
{
    constexpr float kDegToRad = 0.017453292f;
    VXQuaternion qx, qy, qz;
    qx.setAngleAxis(xdeg * kDegToRad, 1.f, 0.f, 0.f);
    qy.setAngleAxis(ydeg * kDegToRad, 0.f, 1.f, 0.f);
    qz.setAngleAxis(zdeg * kDegToRad, 0.f, 0.f, 1.f);
    switch (order)
    {
    case VXQuaternion::XYZ:
        return qx * qy * qz;
    case VXQuaternion::YZX:
        return qy * qz * qx;
    case VXQuaternion::ZXY:
        return qz * qx * qy;
    case VXQuaternion::XZY:
        return qx * qz * qy;
    case VXQuaternion::YXZ:
        return qy * qx * qz;
    case VXQuaternion::ZYX:
        return qz * qy * qx;
    }
    return VXQuaternion();
}

VXQuaternion::Order eulerOrderFromString(const std::string& text)
{
    static const char* const kNames[6][2] = {{"XYZ", "xyz"}, {"YZX", "yzx"}, {"ZXY", "zxy"},
                                             {"XZY", "xzy"}, {"YXZ", "yxz"}, {"ZYX", "zyx"}};
    const std::string head = text.substr(0, 3);
    for (int i = 0; i < 6; ++i)
    {
        if (head == kNames[i][0] || head == kNames[i][1])
        {
            return static_cast<VXQuaternion::Order>(i);
        }
    }
    return VXQuaternion::XYZ;
}

bool VXQuaternion::parse(const std::string& text, VXQuaternion* quat)
{
    float values[4] = {0.f, 0.f, 0.f, 0.f};
    if (text.empty() || !quat || vxmath::scanNumbers(text, vxmath::Separator::Space, values, 4) != 4)
    {
        return false;
    }
    quat->set(values[0], values[1], values[2], values[3]);
    quat->normalize();
    return true;
}

std::ostream& operator<<(std::ostream& out, const VXQuaternion& q)
{
    return out << "{ " << q.x << ", " << q.y << ", " << q.z << ", " << q.w << " }";
}

VXVector3 VXQuaternion::packXYZ() const
{
    float len = length();
    float px = x;
    float py = y;
    float pz = z;
    if (len > 1e-7f)
    {
        px /= len;
        py /= len;
        pz /= len;
    }
    if (w < 0.f)
    {
        return VXVector3(-px, -py, -pz);
    }
    return VXVector3(px, py, pz);
}

void VXQuaternion::unpackXYZ(const VXVector3& xyz)
{
    x = xyz.mV[0];
    y = xyz.mV[1];
    z = xyz.mV[2];
    float wSquared = 1.f - (x * x + y * y + z * z);
    w = wSquared > 0.f ? std::sqrt(wSquared) : 0.f;
}
