// Colour of four single-precision components red, green, blue, alpha.
#pragma once

#include <iosfwd>
#include <string>

class VXSD;

class VXColor4
{
public:
    VXColor4() = default;
    VXColor4(float r, float g, float b, float a) : mV{r, g, b, a} {}
    explicit VXColor4(const VXSD& sd) { setValue(sd); }
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXColor4& other) const = default;

    // A colour name ("red5", "clear"...) or a list of three or four numbers separated by commas or spaces,
    // on the 0-to-1 or the 0-to-255 scale. An unknown name or a list of two numbers is only warned about
    // (the colour stays as it was, or gets blue 0 and alpha 1) and still returns true; an empty text, a
    // text of separators only or a null color returns false.
    static bool parseColor(const std::string& text, VXColor4* color);
    // Exactly four reals, "r, g, b, a" or "r g b a", taken as they are; otherwise false and color unchanged.
    static bool parseColor4(const std::string& text, VXColor4* color);

    static const VXColor4 white;
    static const VXColor4 black;

    float mV[4] = {0.f, 0.f, 0.f, 1.f};
};

// Text form "{ r, g, b, a }", used in out-of-range warnings.
std::ostream& operator<<(std::ostream& out, const VXColor4& color);
