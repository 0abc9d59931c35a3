// Three-component single-precision vector: region and agent positions, directions, scales.
#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <string>

class VXSD;
class VXVector2;
class VXVector3d;
class VXMatrix3;
class VXQuaternion;

class VXVector3
{
public:
    VXVector3() : x(0.f), y(0.f), z(0.f) {}
    constexpr VXVector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    explicit VXVector3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}
    // z = 0.
    explicit VXVector3(const VXVector2& v);
    // Each component narrowed to float.
    explicit VXVector3(const VXVector3d& v);
    // Elements 0 to 2 read as reals.
    explicit VXVector3(const VXSD& sd) : x(0.f), y(0.f), z(0.f) { setValue(sd); }
    VXVector3(const VXVector3&) = default;
    VXVector3& operator=(const VXVector3&) = default;

    // An array of three reals x, y, z.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    void set(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void set(const float* v) { set(v[0], v[1], v[2]); }
    void clear() { x = y = z = 0.f; }
    void setZero() { clear(); }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    // The former length; a vector not longer than 1e-7 becomes (0, 0, 0) and 0 is returned.
    float normalize()
    {
        const float len = length();
        if (len > 1e-7f) [[likely]]
        {
            const float inv = 1.f / len;
            x *= inv;
            y *= inv;
            z *= inv;
            return len;
        }
        clear();
        return 0.f;
    }
    VXVector3 normalized() const
    {
        VXVector3 v(*this);
        v.normalize();
        return v;
    }
    bool isExactlyZero() const { return x == 0.f && y == 0.f && z == 0.f; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    // Negates negative components; true when any was negative.
    bool abs();
    // Raises components below min to min, then lowers those above max to max; true when any changed.
    bool clamp(float min, float max);
    // Shortens the vector to the limit; a non-finite component zeroes it. See the .cpp for the details.
    bool clampLength(float limit);
    // The value after a trip through the 16-bit wire form: x and y on [lowerxy, upperxy], z on [lowerz, upperz].
    void quantize16(float lowerxy, float upperxy, float lowerz, float upperz);
    // Each component rounded to the given number of decimal digits.
    void snap(int32_t digits);

    // v = v . M
    const VXVector3& rotate(const VXMatrix3& m);
    // v = v * q with q the rotation of angle about axis; unchanged for a zero axis or angle.
    const VXVector3& rotate(float angle, const VXVector3& axis);
    const VXVector3& rotate(float angle, float ax, float ay, float az);

    // Componentwise product in place, and as a new vector.
    const VXVector3& scale(const VXVector3& s)
    {
        x *= s.x;
        y *= s.y;
        z *= s.z;
        return *this;
    }
    VXVector3 scaled(const VXVector3& s) const { return VXVector3(x * s.x, y * s.y, z * s.z); }

    float operator[](int i) const { return mV[i]; }
    float& operator[](int i) { return mV[i]; }

    VXVector3& operator+=(const VXVector3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    VXVector3& operator-=(const VXVector3& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    VXVector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    VXVector3& operator/=(float s) { return *this *= 1.f / s; }
    // Cross product in place.
    VXVector3& operator%=(const VXVector3& b);

    // "x y z" read as three reals; otherwise false and vector unchanged. Text after the third is ignored.
    static bool parse(const std::string& text, VXVector3* vector);
    static bool parseVector3(const std::string& text, VXVector3* vector) { return parse(text, vector); }

    static const VXVector3 zero;
    static const VXVector3 all_one;
    static const VXVector3 x_axis;
    static const VXVector3 y_axis;
    static const VXVector3 z_axis;
    static const VXVector3 x_axis_neg;
    static const VXVector3 y_axis_neg;
    static const VXVector3 z_axis_neg;

    union
    {
        struct
        {
            float x, y, z;
        };
        float mV[3];
    };
};

inline VXVector3 operator+(VXVector3 a, const VXVector3& b)
{
    return a += b;
}
inline VXVector3 operator-(VXVector3 a, const VXVector3& b)
{
    return a -= b;
}
inline VXVector3 operator-(const VXVector3& a)
{
    return VXVector3(-a.x, -a.y, -a.z);
}
inline VXVector3 operator*(VXVector3 a, float s)
{
    return a *= s;
}
inline VXVector3 operator*(float s, VXVector3 a)
{
    return a *= s;
}
inline VXVector3 operator/(VXVector3 a, float s)
{
    return a /= s;
}
inline float dot(const VXVector3& a, const VXVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed: x cross y = z.
inline VXVector3 cross(const VXVector3& a, const VXVector3& b)
{
    return VXVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Dot product.
inline float operator*(const VXVector3& a, const VXVector3& b)
{
    return dot(a, b);
}
// Cross product.
inline VXVector3 operator%(const VXVector3& a, const VXVector3& b)
{
    return cross(a, b);
}
inline VXVector3& VXVector3::operator%=(const VXVector3& b)
{
    return *this = cross(*this, b);
}
inline bool operator==(const VXVector3& a, const VXVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const VXVector3& a, const VXVector3& b)
{
    return !(a == b);
}
inline float distance(const VXVector3& a, const VXVector3& b)
{
    return (a - b).length();
}
inline float distanceSquared(const VXVector3& a, const VXVector3& b)
{
    return (a - b).lengthSquared();
}
inline VXVector3 lerp(const VXVector3& a, const VXVector3& b, float u)
{
    return VXVector3(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u);
}

// value rounded half away from zero to the given number of decimal digits (digits <= 0 rounds to whole numbers).
float roundToDigits(float value, int32_t digits);
// x, y, z from elements start, start + 1, start + 2.
VXVector3 vector3FromSD(const VXSD& sd, int32_t start = 0);
// "{ x, y, z }"
std::ostream& operator<<(std::ostream& out, const VXVector3& v);
