// 4x4 transform matrix: rows 0-2 the rotated and scaled axes, row 3 the translation; vectors multiply on the left.
#pragma once

#include "m3math.h"
#include "v3math.h"
#include "v4math.h"

#include <iosfwd>

class VXSD;
class VXQuaternion;

class VXMatrix4
{
public:
    VXMatrix4() { setIdentity(); }
    // m3 in the upper 3x3, no translation.
    explicit VXMatrix4(const VXMatrix3& m3);
    // The rotation of q, no translation.
    explicit VXMatrix4(const VXQuaternion& q);
    // The rotation of q with the translation (pos.x, pos.y, pos.z).
    VXMatrix4(const VXQuaternion& q, const VXVector4& pos);
    VXMatrix4(float angle, const VXVector4& axis);
    VXMatrix4(float angle, const VXVector4& axis, const VXVector4& pos);
    VXMatrix4(float roll, float pitch, float yaw);
    // The four rows.
    VXMatrix4(const VXVector4& at, const VXVector4& left, const VXVector4& up, const VXVector4& pos);
    // Sixteen floats, row by row.
    explicit VXMatrix4(const float* values);
    VXMatrix4(const VXMatrix4&) = default;
    VXMatrix4& operator=(const VXMatrix4&) = default;

    void setIdentity();
    void setZero();
    const VXMatrix4& initScale(const VXVector3& s);
    // Rows 0-2 the rotation of q scaled by s.x, s.y, s.z; row 3 (p, 1). Column 3 of rows 0-2 is not written.
    const VXMatrix4& initAll(const VXVector3& s, const VXQuaternion& q, const VXVector3& p);
    const VXMatrix4& initRotation(const VXQuaternion& q);

    void setAtRow(const VXVector3& v) { setRow3(0, v); }
    void setLeftRow(const VXVector3& v) { setRow3(1, v); }
    void setUpRow(const VXVector3& v) { setRow3(2, v); }
    void setAtColumn(const VXVector3& v) { setColumn3(0, v); }
    void setLeftColumn(const VXVector3& v) { setColumn3(1, v); }
    void setUpColumn(const VXVector3& v) { setColumn3(2, v); }
    void setTranslation(const VXVector3& t) { setTranslation(t.x, t.y, t.z); }
    void setTranslation(float tx, float ty, float tz)
    {
        mMatrix[3][0] = tx;
        mMatrix[3][1] = ty;
        mMatrix[3][2] = tz;
    }
    const VXMatrix4& translate(const VXVector3& t)
    {
        mMatrix[3][0] += t.x;
        mMatrix[3][1] += t.y;
        mMatrix[3][2] += t.z;
        return *this;
    }
    VXVector3 getTranslation() const { return VXVector3(mMatrix[3][0], mMatrix[3][1], mMatrix[3][2]); }
    VXVector3 getRow3(int row) const { return VXVector3(mMatrix[row][0], mMatrix[row][1], mMatrix[row][2]); }
    VXVector4 getRow4(int row) const
    {
        return VXVector4(mMatrix[row][0], mMatrix[row][1], mMatrix[row][2], mMatrix[row][3]);
    }
    VXVector3 getFwdRow() const { return getRow3(0); }
    VXVector4 getAtRow4() const { return getRow4(0); }
    VXVector4 getLeftRow4() const { return getRow4(1); }
    VXVector4 getUpRow4() const { return getRow4(2); }
    VXMatrix3 getMatrix3() const;

    // this = this . B
    const VXMatrix4& operator*=(const VXMatrix4& b);
    // this = this . M(q): the rotation comes after the existing transform.
    const VXMatrix4& rotate(const VXQuaternion& q);
    const VXMatrix4& transpose();
    // Inverse of a rigid transform (rotation rows, translation row); scale or shear is not handled.
    const VXMatrix4& invert();
    float determinant() const;
    VXQuaternion toQuaternion() const;
    // Zeroes rotation/scale elements strictly between -2^-23 and 2^-23.
    void clearTinyTerms();
    // v times the upper 3x3 (no translation).
    VXVector3 rotateVector(const VXVector3& v) const
    {
        return VXVector3(v.x * mMatrix[0][0] + v.y * mMatrix[1][0] + v.z * mMatrix[2][0],
                         v.x * mMatrix[0][1] + v.y * mMatrix[1][1] + v.z * mMatrix[2][1],
                         v.x * mMatrix[0][2] + v.y * mMatrix[1][2] + v.z * mMatrix[2][2]);
    }
    // The point v transformed: v times the upper 3x3 plus the translation.
    VXVector3 transformPoint(const VXVector3& v) const
    {
        return VXVector3(v.x * mMatrix[0][0] + v.y * mMatrix[1][0] + v.z * mMatrix[2][0] + mMatrix[3][0],
                         v.x * mMatrix[0][1] + v.y * mMatrix[1][1] + v.z * mMatrix[2][1] + mMatrix[3][1],
                         v.x * mMatrix[0][2] + v.y * mMatrix[1][2] + v.z * mMatrix[2][2] + mMatrix[3][2]);
    }

    // An array of sixteen reals, row by row.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    const float* getF32ptr() const { return &mMatrix[0][0]; }

    float mMatrix[4][4];

private:
    void setRow3(int row, const VXVector3& v)
    {
        mMatrix[row][0] = v.x;
        mMatrix[row][1] = v.y;
        mMatrix[row][2] = v.z;
    }
    void setColumn3(int col, const VXVector3& v)
    {
        mMatrix[0][col] = v.x;
        mMatrix[1][col] = v.y;
        mMatrix[2][col] = v.z;
    }
};

VXMatrix4 operator*(const VXMatrix4& a, const VXMatrix4& b);
// v . M over all four components.
inline VXVector4 operator*(const VXVector4& v, const VXMatrix4& m)
{
    return VXVector4(v.x * m.mMatrix[0][0] + v.y * m.mMatrix[1][0] + v.z * m.mMatrix[2][0] + v.w * m.mMatrix[3][0],
                     v.x * m.mMatrix[0][1] + v.y * m.mMatrix[1][1] + v.z * m.mMatrix[2][1] + v.w * m.mMatrix[3][1],
                     v.x * m.mMatrix[0][2] + v.y * m.mMatrix[1][2] + v.z * m.mMatrix[2][2] + v.w * m.mMatrix[3][2],
                     v.x * m.mMatrix[0][3] + v.y * m.mMatrix[1][3] + v.z * m.mMatrix[2][3] + v.w * m.mMatrix[3][3]);
}
// The point v (w = 1) transformed, x, y, z of the result.
inline VXVector3 operator*(const VXVector3& v, const VXMatrix4& m)
{
    return m.transformPoint(v);
}
bool operator==(const VXMatrix4& a, const VXMatrix4& b);
bool operator!=(const VXMatrix4& a, const VXMatrix4& b);
// Elements compared in row order; the first unequal pair decides (false when either is NaN).
bool operator<(const VXMatrix4& a, const VXMatrix4& b);
// "{ a, b, c, d; e, f, g, h; ... }"
std::ostream& operator<<(std::ostream& out, const VXMatrix4& m);
