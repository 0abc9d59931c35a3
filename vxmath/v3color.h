// Colour of three single-precision components red, green, blue.
#pragma once

class VXSD;

class VXColor3
{
public:
    VXColor3() = default;
    VXColor3(float r, float g, float b) : mV{r, g, b} {}
    explicit VXColor3(const VXSD& sd) { setValue(sd); }
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXColor3& other) const = default;

    static const VXColor3 white;

    float mV[3] = {0.f, 0.f, 0.f};
};
