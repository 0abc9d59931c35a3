// Four-component single-precision vector: 4-vectors and matrix rows.
#pragma once

#include <cmath>
#include <cstdint>
#include <iosfwd>

class VXSD;
class VXVector3;

class VXVector4
{
public:
    VXVector4() : x(0.f), y(0.f), z(0.f), w(0.f) {}
    constexpr VXVector4(float px, float py, float pz, float pw = 0.f) : x(px), y(py), z(pz), w(pw) {}
    explicit VXVector4(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}
    explicit VXVector4(const VXVector3& v, float pw = 0.f);
    explicit VXVector4(const VXSD& sd) : x(0.f), y(0.f), z(0.f), w(0.f) { setValue(sd); }
    VXVector4(const VXVector4&) = default;
    VXVector4& operator=(const VXVector4&) = default;

    // An array of four reals x, y, z, w.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    void set(float px, float py, float pz, float pw = 0.f)
    {
        x = px;
        y = py;
        z = pz;
        w = pw;
    }
    void clear() { x = y = z = w = 0.f; }
    // Length and normalisation of the x, y, z part; w rides along unchanged.
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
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
        x = y = z = 0.f;
        return 0.f;
    }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    // Componentwise product of all four components in place.
    const VXVector4& scale(const VXVector4& s)
    {
        x *= s.x;
        y *= s.y;
        z *= s.z;
        w *= s.w;
        return *this;
    }

    float operator[](int i) const { return mV[i]; }
    float& operator[](int i) { return mV[i]; }

    VXVector4& operator+=(const VXVector4& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }
    VXVector4& operator-=(const VXVector4& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        w -= b.w;
        return *this;
    }
    VXVector4& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }

    union
    {
        struct
        {
            float x, y, z, w;
        };
        float mV[4];
    };
};

inline VXVector4 operator+(VXVector4 a, const VXVector4& b)
{
    return a += b;
}
inline VXVector4 operator-(VXVector4 a, const VXVector4& b)
{
    return a -= b;
}
inline VXVector4 operator*(VXVector4 a, float s)
{
    return a *= s;
}
inline VXVector4 operator*(float s, VXVector4 a)
{
    return a *= s;
}
// Dot product of the x, y, z parts.
inline float operator*(const VXVector4& a, const VXVector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline bool operator==(const VXVector4& a, const VXVector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const VXVector4& a, const VXVector4& b)
{
    return !(a == b);
}

// x, y, z, w from elements start to start + 3.
VXVector4 vector4FromSD(const VXSD& sd, int32_t start = 0);
// "{ x, y, z, w }", the form colours share.
std::ostream& operator<<(std::ostream& out, const VXVector4& v);
