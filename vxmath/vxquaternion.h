// Rotation as a quaternion x, y, z, w.
#pragma once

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

    float mQ[4] = {0.f, 0.f, 0.f, 1.f};
};
