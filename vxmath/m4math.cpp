// 4x4 transform matrix.
#include "m4math.h"

#include "vxmathsd.h"
#include "vxquaternion.h"

#include <ostream>

VXMatrix4::VXMatrix4(const VXMatrix3& m3)
{
    setIdentity();
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            mMatrix[i][j] = m3.mMatrix[i][j];
        }
    }
}

VXMatrix4::VXMatrix4(const VXQuaternion& q) : VXMatrix4(VXMatrix3(q)) {}

VXMatrix4::VXMatrix4(const VXQuaternion& q, const VXVector4& pos) : VXMatrix4(VXMatrix3(q))
{
    setTranslation(pos.x, pos.y, pos.z);
}

VXMatrix4::VXMatrix4(float angle, const VXVector4& axis)
    : VXMatrix4(VXMatrix3(angle, VXVector3(axis.x, axis.y, axis.z)))
{
}

VXMatrix4::VXMatrix4(float angle, const VXVector4& axis, const VXVector4& pos) : VXMatrix4(angle, axis)
{
    setTranslation(pos.x, pos.y, pos.z);
}

VXMatrix4::VXMatrix4(float roll, float pitch, float yaw) : VXMatrix4(VXMatrix3(roll, pitch, yaw)) {}

VXMatrix4::VXMatrix4(const VXVector4& at, const VXVector4& left, const VXVector4& up, const VXVector4& pos)
{
    const VXVector4* rows[4] = {&at, &left, &up, &pos};
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            mMatrix[i][j] = (*rows[i])[j];
        }
    }
}

VXMatrix4::VXMatrix4(const float* values)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            mMatrix[i][j] = values[4 * i + j];
        }
    }
}

void VXMatrix4::setIdentity()
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            mMatrix[i][j] = i == j ? 1.f : 0.f;
        }
    }
}

void VXMatrix4::setZero()
{
    for (auto& row : mMatrix)
    {
        for (float& e : row)
        {
            e = 0.f;
        }
    }
}

const VXMatrix4& VXMatrix4::initScale(const VXVector3& s)
{
    setIdentity();
    mMatrix[0][0] = s.x;
    mMatrix[1][1] = s.y;
    mMatrix[2][2] = s.z;
    return *this;
}

const VXMatrix4& VXMatrix4::initAll(const VXVector3& s, const VXQuaternion& q, const VXVector3& p)
{
    const VXMatrix3 r(q);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            mMatrix[i][j] = r.mMatrix[i][j] * s[i];
        }
    }
    mMatrix[3][0] = p.x;
    mMatrix[3][1] = p.y;
    mMatrix[3][2] = p.z;
    mMatrix[3][3] = 1.f;
    return *this;
}

const VXMatrix4& VXMatrix4::initRotation(const VXQuaternion& q)
{
    return *this = VXMatrix4(q);
}

VXMatrix3 VXMatrix4::getMatrix3() const
{
    VXMatrix3 m;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            m.mMatrix[i][j] = mMatrix[i][j];
        }
    }
    return m;
}

const VXMatrix4& VXMatrix4::operator*=(const VXMatrix4& b)
{
    return *this = *this * b;
}

const VXMatrix4& VXMatrix4::rotate(const VXQuaternion& q)
{
    return *this *= VXMatrix4(q);
}

const VXMatrix4& VXMatrix4::transpose()
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = i + 1; j < 4; ++j)
        {
            const float t = mMatrix[i][j];
            mMatrix[i][j] = mMatrix[j][i];
            mMatrix[j][i] = t;
        }
    }
    return *this;
}

const VXMatrix4& VXMatrix4::invert()
{
    const VXVector3 t = getTranslation();
    const VXVector3 r0 = getRow3(0);
    const VXVector3 r1 = getRow3(1);
    const VXVector3 r2 = getRow3(2);
    const VXVector3* rows[3] = {&r0, &r1, &r2};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            mMatrix[i][j] = (*rows[j])[i];
        }
        mMatrix[i][3] = 0.f;
    }
    setTranslation(-(t * r0), -(t * r1), -(t * r2));
    return *this;
}

float VXMatrix4::determinant() const
{
    const auto& m = mMatrix;
    // Cofactor expansion along row 0 using 2x2 minors of rows 2 and 3.
    const float s0 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const float s1 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const float s2 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const float s3 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const float s4 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const float s5 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    const float c0 = m[1][1] * s5 - m[1][2] * s4 + m[1][3] * s3;
    const float c1 = m[1][0] * s5 - m[1][2] * s2 + m[1][3] * s1;
    const float c2 = m[1][0] * s4 - m[1][1] * s2 + m[1][3] * s0;
    const float c3 = m[1][0] * s3 - m[1][1] * s1 + m[1][2] * s0;
    return m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
}

VXQuaternion VXMatrix4::toQuaternion() const
{
    return getMatrix3().toQuaternion();
}

void VXMatrix4::clearTinyTerms()
{
    constexpr float kTiny = 1.1920929e-7f;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (mMatrix[i][j] > -kTiny && mMatrix[i][j] < kTiny)
            {
                mMatrix[i][j] = 0.f;
            }
        }
    }
}

VXSD VXMatrix4::getValue() const
{
    VXSD sd = VXSD::emptyArray(16);
    for (const auto& row : mMatrix)
    {
        for (float e : row)
        {
            sd.append(VXSD(static_cast<double>(e)));
        }
    }
    return sd;
}

void VXMatrix4::setValue(const VXSD& sd)
{
    for (int i = 0; i < 16; ++i)
    {
        mMatrix[i / 4][i % 4] = static_cast<float>(sd.get(i).asReal());
    }
}

VXMatrix4 operator*(const VXMatrix4& a, const VXMatrix4& b)
{
    VXMatrix4 r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            r.mMatrix[i][j] = a.mMatrix[i][0] * b.mMatrix[0][j] + a.mMatrix[i][1] * b.mMatrix[1][j] +
                              a.mMatrix[i][2] * b.mMatrix[2][j] + a.mMatrix[i][3] * b.mMatrix[3][j];
        }
    }
    return r;
}

bool operator==(const VXMatrix4& a, const VXMatrix4& b)
{
    return !(a != b);
}

bool operator!=(const VXMatrix4& a, const VXMatrix4& b)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            if (!(a.mMatrix[i][j] == b.mMatrix[i][j]))
            {
                return true;
            }
        }
    }
    return false;
}

bool operator<(const VXMatrix4& a, const VXMatrix4& b)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            if (!(a.mMatrix[i][j] == b.mMatrix[i][j]))
            {
                return a.mMatrix[i][j] < b.mMatrix[i][j];
            }
        }
    }
    return false;
}

std::ostream& operator<<(std::ostream& out, const VXMatrix4& m)
{
    out << "{ ";
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            out << "; ";
        }
        for (int j = 0; j < 4; ++j)
        {
            if (j > 0)
            {
                out << ", ";
            }
            out << m.mMatrix[i][j];
        }
    }
    return out << " }";
}
