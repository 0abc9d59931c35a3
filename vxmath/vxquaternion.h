// Rotation as a quaternion x, y, z, w.
#pragma once

#include <string>

class VXSD;

class VXQuaternion
{
public:
    VXQuaternion() = default;
    VXQuaternion(float x, float y, float z, float w) : mQ{x, y, z, w} {}
    // From an array of four reals x, y, z, w.
    explicit VXQuaternion(const VXSD& sd);
    VXSD getValue() const;
    bool operator==(const VXQuaternion& other) const = default;

    // Scales to unit length; a quaternion too short (or not finite) to scale becomes the identity.
    void normalize();

    // Four reals x y z w separated by white space, then normalised; otherwise false and quat unchanged.
    static bool parseQuat(const std::string& text, VXQuaternion* quat);

    float mQ[4] = {0.f, 0.f, 0.f, 1.f};
};
