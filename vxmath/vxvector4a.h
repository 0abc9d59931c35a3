// Four-lane 16-byte aligned vector of the SIMD geometry code; the w lane rides along where a 3-vector is meant.
#pragma once

#include "v3math.h"

#include <cmath>
#include <emmintrin.h>
#include <xmmintrin.h>

class alignas(16) VXVector4a
{
public:
    VXVector4a() : mQ(_mm_setzero_ps()) {}
    VXVector4a(float px, float py, float pz, float pw = 0.f) : mQ(_mm_setr_ps(px, py, pz, pw)) {}
    VXVector4a(__m128 q) : mQ(q) {}
    explicit VXVector4a(const VXVector3& v, float pw = 0.f) : mQ(_mm_setr_ps(v.x, v.y, v.z, pw)) {}
    VXVector4a(const VXVector4a&) = default;
    VXVector4a& operator=(const VXVector4a&) = default;

    operator __m128() const { return mQ; }

    // All four lanes equal to f.
    static VXVector4a broadcast(float f) { return VXVector4a(_mm_set1_ps(f)); }
    static VXVector4a zero() { return VXVector4a(_mm_setzero_ps()); }
    // Four floats from 16-byte aligned memory, from any memory, or three floats plus a given w.
    static VXVector4a load4a(const float* p) { return VXVector4a(_mm_load_ps(p)); }
    static VXVector4a loadua(const float* p) { return VXVector4a(_mm_loadu_ps(p)); }
    static VXVector4a load3(const float* p, float pw = 0.f) { return VXVector4a(p[0], p[1], p[2], pw); }
    void store4a(float* p) const { _mm_store_ps(p, mQ); }
    void storeu(float* p) const { _mm_storeu_ps(p, mQ); }
    void store3(float* p) const
    {
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }

    void set(float px, float py, float pz, float pw = 0.f) { mQ = _mm_setr_ps(px, py, pz, pw); }
    void clear() { mQ = _mm_setzero_ps(); }
    void splat(float f) { mQ = _mm_set1_ps(f); }
    // Lane N in all four lanes.
    template <int N>
    VXVector4a splat() const
    {
        return VXVector4a(_mm_shuffle_ps(mQ, mQ, _MM_SHUFFLE(N, N, N, N)));
    }
    VXVector4a splatX() const { return splat<0>(); }
    VXVector4a splatY() const { return splat<1>(); }
    VXVector4a splatZ() const { return splat<2>(); }
    VXVector4a splatW() const { return splat<3>(); }
    template <int N>
    float getScalarAt() const
    {
        return mV[N];
    }
    float operator[](int i) const { return mV[i]; }
    float& operator[](int i) { return mV[i]; }
    const float* getF32ptr() const { return mV; }
    float* getF32ptr() { return mV; }
    VXVector3 getVector3() const { return VXVector3(x, y, z); }
    // w replaced, the other lanes kept.
    void setW(float pw) { w = pw; }

    VXVector4a& operator+=(const VXVector4a& b)
    {
        mQ = _mm_add_ps(mQ, b.mQ);
        return *this;
    }
    VXVector4a& operator-=(const VXVector4a& b)
    {
        mQ = _mm_sub_ps(mQ, b.mQ);
        return *this;
    }
    VXVector4a& operator*=(const VXVector4a& b)
    {
        mQ = _mm_mul_ps(mQ, b.mQ);
        return *this;
    }
    VXVector4a& operator/=(const VXVector4a& b)
    {
        mQ = _mm_div_ps(mQ, b.mQ);
        return *this;
    }
    VXVector4a& operator*=(float s)
    {
        mQ = _mm_mul_ps(mQ, _mm_set1_ps(s));
        return *this;
    }
    VXVector4a& operator/=(float s)
    {
        mQ = _mm_div_ps(mQ, _mm_set1_ps(s));
        return *this;
    }

    // Sum of the x, y, z lane products in all four lanes.
    VXVector4a dot3v(const VXVector4a& b) const
    {
        const __m128 p = _mm_mul_ps(mQ, b.mQ);
        const __m128 yy = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 zz = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 xx = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
        return VXVector4a(_mm_add_ps(_mm_add_ps(xx, yy), zz));
    }
    float dot3(const VXVector4a& b) const
    {
        const __m128 p = _mm_mul_ps(mQ, b.mQ);
        const __m128 yy = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 zz = _mm_movehl_ps(p, p);
        return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(p, yy), zz));
    }
    float dot4(const VXVector4a& b) const
    {
        const __m128 p = _mm_mul_ps(mQ, b.mQ);
        const __m128 s = _mm_add_ps(p, _mm_movehl_ps(p, p));
        return _mm_cvtss_f32(_mm_add_ss(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1))));
    }
    // Right-handed cross product of the x, y, z lanes; w comes out 0 (for finite input).
    VXVector4a cross3(const VXVector4a& b) const
    {
        const __m128 a_yzx = _mm_shuffle_ps(mQ, mQ, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 b_yzx = _mm_shuffle_ps(b.mQ, b.mQ, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 c = _mm_sub_ps(_mm_mul_ps(mQ, b_yzx), _mm_mul_ps(a_yzx, b.mQ));
        return VXVector4a(_mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1)));
    }
    float lengthSquared3() const { return dot3(*this); }
    float length3() const { return std::sqrt(dot3(*this)); }
    // Divides all four lanes by the x, y, z length and returns that length; a vector not longer than 1e-7
    // becomes zero in all lanes and 0 is returned.
    float normalize3()
    {
        const float len = length3();
        if (len > 1e-7f) [[likely]]
        {
            mQ = _mm_div_ps(mQ, _mm_set1_ps(len));
            return len;
        }
        clear();
        return 0.f;
    }
    // Scales all four lanes by the approximate reciprocal of the x, y, z length (relative error at most
    // 1.5 * 2^-12, no refinement). A zero vector gives non-finite lanes: callers test the length first.
    void normalize3fast() { mQ = _mm_mul_ps(mQ, _mm_rsqrt_ps(dot3v(*this).mQ)); }
    VXVector4a getNormalized3fast() const
    {
        VXVector4a v(*this);
        v.normalize3fast();
        return v;
    }
    VXVector4a abs() const { return VXVector4a(_mm_andnot_ps(_mm_set1_ps(-0.f), mQ)); }
    bool isFinite3() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool isFinite4() const { return isFinite3() && std::isfinite(w); }
    // Lanes equal within tolerance.
    bool equals3(const VXVector4a& b, float tolerance = 1e-3f) const
    {
        return (_mm_movemask_ps(_mm_cmpgt_ps(VXVector4a(_mm_sub_ps(mQ, b.mQ)).abs().mQ, _mm_set1_ps(tolerance))) &
                0x7) == 0;
    }
    bool equals4(const VXVector4a& b, float tolerance = 1e-3f) const
    {
        return _mm_movemask_ps(_mm_cmpgt_ps(VXVector4a(_mm_sub_ps(mQ, b.mQ)).abs().mQ, _mm_set1_ps(tolerance))) == 0;
    }
    // Bit i set where lane i of this is below (above) lane i of b.
    int lessThanMask(const VXVector4a& b) const { return _mm_movemask_ps(_mm_cmplt_ps(mQ, b.mQ)); }
    int greaterThanMask(const VXVector4a& b) const { return _mm_movemask_ps(_mm_cmpgt_ps(mQ, b.mQ)); }
    int lessEqualMask(const VXVector4a& b) const { return _mm_movemask_ps(_mm_cmple_ps(mQ, b.mQ)); }
    int greaterEqualMask(const VXVector4a& b) const { return _mm_movemask_ps(_mm_cmpge_ps(mQ, b.mQ)); }

    // Lane-wise minimum and maximum.
    static VXVector4a min(const VXVector4a& a, const VXVector4a& b) { return VXVector4a(_mm_min_ps(a.mQ, b.mQ)); }
    static VXVector4a max(const VXVector4a& a, const VXVector4a& b) { return VXVector4a(_mm_max_ps(a.mQ, b.mQ)); }
    void setMin(const VXVector4a& a, const VXVector4a& b) { mQ = _mm_min_ps(a.mQ, b.mQ); }
    void setMax(const VXVector4a& a, const VXVector4a& b) { mQ = _mm_max_ps(a.mQ, b.mQ); }
    // a + (b - a) t in all lanes.
    static VXVector4a lerp(const VXVector4a& a, const VXVector4a& b, float t)
    {
        return VXVector4a(_mm_add_ps(a.mQ, _mm_mul_ps(_mm_sub_ps(b.mQ, a.mQ), _mm_set1_ps(t))));
    }

    union
    {
        __m128 mQ;
        struct
        {
            float x, y, z, w;
        };
        float mV[4];
    };
};

inline VXVector4a operator+(const VXVector4a& a, const VXVector4a& b)
{
    return VXVector4a(_mm_add_ps(a.mQ, b.mQ));
}
inline VXVector4a operator-(const VXVector4a& a, const VXVector4a& b)
{
    return VXVector4a(_mm_sub_ps(a.mQ, b.mQ));
}
// Lane-wise product and quotient.
inline VXVector4a operator*(const VXVector4a& a, const VXVector4a& b)
{
    return VXVector4a(_mm_mul_ps(a.mQ, b.mQ));
}
inline VXVector4a operator/(const VXVector4a& a, const VXVector4a& b)
{
    return VXVector4a(_mm_div_ps(a.mQ, b.mQ));
}
inline VXVector4a operator*(const VXVector4a& a, float s)
{
    return VXVector4a(_mm_mul_ps(a.mQ, _mm_set1_ps(s)));
}
inline VXVector4a operator*(float s, const VXVector4a& a)
{
    return a * s;
}
inline VXVector4a operator/(const VXVector4a& a, float s)
{
    return VXVector4a(_mm_div_ps(a.mQ, _mm_set1_ps(s)));
}
inline VXVector4a operator-(const VXVector4a& a)
{
    return VXVector4a(_mm_xor_ps(a.mQ, _mm_set1_ps(-0.f)));
}
// All four lanes exactly equal (a NaN lane is never equal).
inline bool operator==(const VXVector4a& a, const VXVector4a& b)
{
    return _mm_movemask_ps(_mm_cmpeq_ps(a.mQ, b.mQ)) == 0xF;
}
inline bool operator!=(const VXVector4a& a, const VXVector4a& b)
{
    return !(a == b);
}

static_assert(sizeof(VXVector4a) == 16 && alignof(VXVector4a) == 16);
