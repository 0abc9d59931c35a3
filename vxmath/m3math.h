// 3x3 rotation matrix, rows = images of the x (at), y (left) and z (up) axes; vectors multiply on the left.
#pragma once

#include "v3dmath.h"
#include "v3math.h"

class VXQuaternion;

class VXMatrix3
{
public:
    VXMatrix3() { setIdentity(); }
    // The rotation matrix of the quaternion.
    explicit VXMatrix3(const VXQuaternion& q);
    // The rotation of angle (radians) about axis.
    VXMatrix3(float angle, const VXVector3& axis);
    VXMatrix3(float angle, const VXVector3d& axis);
    // Roll about x, then pitch about y, then yaw about z (radians).
    VXMatrix3(float roll, float pitch, float yaw);
    VXMatrix3(const VXMatrix3&) = default;
    VXMatrix3& operator=(const VXMatrix3&) = default;

    void setIdentity();
    void setZero();
    const VXMatrix3& setRows(const VXVector3& at, const VXVector3& left, const VXVector3& up);
    VXVector3 getAtRow() const { return VXVector3(mMatrix[0][0], mMatrix[0][1], mMatrix[0][2]); }
    VXVector3 getLeftRow() const { return VXVector3(mMatrix[1][0], mMatrix[1][1], mMatrix[1][2]); }
    VXVector3 getUpRow() const { return VXVector3(mMatrix[2][0], mMatrix[2][1], mMatrix[2][2]); }
    VXVector3 getRow(int row) const { return VXVector3(mMatrix[row][0], mMatrix[row][1], mMatrix[row][2]); }

    const VXMatrix3& transpose();
    // Ordinary inverse; a matrix whose determinant is not above 1e-6 in size is left unchanged.
    const VXMatrix3& invert();
    float determinant() const;
    // Re-orthonormalises the rows, keeping the direction of row 0 and the plane of rows 0 and 1.
    const VXMatrix3& orthogonalize();
    VXQuaternion toQuaternion() const;

    const VXMatrix3& operator*=(const VXMatrix3& b);

    float mMatrix[3][3];
};

VXMatrix3 operator*(const VXMatrix3& a, const VXMatrix3& b);
// v . M
VXVector3 operator*(const VXVector3& v, const VXMatrix3& m);
VXVector3d operator*(const VXVector3d& v, const VXMatrix3& m);
bool operator==(const VXMatrix3& a, const VXMatrix3& b);
// True when any element differs; a NaN element always differs.
bool operator!=(const VXMatrix3& a, const VXMatrix3& b);
