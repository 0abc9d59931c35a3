// Plane a x + b y + c z + d = 0; points with a positive value lie outside (the normal points out).
#pragma once

#include "v3math.h"

class alignas(16) VXPlane
{
public:
    VXPlane() : a(0.f), b(0.f), c(0.f), d(0.f) {}
    constexpr VXPlane(float pa, float pb, float pc, float pd) : a(pa), b(pb), c(pc), d(pd) {}
    // Through point with the given normal.
    VXPlane(const VXVector3& point, const VXVector3& normal) { setVec(point, normal); }
    VXPlane(const VXPlane&) = default;
    VXPlane& operator=(const VXPlane&) = default;

    void set(float pa, float pb, float pc, float pd)
    {
        a = pa;
        b = pb;
        c = pc;
        d = pd;
    }
    void setVec(const VXVector3& point, const VXVector3& normal)
    {
        set(normal.x, normal.y, normal.z, -(normal * point));
    }
    VXVector3 getNormal() const { return VXVector3(a, b, c); }
    // Signed distance for a unit normal (positive outside).
    float dist(const VXVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
    // Bits 0, 1, 2 set where a, b, c are not negative.
    uint8_t calcPlaneMask() const
    {
        return static_cast<uint8_t>((a >= 0.f ? 1 : 0) | (b >= 0.f ? 2 : 0) | (c >= 0.f ? 4 : 0));
    }

    float operator[](int i) const { return mV[i]; }
    float& operator[](int i) { return mV[i]; }

    union
    {
        struct
        {
            float a, b, c, d;
        };
        float mV[4];
    };
};

inline bool operator==(const VXPlane& x, const VXPlane& y)
{
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d;
}

static_assert(sizeof(VXPlane) == 16);
