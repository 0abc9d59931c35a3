// 16-byte aligned 4x4 matrix of four VXVector4a rows (row-vector convention, translation in row 3).
#pragma once

#include "vxvector4a.h"

class VXMatrix4;
class VXQuaternion;

class alignas(16) VXMatrix4a
{
public:
    VXMatrix4a() { setIdentity(); }
    explicit VXMatrix4a(const VXMatrix4& m) { loadu(m); }
    // The rotation of q in rows 0-2, row 3 (0, 0, 0, 1).
    explicit VXMatrix4a(const VXQuaternion& q);
    VXMatrix4a(const VXVector4a& r0, const VXVector4a& r1, const VXVector4a& r2, const VXVector4a& r3)
        : mRow{r0, r1, r2, r3}
    {
    }
    VXMatrix4a(const VXMatrix4a&) = default;
    VXMatrix4a& operator=(const VXMatrix4a&) = default;

    void setIdentity()
    {
        mRow[0].set(1.f, 0.f, 0.f, 0.f);
        mRow[1].set(0.f, 1.f, 0.f, 0.f);
        mRow[2].set(0.f, 0.f, 1.f, 0.f);
        mRow[3].set(0.f, 0.f, 0.f, 1.f);
    }
    void clear()
    {
        for (VXVector4a& row : mRow)
        {
            row.clear();
        }
    }
    void loadu(const VXMatrix4& m);
    void loadu(const float* sixteen)
    {
        for (int i = 0; i < 4; ++i)
        {
            mRow[i] = VXVector4a::loadua(sixteen + 4 * i);
        }
    }
    VXMatrix4 getMatrix4() const;

    template <int N>
    const VXVector4a& getRow() const
    {
        return mRow[N];
    }
    template <int N>
    void setRow(const VXVector4a& row)
    {
        mRow[N] = row;
    }
    const float* getF32ptr() const { return mRow[0].getF32ptr(); }
    VXVector3 getTranslation() const { return mRow[3].getVector3(); }
    void setTranslation(const VXVector4a& t) { mRow[3] = VXVector4a(t.x, t.y, t.z, mRow[3].w); }

    // x.row0 + y.row1 + z.row2 + row3: the point v transformed (v's w ignored).
    VXVector4a affineTransform(const VXVector4a& v) const
    {
        const __m128 r = _mm_add_ps(_mm_mul_ps(v.splatX().mQ, mRow[0].mQ), _mm_mul_ps(v.splatY().mQ, mRow[1].mQ));
        return VXVector4a(_mm_add_ps(r, _mm_add_ps(_mm_mul_ps(v.splatZ().mQ, mRow[2].mQ), mRow[3].mQ)));
    }
    // x.row0 + y.row1 + z.row2: the direction v rotated (no translation).
    VXVector4a rotate(const VXVector4a& v) const
    {
        const __m128 r = _mm_add_ps(_mm_mul_ps(v.splatX().mQ, mRow[0].mQ), _mm_mul_ps(v.splatY().mQ, mRow[1].mQ));
        return VXVector4a(_mm_add_ps(r, _mm_mul_ps(v.splatZ().mQ, mRow[2].mQ)));
    }
    // v . M over all four lanes (w takes part).
    VXVector4a rotate4(const VXVector4a& v) const
    {
        const __m128 r0 = _mm_add_ps(_mm_mul_ps(v.splatX().mQ, mRow[0].mQ), _mm_mul_ps(v.splatY().mQ, mRow[1].mQ));
        const __m128 r1 = _mm_add_ps(_mm_mul_ps(v.splatZ().mQ, mRow[2].mQ), _mm_mul_ps(v.splatW().mQ, mRow[3].mQ));
        return VXVector4a(_mm_add_ps(r0, r1));
    }
    // The axis-aligned box of the eight transformed corners of the box min..max (all four lanes).
    void transformBox(const VXVector4a& min, const VXVector4a& max, VXVector4a& outMin, VXVector4a& outMax) const;

    // this = a . b
    void setMul(const VXMatrix4a& a, const VXMatrix4a& b)
    {
        VXMatrix4a r;
        for (int i = 0; i < 4; ++i)
        {
            r.mRow[i] = b.rotate4(a.mRow[i]);
        }
        *this = r;
    }
    void transpose() { _MM_TRANSPOSE4_PS(mRow[0].mQ, mRow[1].mQ, mRow[2].mQ, mRow[3].mQ); }

    VXVector4a mRow[4];
};

inline VXMatrix4a operator*(const VXMatrix4a& a, const VXMatrix4a& b)
{
    VXMatrix4a r;
    r.setMul(a, b);
    return r;
}
inline VXVector4a operator*(const VXVector4a& v, const VXMatrix4a& m)
{
    return m.rotate4(v);
}
bool operator==(const VXMatrix4a& a, const VXMatrix4a& b);
