// Two-component single-precision vector: 2D points, texture offsets and scales.
#pragma once

#include <cmath>

class VXSD;

class VXVector2
{
public:
    VXVector2() : x(0.f), y(0.f) {}
    constexpr VXVector2(float px, float py) : x(px), y(py) {}
    explicit VXVector2(const float* v) : x(v[0]), y(v[1]) {}
    // Elements 0 and 1 read as reals.
    explicit VXVector2(const VXSD& sd);
    VXVector2(const VXVector2&) = default;
    VXVector2& operator=(const VXVector2&) = default;

    // An array of two reals x, y.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    void set(float px, float py)
    {
        x = px;
        y = py;
    }
    void clear() { x = y = 0.f; }
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    // The former length; a vector not longer than 1e-7 becomes zero and 0 is returned.
    float normalize()
    {
        const float len = length();
        if (len > 1e-7f) [[likely]]
        {
            const float inv = 1.f / len;
            x *= inv;
            y *= inv;
            return len;
        }
        clear();
        return 0.f;
    }
    bool isExactlyZero() const { return x == 0.f && y == 0.f; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }

    float operator[](int i) const { return mV[i]; }
    float& operator[](int i) { return mV[i]; }

    VXVector2& operator+=(const VXVector2& b)
    {
        x += b.x;
        y += b.y;
        return *this;
    }
    VXVector2& operator-=(const VXVector2& b)
    {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    VXVector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    VXVector2& operator/=(float s) { return *this *= 1.f / s; }

    static float distance(const VXVector2& a, const VXVector2& b) { return std::sqrt(distanceSquared(a, b)); }
    static float distanceSquared(const VXVector2& a, const VXVector2& b)
    {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        return dx * dx + dy * dy;
    }
    static VXVector2 lerp(const VXVector2& a, const VXVector2& b, float u)
    {
        return VXVector2(a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u);
    }
    // Angle in [0, pi] between the two directions; a zero vector counts as perpendicular to anything.
    static float angleBetween(const VXVector2& a, const VXVector2& b);

    union
    {
        struct
        {
            float x, y;
        };
        float mV[2];
    };
};

inline VXVector2 operator+(VXVector2 a, const VXVector2& b)
{
    return a += b;
}
inline VXVector2 operator-(VXVector2 a, const VXVector2& b)
{
    return a -= b;
}
inline VXVector2 operator-(const VXVector2& a)
{
    return VXVector2(-a.x, -a.y);
}
inline VXVector2 operator*(VXVector2 a, float s)
{
    return a *= s;
}
inline VXVector2 operator*(float s, VXVector2 a)
{
    return a *= s;
}
inline VXVector2 operator/(VXVector2 a, float s)
{
    return a /= s;
}
// Dot product.
inline float operator*(const VXVector2& a, const VXVector2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline bool operator==(const VXVector2& a, const VXVector2& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const VXVector2& a, const VXVector2& b)
{
    return !(a == b);
}
