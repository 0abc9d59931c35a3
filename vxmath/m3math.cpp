// 3x3 rotation matrix.
#include "m3math.h"

#include "vxquaternion.h"

#include <cmath>

namespace
{
void rotationOf(const VXQuaternion& q, float m[3][3])
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    m[0][0] = 1.f - 2.f * (y * y + z * z);
    m[0][1] = 2.f * (x * y + w * z);
    m[0][2] = 2.f * (x * z - w * y);
    m[1][0] = 2.f * (x * y - w * z);
    m[1][1] = 1.f - 2.f * (x * x + z * z);
    m[1][2] = 2.f * (y * z + w * x);
    m[2][0] = 2.f * (x * z + w * y);
    m[2][1] = 2.f * (y * z - w * x);
    m[2][2] = 1.f - 2.f * (x * x + y * y);
}
} // namespace

VXMatrix3::VXMatrix3(const VXQuaternion& q)
{
    rotationOf(q, mMatrix);
}

VXMatrix3::VXMatrix3(float angle, const VXVector3& axis)
{
    VXQuaternion q;
    q.setAngleAxis(angle, axis);
    rotationOf(q, mMatrix);
}

VXMatrix3::VXMatrix3(float angle, const VXVector3d& axis) : VXMatrix3(angle, VXVector3(axis)) {}

VXMatrix3::VXMatrix3(float roll, float pitch, float yaw)
{
    const float cr = std::cos(roll);
    const float sr = std::sin(roll);
    const float cp = std::cos(pitch);
    const float sp = std::sin(pitch);
    const float cy = std::cos(yaw);
    const float sy = std::sin(yaw);
    mMatrix[0][0] = cy * cp;
    mMatrix[0][1] = sp * sr * cy + sy * cr;
    mMatrix[0][2] = sy * sr - sp * cr * cy;
    mMatrix[1][0] = -cp * sy;
    mMatrix[1][1] = cy * cr - sp * sr * sy;
    mMatrix[1][2] = sp * cr * sy + cy * sr;
    mMatrix[2][0] = sp;
    mMatrix[2][1] = -sr * cp;
    mMatrix[2][2] = cp * cr;
}

void VXMatrix3::setIdentity()
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            mMatrix[i][j] = i == j ? 1.f : 0.f;
        }
    }
}

void VXMatrix3::setZero()
{
    for (auto& row : mMatrix)
    {
        for (float& e : row)
        {
            e = 0.f;
        }
    }
}

const VXMatrix3& VXMatrix3::setRows(const VXVector3& at, const VXVector3& left, const VXVector3& up)
{
    const VXVector3* rows[3] = {&at, &left, &up};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            mMatrix[i][j] = (*rows[i])[j];
        }
    }
    return *this;
}

const VXMatrix3& VXMatrix3::transpose()
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = i + 1; j < 3; ++j)
        {
            const float t = mMatrix[i][j];
            mMatrix[i][j] = mMatrix[j][i];
            mMatrix[j][i] = t;
        }
    }
    return *this;
}

float VXMatrix3::determinant() const
{
    const auto& m = mMatrix;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) + m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

const VXMatrix3& VXMatrix3::invert()
{
    const float det = determinant();
    if (!(std::fabs(det) > 0.000001f))
    {
        return *this;
    }
    const auto& m = mMatrix;
    float r[3][3];
    r[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    r[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    r[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    r[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    r[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    r[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    r[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    r[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    r[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const float inv = 1.f / det;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            mMatrix[i][j] = r[i][j] * inv;
        }
    }
    return *this;
}

const VXMatrix3& VXMatrix3::orthogonalize()
{
    VXVector3 r0 = getAtRow();
    VXVector3 r1 = getLeftRow();
    r0.normalize();
    r1 -= (r0 * r1) * r0;
    r1.normalize();
    return setRows(r0, r1, r0 % r1);
}

VXQuaternion VXMatrix3::toQuaternion() const
{
    const auto& m = mMatrix;
    VXQuaternion q;
    const float tr = m[0][0] + m[1][1] + m[2][2];
    if (tr > 0.f)
    {
        float s = std::sqrt(tr + 1.f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m[1][2] - m[2][1]) * s;
        q.y = (m[2][0] - m[0][2]) * s;
        q.z = (m[0][1] - m[1][0]) * s;
        return q;
    }
    static const int kNext[3] = {1, 2, 0};
    int i = 0;
    if (m[1][1] > m[0][0])
    {
        i = 1;
    }
    if (m[2][2] > m[i][i])
    {
        i = 2;
    }
    const int j = kNext[i];
    const int k = kNext[j];
    float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.f);
    q.mQ[i] = s * 0.5f;
    if (s != 0.f)
    {
        s = 0.5f / s;
    }
    q.w = (m[j][k] - m[k][j]) * s;
    q.mQ[j] = (m[i][j] + m[j][i]) * s;
    q.mQ[k] = (m[i][k] + m[k][i]) * s;
    q.normalize();
    return q;
}

const VXMatrix3& VXMatrix3::operator*=(const VXMatrix3& b)
{
    return *this = *this * b;
}

VXMatrix3 operator*(const VXMatrix3& a, const VXMatrix3& b)
{
    VXMatrix3 r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            r.mMatrix[i][j] = a.mMatrix[i][0] * b.mMatrix[0][j] + a.mMatrix[i][1] * b.mMatrix[1][j] +
                              a.mMatrix[i][2] * b.mMatrix[2][j];
        }
    }
    return r;
}

VXVector3 operator*(const VXVector3& v, const VXMatrix3& m)
{
    return VXVector3(v.x * m.mMatrix[0][0] + v.y * m.mMatrix[1][0] + v.z * m.mMatrix[2][0],
                     v.x * m.mMatrix[0][1] + v.y * m.mMatrix[1][1] + v.z * m.mMatrix[2][1],
                     v.x * m.mMatrix[0][2] + v.y * m.mMatrix[1][2] + v.z * m.mMatrix[2][2]);
}

VXVector3d operator*(const VXVector3d& v, const VXMatrix3& m)
{
    const auto& e = m.mMatrix;
    return VXVector3d(v.x * e[0][0] + v.y * e[1][0] + v.z * e[2][0], v.x * e[0][1] + v.y * e[1][1] + v.z * e[2][1],
                      v.x * e[0][2] + v.y * e[1][2] + v.z * e[2][2]);
}

bool operator==(const VXMatrix3& a, const VXMatrix3& b)
{
    return !(a != b);
}

bool operator!=(const VXMatrix3& a, const VXMatrix3& b)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (!(a.mMatrix[i][j] == b.mMatrix[i][j]))
            {
                return true;
            }
        }
    }
    return false;
}
