// Colour of four single-precision components red, green, blue, alpha.
#pragma once

#include <iosfwd>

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

    static const VXColor4 white;
    static const VXColor4 black;

    float mV[4] = {0.f, 0.f, 0.f, 1.f};
};

// Text form "{ r, g, b, a }", used in out-of-range warnings.
std::ostream& operator<<(std::ostream& out, const VXColor4& color);
