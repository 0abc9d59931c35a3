// Colour of four byte components red, green, blue, alpha.
#pragma once

#include <cstdint>
#include <string>

class VXColor4U
{
public:
    VXColor4U() : r(0), g(0), b(0), a(255) {}
    constexpr VXColor4U(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa = 255) : r(pr), g(pg), b(pb), a(pa) {}
    VXColor4U(const VXColor4U&) = default;
    VXColor4U& operator=(const VXColor4U&) = default;

    void set(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa = 255)
    {
        r = pr;
        g = pg;
        b = pb;
        a = pa;
    }
    uint8_t operator[](int i) const { return mV[i]; }
    uint8_t& operator[](int i) { return mV[i]; }
    // The four bytes as one little-endian word, red in the low byte.
    uint32_t asRGBA() const
    {
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
    }

    // Exactly four whole numbers 0 to 255, "r, g, b, a" or "r g b a"; otherwise false and color unchanged.
    static bool parse(const std::string& text, VXColor4U* color);
    static bool parseColor4U(const std::string& text, VXColor4U* color) { return parse(text, color); }

    static const VXColor4U white;
    static const VXColor4U black;

    union
    {
        struct
        {
            uint8_t r, g, b, a;
        };
        uint8_t mV[4];
    };
};

inline bool operator==(const VXColor4U& x, const VXColor4U& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const VXColor4U& x, const VXColor4U& y)
{
    return !(x == y);
}
