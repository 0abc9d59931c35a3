// Three-component single-precision vector.
#include "v3math.h"

#include "m3math.h"
#include "v2math.h"
#include "v3dmath.h"
#include "vxmathsd.h"
#include "vxmathtext.h"
#include "vxquaternion.h"

#include <algorithm>
#include <ostream>

const VXVector3 VXVector3::zero(0.f, 0.f, 0.f);
const VXVector3 VXVector3::all_one(1.f, 1.f, 1.f);
const VXVector3 VXVector3::x_axis(1.f, 0.f, 0.f);
const VXVector3 VXVector3::y_axis(0.f, 1.f, 0.f);
const VXVector3 VXVector3::z_axis(0.f, 0.f, 1.f);
const VXVector3 VXVector3::x_axis_neg(-1.f, 0.f, 0.f);
const VXVector3 VXVector3::y_axis_neg(0.f, -1.f, 0.f);
const VXVector3 VXVector3::z_axis_neg(0.f, 0.f, -1.f);

VXVector3::VXVector3(const VXVector2& v) : x(v.x), y(v.y), z(0.f) {}

VXVector3::VXVector3(const VXVector3d& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z))
{
}

VXSD VXVector3::getValue() const
{
    return vxmath::toRealArray(mV);
}

void VXVector3::setValue(const VXSD& sd)
{
    vxmath::fromRealArray(sd, mV);
}

VXVector3 vector3FromSD(const VXSD& sd, int32_t start)
{
    return VXVector3(static_cast<float>(sd.get(start).asReal()), static_cast<float>(sd.get(start + 1).asReal()),
                     static_cast<float>(sd.get(start + 2).asReal()));
}

bool VXVector3::abs()
{
    bool changed = false;
    for (float& c : mV)
    {
        if (c < 0.f)
        {
            c = -c;
            changed = true;
        }
    }
    return changed;
}

bool VXVector3::clamp(float min, float max)
{
    bool changed = false;
    for (float& c : mV)
    {
        if (c < min)
        {
            c = min;
            changed = true;
        }
        if (c > max)
        {
            c = max;
            changed = true;
        }
    }
    return changed;
}

bool VXVector3::clampLength(float limit)
{
    const float len = length();
    const float target = std::max(limit, 0.f);
    if (std::isfinite(len))
    {
        if (len > limit)
        {
            normalize();
            *this *= target;
            return true;
        }
        return false;
    }
    for (float c : mV)
    {
        if (!std::isfinite(c))
        {
            clear();
            return true;
        }
    }
    // Only the squared length overflowed: bring the components into range first.
    const float largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    *this /= largest;
    normalize();
    *this *= target;
    return false;
}

namespace
{
// 1/65535 as a float; the wire form has always been decoded with this value.
constexpr float kU16ToFloat = 1.5259022e-5f;

float quantizeU16(float v, float lower, float upper)
{
    const float range = upper - lower;
    if (!(range > 0.f))
    {
        return lower;
    }
    // Written so that NaN lands on the lower bound instead of reaching the integer conversion.
    if (!(v >= lower))
    {
        v = lower;
    }
    if (v > upper)
    {
        v = upper;
    }
    const uint16_t u = static_cast<uint16_t>(std::floor((v - lower) / range * 65535.f));
    v = static_cast<float>(u) * kU16ToFloat * range + lower;
    if (std::fabs(v) < range * kU16ToFloat)
    {
        v = 0.f;
    }
    return v;
}
} // namespace

void VXVector3::quantize16(float lowerxy, float upperxy, float lowerz, float upperz)
{
    x = quantizeU16(x, lowerxy, upperxy);
    y = quantizeU16(y, lowerxy, upperxy);
    z = quantizeU16(z, lowerz, upperz);
}

float roundToDigits(float value, int32_t digits)
{
    float p = 1.f;
    for (int32_t i = 0; i < digits; ++i)
    {
        p *= 10.f;
    }
    const float scaled = value * p;
    const float shifted = value > 0.f ? scaled + 0.5f : scaled - 0.5f;
    // Out-of-range values would make the integer conversion undefined; they have no digits to round anyway.
    if (!(std::fabs(shifted) < 9.2e18f))
    {
        return value;
    }
    return static_cast<float>(static_cast<int64_t>(shifted)) / p;
}

void VXVector3::snap(int32_t digits)
{
    for (float& c : mV)
    {
        c = roundToDigits(c, digits);
    }
}

const VXVector3& VXVector3::rotate(const VXMatrix3& m)
{
    return *this = *this * m;
}

const VXVector3& VXVector3::rotate(float angle, const VXVector3& axis)
{
    if (axis.isExactlyZero() || angle == 0.f)
    {
        return *this;
    }
    VXQuaternion q;
    q.setAngleAxis(angle, axis);
    return *this *= q;
}

const VXVector3& VXVector3::rotate(float angle, float ax, float ay, float az)
{
    return rotate(angle, VXVector3(ax, ay, az));
}

bool VXVector3::parse(const std::string& text, VXVector3* vector)
{
    float values[3] = {0.f, 0.f, 0.f};
    if (text.empty() || !vector || vxmath::scanNumbers(text, vxmath::Separator::Space, values, 3) != 3)
    {
        return false;
    }
    vector->set(values[0], values[1], values[2]);
    return true;
}

std::ostream& operator<<(std::ostream& out, const VXVector3& v)
{
    return out << "{ " << v.x << ", " << v.y << ", " << v.z << " }";
}
