// Three-component single-precision vector.
#pragma once

#include <cstdint>
#include <string>

class VXSD;

class VXVector3
{
public:
    VXVector3() = default;
    VXVector3(float x, float y, float z) : mV{x, y, z} {}
    explicit VXVector3(const VXSD& sd) { setValue(sd); }
    // An array of three reals x, y, z.
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXVector3& other) const = default;

    // Three reals separated by white space; otherwise false and vector unchanged.
    static bool parseVector3(const std::string& text, VXVector3* vector);

    float mV[3] = {0.f, 0.f, 0.f};
};
