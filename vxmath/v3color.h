// Colour of three single-precision components red, green, blue.
#pragma once

class VXSD;

class VXColor3
{
public:
    VXColor3() : r(0.f), g(0.f), b(0.f) {}
    constexpr VXColor3(float pr, float pg, float pb) : r(pr), g(pg), b(pb) {}
    explicit VXColor3(const VXSD& sd) : r(0.f), g(0.f), b(0.f) { setValue(sd); }
    VXColor3(const VXColor3&) = default;
    VXColor3& operator=(const VXColor3&) = default;

    // An array of three reals r, g, b.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    void set(float pr, float pg, float pb)
    {
        r = pr;
        g = pg;
        b = pb;
    }
    float operator[](int i) const { return mV[i]; }
    float& operator[](int i) { return mV[i]; }

    static const VXColor3 white;
    static const VXColor3 black;

    union
    {
        struct
        {
            float r, g, b;
        };
        float mV[3];
    };
};

inline bool operator==(const VXColor3& a, const VXColor3& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
inline bool operator!=(const VXColor3& a, const VXColor3& b)
{
    return !(a == b);
}
inline VXColor3 operator+(const VXColor3& a, const VXColor3& b)
{
    return VXColor3(a.r + b.r, a.g + b.g, a.b + b.b);
}
inline VXColor3 operator-(const VXColor3& a, const VXColor3& b)
{
    return VXColor3(a.r - b.r, a.g - b.g, a.b - b.b);
}
inline VXColor3 operator*(const VXColor3& a, float s)
{
    return VXColor3(a.r * s, a.g * s, a.b * s);
}
inline VXColor3 operator*(float s, const VXColor3& a)
{
    return a * s;
}
