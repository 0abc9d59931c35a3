// Camera model and frustum culling tests.
#include "vxcamera.h"

#include <algorithm>
#include <cmath>

namespace
{
float clampView(float value, float min, float max)
{
    return value < min ? min : std::min(value, max);
}

// Corner offsets towards each plane's outside, indexed by plane mask.
const VXVector4a kSigns[8] = {
    VXVector4a(-1.f, -1.f, -1.f, 0.f), VXVector4a(1.f, -1.f, -1.f, 0.f), VXVector4a(-1.f, 1.f, -1.f, 0.f),
    VXVector4a(1.f, 1.f, -1.f, 0.f),   VXVector4a(-1.f, -1.f, 1.f, 0.f), VXVector4a(1.f, -1.f, 1.f, 0.f),
    VXVector4a(-1.f, 1.f, 1.f, 0.f),   VXVector4a(1.f, 1.f, 1.f, 0.f),
};

// The three corners each plane is built from: four sides, the near plane (2) and the far plane (5).
const int kPlaneCorners[6][3] = {{4, 0, 7}, {1, 5, 6}, {0, 1, 2}, {1, 0, 4}, {3, 2, 6}, {5, 4, 6}};
} // namespace

VXCamera::VXCamera()
{
    std::fill(std::begin(mPlaneMask), std::end(mPlaneMask), PLANE_MASK_UNSET);
    updateFrustum();
}

void VXCamera::updateFrustum()
{
    const float top = std::tan(mView * 0.5f) * mFarPlane;
    calculateFrustumPlanes(-top * mAspect, top * mAspect, top, -top);
}

void VXCamera::setView(float verticalFovRadians)
{
    mView = clampView(verticalFovRadians, MIN_FIELD_OF_VIEW, MAX_FIELD_OF_VIEW);
    updateFrustum();
}

void VXCamera::setAspect(float aspect)
{
    mAspect = clampView(aspect, MIN_ASPECT_RATIO, MAX_ASPECT_RATIO);
    updateFrustum();
}

void VXCamera::setNear(float nearPlane)
{
    mNearPlane = clampView(nearPlane, MIN_NEAR_PLANE, MAX_NEAR_PLANE);
    updateFrustum();
}

void VXCamera::setFar(float farPlane)
{
    mFarPlane = clampView(farPlane, MIN_FAR_PLANE, MAX_FAR_PLANE);
    updateFrustum();
}

float VXCamera::getMinView() const
{
    return mAspect > 1.f ? MIN_FIELD_OF_VIEW : MIN_FIELD_OF_VIEW / mAspect;
}

float VXCamera::getMaxView() const
{
    return mAspect > 1.f ? MAX_FIELD_OF_VIEW / mAspect : MAX_FIELD_OF_VIEW;
}

void VXCamera::calculateFrustumPlanes(float, float, float, float)
{
    const float half = mFarPlane * 0.5f;
    mFrustCenter = transformToAbsolute(VXVector3(half, 0.f, 0.f));
    mFrustRadiusSquared = (half * 1.05f) * half;
}

void VXCamera::calculateFrustumPlanesFromWindow(float, float, float, float)
{
    updateFrustum();
}

void VXCamera::calcAgentFrustumPlanes(const VXVector3* corners)
{
    for (int i = 0; i < 8; ++i)
    {
        mAgentFrustum[i] = corners[i];
    }
    mFrustumCornerDist = (corners[5] - getOrigin()).length();
    for (int p = 0; p < 6; ++p)
    {
        const VXVector3& a = corners[kPlaneCorners[p][0]];
        const VXVector3& b = corners[kPlaneCorners[p][1]];
        const VXVector3& c = corners[kPlaneCorners[p][2]];
        VXVector3 n = (b - a) % (c - a);
        const float len = n.length();
        if (len > 0.0000001f)
        {
            n /= len;
        }
        else
        {
            n.clear();
        }
        mAgentPlanes[p].set(n.x, n.y, n.z, -(n * a));
    }
    for (uint32_t p = 0; p < mPlaneCount; ++p)
    {
        mPlaneMask[p] = mAgentPlanes[p].calcPlaneMask();
    }
}

void VXCamera::calcRegionFrustumPlanes(const VXVector3& shift, float farClipDistance)
{
    const VXPlane& farPlane = mAgentPlanes[PLANE_FAR];
    const VXVector3 m = farPlane.getNormal();
    const float e = m * getOrigin();
    const float f = e + farPlane.d < 0.f ? -farClipDistance - e : farClipDistance - e;
    for (int i = 0; i < AGENT_PLANE_USER_CLIP_NUM; ++i)
    {
        if (mPlaneMask[i] == PLANE_MASK_UNSET)
        {
            continue;
        }
        const VXPlane& p = mAgentPlanes[i];
        const VXVector3 n = p.getNormal();
        if (i == PLANE_FAR)
        {
            mRegionPlanes[i].set(m.x, m.y, m.z, f + m * shift);
        }
        else
        {
            mRegionPlanes[i].set(p.a, p.b, p.c, p.d + n * shift);
        }
    }
}

int32_t VXCamera::boxInPlanes(const VXVector4a& centre, const VXVector4a& halfSize, const VXPlane* planes,
                              bool skipFar) const
{
    if (!planes)
    {
        planes = mAgentPlanes;
    }
    bool partial = false;
    const uint32_t count = std::min<uint32_t>(mPlaneCount, AGENT_PLANE_USER_CLIP_NUM);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (skipFar && i == PLANE_FAR)
        {
            continue;
        }
        const uint8_t mask = mPlaneMask[i];
        if (mask >= 8)
        {
            continue;
        }
        const VXPlane& p = planes[i];
        const VXVector4a normal(p.a, p.b, p.c, 0.f);
        const VXVector4a s = kSigns[mask] * halfSize;
        if (normal.dot3(centre - s) > -p.d)
        {
            return OUTSIDE;
        }
        if (!partial)
        {
            partial = normal.dot3(centre + s) > -p.d;
        }
    }
    return partial ? PARTIAL : INSIDE;
}

int32_t VXCamera::AABBInFrustum(const VXVector4a& centre, const VXVector4a& halfSize, const VXPlane* planes) const
{
    return boxInPlanes(centre, halfSize, planes, false);
}

int32_t VXCamera::AABBInFrustumNoFarClip(const VXVector4a& centre, const VXVector4a& halfSize,
                                         const VXPlane* planes) const
{
    return boxInPlanes(centre, halfSize, planes, true);
}

int32_t VXCamera::sphereInFrustum(const VXVector3& centre, float radius) const
{
    bool partial = false;
    for (int i = 0; i < AGENT_PLANE_NO_USER_CLIP_NUM; ++i)
    {
        if (mPlaneMask[i] == PLANE_MASK_UNSET)
        {
            continue;
        }
        const float dist = mAgentPlanes[i].dist(centre);
        if (dist > radius)
        {
            return OUTSIDE;
        }
        if (dist > -radius)
        {
            partial = true;
        }
    }
    return partial ? PARTIAL : INSIDE;
}

void VXCamera::setUserClipPlane(const VXPlane& plane)
{
    mPlaneCount = AGENT_PLANE_USER_CLIP_NUM;
    mAgentPlanes[PLANE_USER_CLIP] = plane;
    mPlaneMask[PLANE_USER_CLIP] = plane.calcPlaneMask();
}

void VXCamera::disableUserClipPlane()
{
    mPlaneCount = AGENT_PLANE_NO_USER_CLIP_NUM;
}

bool VXCamera::planesChanged()
{
    bool changed = false;
    for (uint32_t i = 0; i < mPlaneCount; ++i)
    {
        if (mPlaneMask[i] != PLANE_MASK_UNSET && !changed)
        {
            for (int k = 0; k < 4; ++k)
            {
                if (!(std::fabs(mAgentPlanes[i][k] - mLastAgentPlanes[i][k]) < 0.00001f))
                {
                    changed = true;
                    break;
                }
            }
        }
        mLastAgentPlanes[i] = mAgentPlanes[i];
    }
    return changed;
}
