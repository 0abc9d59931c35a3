// Colour of four single-precision components red, green, blue, alpha.
#pragma once

#include <iosfwd>
#include <string>

class VXSD;
class VXColor3;
class VXColor4U;

class VXColor4
{
public:
    VXColor4() : r(0.f), g(0.f), b(0.f), a(1.f) {}
    constexpr VXColor4(float pr, float pg, float pb, float pa = 1.f) : r(pr), g(pg), b(pb), a(pa) {}
    // Each byte times 1/255.
    explicit VXColor4(const VXColor4U& c);
    VXColor4(const VXColor3& c, float alpha);
    // (0, 0, 0, 1), then setValue.
    explicit VXColor4(const VXSD& sd) : r(0.f), g(0.f), b(0.f), a(1.f) { setValue(sd); }
    VXColor4(const VXColor4&) = default;
    VXColor4& operator=(const VXColor4&) = default;

    // An array of four reals r, g, b, a.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    void set(float pr, float pg, float pb, float pa = 1.f)
    {
        r = pr;
        g = pg;
        b = pb;
        a = pa;
    }
    float operator[](int i) const { return mV[i]; }
    float& operator[](int i) { return mV[i]; }

    // Each component rounded to the nearest byte and clamped to 0..255.
    VXColor4U toColor4U() const;
    // Hue, saturation and lightness in [0, 1] from r, g, b; null outputs are skipped.
    void getHSL(float* hue, float* saturation, float* lightness) const;
    // Sets r, g, b; alpha is kept.
    void setHSL(float hue, float saturation, float lightness);

    // A colour name ("red5", "clear"...) or a list of three or four numbers separated by commas or spaces,
    // on the 0-to-1 or the 0-to-255 scale. An unknown name or a list of two numbers is only warned about
    // (the colour stays as it was, or gets blue 0 and alpha 1) and still returns true; an empty text, a
    // text of separators only or a null color returns false.
    static bool parseColor(const std::string& text, VXColor4* color);
    // Exactly four reals, "r, g, b, a" or "r g b a", taken as they are; otherwise false and color unchanged.
    static bool parseNumbers(const std::string& text, VXColor4* color);
    static bool parseColor4(const std::string& text, VXColor4* color) { return parseNumbers(text, color); }

    static const VXColor4 white;
    static const VXColor4 black;
    static const VXColor4 transparent;

    union
    {
        struct
        {
            float r, g, b, a;
        };
        float mV[4];
    };
};

inline bool operator==(const VXColor4& x, const VXColor4& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const VXColor4& x, const VXColor4& y)
{
    return !(x == y);
}
inline VXColor4 operator+(const VXColor4& x, const VXColor4& y)
{
    return VXColor4(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline VXColor4 operator-(const VXColor4& x, const VXColor4& y)
{
    return VXColor4(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
inline VXColor4 operator*(const VXColor4& x, float s)
{
    return VXColor4(x.r * s, x.g * s, x.b * s, x.a * s);
}
inline VXColor4 operator*(float s, const VXColor4& x)
{
    return x * s;
}

// Text form "{ r, g, b, a }", used in out-of-range warnings.
std::ostream& operator<<(std::ostream& out, const VXColor4& color);
