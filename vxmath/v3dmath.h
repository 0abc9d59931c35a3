// Three-component double-precision vector, for global positions.
#pragma once

#include <string>

class VXSD;

class VXVector3d
{
public:
    VXVector3d() = default;
    VXVector3d(double x, double y, double z) : mdV{x, y, z} {}
    explicit VXVector3d(const VXSD& sd) { setValue(sd); }
    // An array of three reals.
    VXSD getValue() const;
    void setValue(const VXSD& sd);
    bool operator==(const VXVector3d& other) const = default;

    // Three double-precision reals separated by white space; otherwise false and vector unchanged.
    static bool parseVector3d(const std::string& text, VXVector3d* vector);

    double mdV[3] = {0.0, 0.0, 0.0};
};
