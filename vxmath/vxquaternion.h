// Rotation as a quaternion x, y, z, w (vector part x, y, z; scalar part w).
#pragma once

#include "v3math.h"

#include <cmath>
#include <emmintrin.h>
#include <iosfwd>
#include <string>

class VXSD;
class VXVector4;
class VXMatrix3;
class VXMatrix4;

class VXQuaternion
{
public:
    // Euler rotation orders; the first letter's rotation is applied first.
    enum Order
    {
        XYZ = 0,
        YZX = 1,
        ZXY = 2,
        XZY = 3,
        YXZ = 4,
        ZYX = 5
    };

    VXQuaternion() : x(0.f), y(0.f), z(0.f), w(1.f) {}
    constexpr VXQuaternion(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    // Identity, then setValue.
    explicit VXQuaternion(const VXSD& sd);
    // The rotation of the matrix, normalised.
    explicit VXQuaternion(const VXMatrix3& m);
    explicit VXQuaternion(const VXMatrix4& m);
    // The rotation whose rotated x, y and z axes are the given vectors.
    VXQuaternion(const VXVector3& xAxis, const VXVector3& yAxis, const VXVector3& zAxis);
    // The rotation of angle (radians) about axis.
    VXQuaternion(float angle, const VXVector3& axis) : x(0.f), y(0.f), z(0.f), w(1.f) { setAngleAxis(angle, axis); }
    VXQuaternion(const VXQuaternion&) = default;
    VXQuaternion& operator=(const VXQuaternion&) = default;

    // An array of four reals x, y, z, w.
    VXSD getValue() const;
    void setValue(const VXSD& sd);

    void set(float px, float py, float pz, float pw)
    {
        x = px;
        y = py;
        z = pz;
        w = pw;
    }
    void setIdentity() { set(0.f, 0.f, 0.f, 1.f); }
    bool isIdentity() const { return x == 0.f && y == 0.f && z == 0.f && w == 1.f; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float length() const { return std::sqrt(lengthSquared()); }

    // The axis need not be unit length; a zero axis gives the identity.
    const VXQuaternion& setAngleAxis(float angle, const VXVector3& axis);
    const VXQuaternion& setAngleAxis(float angle, float ax, float ay, float az);
    // Angle in [0, pi]; q and -q give the same answer; the identity gives 0 about (0, 0, 1).
    void getAngleAxis(float* angle, VXVector3* axis) const;
    // Roll about x, then pitch about y, then yaw about z.
    const VXQuaternion& setEulerAngles(float roll, float pitch, float yaw);
    void getEulerAngles(float* roll, float* pitch, float* yaw) const;

    // The former length; a near-zero quaternion becomes the identity, one within 1e-6 of unit length is kept.
    float normalize();
    // The wire form of a rotation: x, y and z of the normalised quaternion with w made non-negative, so that w can
    // be rebuilt from them.
    VXVector3 packXYZ() const;
    // Rebuilds the quaternion from packXYZ's three floats (w is 0 when they are not inside the unit sphere).
    void unpackXYZ(const VXVector3& xyz);
    // Limits the rotation angle to maxAngle without changing the axis.
    void constrain(float maxAngle);
    // The rotation turning the direction of a into the direction of b.
    const VXQuaternion& shortestArc(const VXVector3& a, const VXVector3& b);

    // The inverse rotation of a unit quaternion.
    VXQuaternion conjugate() const { return VXQuaternion(-x, -y, -z, w); }

    VXMatrix3 toMatrix3() const;

    // Wire form: the normalised vector part with w made non-negative.
    VXVector3 toPackedVector3() const;
    void fromPackedVector3(const VXVector3& v);

    static float dot(const VXQuaternion& a, const VXQuaternion& b)
    {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Componentwise blend, normalised.
    static VXQuaternion lerp(float t, const VXQuaternion& a, const VXQuaternion& b);
    // lerp on the near side, slerp otherwise.
    static VXQuaternion nlerp(float t, const VXQuaternion& a, const VXQuaternion& b);
    // Spherical blend on the shorter arc; not normalised afterwards.
    static VXQuaternion slerp(float t, const VXQuaternion& a, const VXQuaternion& b);

    // "x y z w" read as four reals, then normalised; otherwise false and quat unchanged.
    static bool parse(const std::string& text, VXQuaternion* quat);
    static bool parseQuat(const std::string& text, VXQuaternion* quat) { return parse(text, quat); }

    float operator[](int i) const { return mQ[i]; }
    float& operator[](int i) { return mQ[i]; }

    static const VXQuaternion DEFAULT;

    union
    {
        struct
        {
            float x, y, z, w;
        };
        float mQ[4];
    };
};

// a then b: rotating by a * b equals rotating by a and then by b.
inline VXQuaternion operator*(const VXQuaternion& a, const VXQuaternion& b)
{
    return VXQuaternion(b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y + b.y * a.w + b.z * a.x - b.x * a.z,
                        b.w * a.z + b.z * a.w + b.x * a.y - b.y * a.x, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z);
}
inline VXQuaternion& operator*=(VXQuaternion& a, const VXQuaternion& b)
{
    return a = a * b;
}
inline VXQuaternion operator+(const VXQuaternion& a, const VXQuaternion& b)
{
    return VXQuaternion(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline VXQuaternion operator-(const VXQuaternion& a, const VXQuaternion& b)
{
    return VXQuaternion(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline VXQuaternion operator-(const VXQuaternion& a)
{
    return VXQuaternion(-a.x, -a.y, -a.z, -a.w);
}
inline VXQuaternion operator*(float s, const VXQuaternion& a)
{
    return VXQuaternion(s * a.x, s * a.y, s * a.z, s * a.w);
}
inline VXQuaternion operator*(const VXQuaternion& a, float s)
{
    return s * a;
}
inline bool operator==(const VXQuaternion& a, const VXQuaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const VXQuaternion& a, const VXQuaternion& b)
{
    return !(a == b);
}

// v rotated by q (q.(v, 0).q* in Hamilton terms); a quaternion of length L also scales by L squared.
// Written out per lane as v (w^2 + q^2 - q_yzx^2 - q_zxy^2) + 2 q_yzx (q v_yzx + w v_zxy) + 2 q_zxy (q v_zxy - w
// v_yzx), which needs no horizontal sums; each lane is the expanded product.
inline VXVector3 operator*(const VXVector3& v, const VXQuaternion& q)
{
    const __m128 Q = _mm_loadu_ps(q.mQ);
    // Two loads rather than a set of three scalars, which the compiler rebuilds lane by lane for each shuffle.
    const __m128 V =
        _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(v.mV)), _mm_load_ss(&v.z));
    const __m128 W = _mm_shuffle_ps(Q, Q, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 Qyzx = _mm_shuffle_ps(Q, Q, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 Qzxy = _mm_shuffle_ps(Q, Q, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 Vyzx = _mm_shuffle_ps(V, V, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 Vzxy = _mm_shuffle_ps(V, V, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 Q2 = _mm_mul_ps(Q, Q);
    const __m128 scale =
        _mm_sub_ps(_mm_add_ps(_mm_mul_ps(W, W), Q2), _mm_add_ps(_mm_shuffle_ps(Q2, Q2, _MM_SHUFFLE(3, 0, 2, 1)),
                                                                _mm_shuffle_ps(Q2, Q2, _MM_SHUFFLE(3, 1, 0, 2))));
    const __m128 a = _mm_mul_ps(Qyzx, _mm_add_ps(_mm_mul_ps(Q, Vyzx), _mm_mul_ps(W, Vzxy)));
    const __m128 b = _mm_mul_ps(Qzxy, _mm_sub_ps(_mm_mul_ps(Q, Vzxy), _mm_mul_ps(W, Vyzx)));
    const __m128 ab = _mm_add_ps(a, b);
    const __m128 r = _mm_add_ps(_mm_mul_ps(V, scale), _mm_add_ps(ab, ab));
    // Lanes extracted as scalars: storing the register into the union would send the result through memory.
    return VXVector3(_mm_cvtss_f32(r), _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1))),
                     _mm_cvtss_f32(_mm_movehl_ps(r, r)));
}
inline VXVector3& operator*=(VXVector3& v, const VXQuaternion& q)
{
    return v = v * q;
}

// The rotation of x, y and z degrees about the axes, combined in the given order.
VXQuaternion eulerDegreesToQuaternion(float xdeg, float ydeg, float zdeg, VXQuaternion::Order order);
// "XYZ"/"xyz"... from the first three characters; anything else gives XYZ.
VXQuaternion::Order eulerOrderFromString(const std::string& text);
// "{ x, y, z, w }"
std::ostream& operator<<(std::ostream& out, const VXQuaternion& q);
