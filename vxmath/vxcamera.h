// Camera model for culling: a coordinate frame with a view frustum, its planes and a bounding sphere.
#pragma once

#include "v3math.h"
#include "vxcoordframe.h"
#include "vxplane.h"
#include "vxvector4a.h"

#include <cstdint>

class VXCamera : public VXCoordFrame
{
public:
    enum
    {
        // Planes 0, 1, 3 and 4 are the sides; which is which follows the caller's corner order.
        PLANE_NEAR = 2,
        PLANE_FAR = 5,
        PLANE_USER_CLIP = 6,
        AGENT_PLANE_NO_USER_CLIP_NUM = 6,
        AGENT_PLANE_USER_CLIP_NUM = 7,
        PLANE_MASK_NUM = 8,
    };
    // A plane mask marking a plane that has not been set.
    static constexpr uint8_t PLANE_MASK_UNSET = 0xFF;

    // Results of the box and sphere tests.
    enum
    {
        OUTSIDE = 0,
        PARTIAL = 1,
        INSIDE = 2
    };

    static constexpr float MIN_FIELD_OF_VIEW = 0.08726646f; // 5 degrees
    static constexpr float MAX_FIELD_OF_VIEW = 3.054326f;   // 175 degrees
    static constexpr float MIN_ASPECT_RATIO = 0.02f;
    static constexpr float MAX_ASPECT_RATIO = 50.f;
    static constexpr float MIN_NEAR_PLANE = 0.1f;
    static constexpr float MAX_NEAR_PLANE = 1023.9f;
    static constexpr float MIN_FAR_PLANE = 0.2f;
    static constexpr float MAX_FAR_PLANE = 100000.f;
    static constexpr float DEFAULT_FIELD_OF_VIEW = 1.0471976f;
    static constexpr float DEFAULT_ASPECT_RATIO = 1.3333334f;
    static constexpr float DEFAULT_NEAR_PLANE = 0.25f;
    static constexpr float DEFAULT_FAR_PLANE = 64.f;

    VXCamera();
    VXCamera(const VXCamera&) = default;
    VXCamera& operator=(const VXCamera&) = default;
    virtual ~VXCamera() = default;

    // Each setter stores the clamped value, then recomputes the frustum sphere.
    virtual void setView(float verticalFovRadians);
    void setAspect(float aspect);
    void setNear(float nearPlane);
    void setFar(float farPlane);
    void setViewHeightInPixels(int32_t height) { mViewHeightInPixels = height; }

    float getView() const { return mView; }
    float getAspect() const { return mAspect; }
    float getNear() const { return mNearPlane; }
    float getFar() const { return mFarPlane; }
    int32_t getViewHeightInPixels() const { return mViewHeightInPixels; }
    float getMinView() const;
    float getMaxView() const;
    const VXVector3& getFrustCenter() const { return mFrustCenter; }
    float getFrustRadiusSquared() const { return mFrustRadiusSquared; }
    float getFrustumCornerDist() const { return mFrustumCornerDist; }
    const VXVector3* getAgentFrustum() const { return mAgentFrustum; }
    const VXPlane& getAgentPlane(uint32_t i) const { return mAgentPlanes[i]; }
    const VXPlane* getAgentPlanes() const { return mAgentPlanes; }
    const VXPlane* getRegionPlanes() const { return mRegionPlanes; }
    uint8_t getPlaneMask(uint32_t i) const { return mPlaneMask[i]; }

    // The bounding sphere of the frustum; the extents do not change it.
    void calculateFrustumPlanes(float left, float right, float top, float bottom);
    void calculateFrustumPlanesFromWindow(float x1, float y1, float x2, float y2);
    // Planes 0-5 and their masks from the eight corners (0-3 on the near plane, 4-7 on the far plane).
    void calcAgentFrustumPlanes(const VXVector3* corners);
    // The agent planes shifted into a region frame, with the far plane at the given distance.
    void calcRegionFrustumPlanes(const VXVector3& shift, float farClipDistance);

    // OUTSIDE, PARTIAL or INSIDE for the box centre +- halfSize against planes (the agent planes by default).
    int32_t AABBInFrustum(const VXVector4a& centre, const VXVector4a& halfSize, const VXPlane* planes = nullptr) const;
    int32_t AABBInFrustumNoFarClip(const VXVector4a& centre, const VXVector4a& halfSize,
                                   const VXPlane* planes = nullptr) const;
    int32_t AABBInRegionFrustum(const VXVector4a& centre, const VXVector4a& halfSize) const
    {
        return AABBInFrustum(centre, halfSize, mRegionPlanes);
    }
    // Against planes 0-5 only (never the user clip plane).
    int32_t sphereInFrustum(const VXVector3& centre, float radius) const;

    void setUserClipPlane(const VXPlane& plane);
    void disableUserClipPlane();
    // Whether any set plane moved by 0.00001 or more since the last call; remembers the current planes.
    bool planesChanged();

    VXPlane mAgentPlanes[AGENT_PLANE_USER_CLIP_NUM];
    VXPlane mRegionPlanes[AGENT_PLANE_USER_CLIP_NUM];
    VXPlane mLastAgentPlanes[AGENT_PLANE_USER_CLIP_NUM];
    uint8_t mPlaneMask[PLANE_MASK_NUM];
    float mView = DEFAULT_FIELD_OF_VIEW;
    float mAspect = DEFAULT_ASPECT_RATIO;
    int32_t mViewHeightInPixels = -1;
    float mNearPlane = DEFAULT_NEAR_PLANE;
    float mFarPlane = DEFAULT_FAR_PLANE;
    VXVector3 mFrustCenter;
    float mFrustRadiusSquared = 0.f;
    uint32_t mPlaneCount = AGENT_PLANE_NO_USER_CLIP_NUM;
    VXVector3 mAgentFrustum[8];
    float mFrustumCornerDist = 0.f;

private:
    int32_t boxInPlanes(const VXVector4a& centre, const VXVector4a& halfSize, const VXPlane* planes,
                        bool skipFar) const;
    // Recomputes the sphere with the current view settings.
    void updateFrustum();
};
