// Tests of the camera model: view clamping, the frustum sphere, plane building and the culling tests.
#include "vxcamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A box frustum looking along +x: near plane at x = 1, far plane at x = 10, sides at y, z = +-1. Corners are
// listed so that every plane normal points out of the frustum.
void boxFrustum(VXVector3* c)
{
    const float n = 1.f;
    const float f = 10.f;
    c[0].set(n, 1.f, -1.f);
    c[1].set(n, -1.f, -1.f);
    c[2].set(n, -1.f, 1.f);
    c[3].set(n, 1.f, 1.f);
    c[4].set(f, 1.f, -1.f);
    c[5].set(f, -1.f, -1.f);
    c[6].set(f, -1.f, 1.f);
    c[7].set(f, 1.f, 1.f);
}

VXCamera boxCamera()
{
    VXCamera camera;
    VXVector3 corners[8];
    boxFrustum(corners);
    camera.calcAgentFrustumPlanes(corners);
    return camera;
}
} // namespace

TEST(VXCameraTest, SettersClampTheView)
{
    struct Case
    {
        void (VXCamera::*set)(float);
        float (VXCamera::*get)() const;
        float in, out;
    };
    const std::vector<Case> cases = {
        {&VXCamera::setNear, &VXCamera::getNear, 0.05f, 0.1f},
        {&VXCamera::setNear, &VXCamera::getNear, 2000.f, 1023.9f},
        {&VXCamera::setFar, &VXCamera::getFar, 0.1f, 0.2f},
        {&VXCamera::setFar, &VXCamera::getFar, 1000000.f, 100000.f},
        {&VXCamera::setAspect, &VXCamera::getAspect, 0.f, 0.02f},
        {&VXCamera::setView, &VXCamera::getView, 3.2f, 3.054326f},
        {&VXCamera::setView, &VXCamera::getView, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        VXCamera camera;
        (camera.*c.set)(c.in);
        EXPECT_FLOAT_EQ((camera.*c.get)(), c.out) << c.in;
    }
    VXCamera camera;
    camera.setAspect(2.f);
    EXPECT_FLOAT_EQ(camera.getMaxView(), 1.527163f);
    EXPECT_FLOAT_EQ(camera.getMinView(), 0.08726646f);
    camera.setAspect(0.5f);
    EXPECT_FLOAT_EQ(camera.getMaxView(), 3.054326f);
    EXPECT_FLOAT_EQ(camera.getMinView(), 0.17453292f);
}

TEST(VXCameraTest, FreshCameraHasItsDefaultSphere)
{
    VXCamera camera;
    EXPECT_FLOAT_EQ(camera.getFrustRadiusSquared(), 1075.2f);
    EXPECT_EQ(camera.getFrustCenter(), VXVector3(32.f, 0.f, 0.f));
    EXPECT_EQ(camera.getPlaneMask(0), VXCamera::PLANE_MASK_UNSET);
    EXPECT_EQ(camera.getViewHeightInPixels(), -1);
    camera.setOrigin(0.f, 0.f, 5.f);
    camera.yaw(1.5707964f);
    camera.setFar(10.f);
    EXPECT_NEAR(camera.getFrustCenter().y, 5.f, 1e-5f);
    EXPECT_NEAR(camera.getFrustCenter().z, 5.f, 1e-5f);
    const VXCamera copy = camera;
    EXPECT_EQ(copy.getFrustCenter(), camera.getFrustCenter());
}

TEST(VXCameraTest, PlanesPointOutAndBoxesAreClassified)
{
    VXCamera camera = boxCamera();
    EXPECT_NEAR(camera.getAgentPlane(VXCamera::PLANE_NEAR).a, -1.f, 1e-6f);
    EXPECT_NEAR(camera.getAgentPlane(VXCamera::PLANE_FAR).a, 1.f, 1e-6f);
    EXPECT_NEAR(camera.getAgentPlane(VXCamera::PLANE_FAR).d, -10.f, 1e-5f);
    EXPECT_FLOAT_EQ(camera.getFrustumCornerDist(), std::sqrt(102.f));
    struct Case
    {
        VXVector4a centre, half;
        int32_t expected, expectedNoFar;
    };
    const std::vector<Case> cases = {
        {{5.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}, VXCamera::INSIDE, VXCamera::INSIDE},
        {{5.f, 1.f, 0.f}, {0.5f, 0.5f, 0.5f}, VXCamera::PARTIAL, VXCamera::PARTIAL},
        // Wholly beyond one side, although it straddles the near plane.
        {{1.f, 5.f, 0.f}, {0.5f, 0.5f, 0.5f}, VXCamera::OUTSIDE, VXCamera::OUTSIDE},
        {{20.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}, VXCamera::OUTSIDE, VXCamera::INSIDE},
        {{10.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}, VXCamera::PARTIAL, VXCamera::INSIDE},
        {{-3.f, 0.f, 0.f}, {0.5f, 0.5f, 0.5f}, VXCamera::OUTSIDE, VXCamera::OUTSIDE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(camera.AABBInFrustum(c.centre, c.half), c.expected) << c.centre.getVector3();
        EXPECT_EQ(camera.AABBInFrustumNoFarClip(c.centre, c.half), c.expectedNoFar) << c.centre.getVector3();
    }
}

TEST(VXCameraTest, SpheresIgnoreTheUserClipPlaneButBoxesDoNot)
{
    VXCamera camera = boxCamera();
    EXPECT_EQ(camera.sphereInFrustum(VXVector3(5.f, 0.f, 0.f), 0.5f), VXCamera::INSIDE);
    EXPECT_EQ(camera.sphereInFrustum(VXVector3(5.f, 1.f, 0.f), 0.5f), VXCamera::PARTIAL);
    EXPECT_EQ(camera.sphereInFrustum(VXVector3(5.f, 3.f, 0.f), 0.5f), VXCamera::OUTSIDE);

    // Clip everything with y > -0.5.
    camera.setUserClipPlane(VXPlane(0.f, 1.f, 0.f, 0.5f));
    EXPECT_EQ(camera.getPlaneMask(VXCamera::PLANE_USER_CLIP), 7);
    EXPECT_EQ(camera.sphereInFrustum(VXVector3(5.f, 0.f, 0.f), 0.2f), VXCamera::INSIDE);
    EXPECT_EQ(camera.AABBInFrustum(VXVector4a(5.f, 0.f, 0.f), VXVector4a(0.2f, 0.2f, 0.2f)), VXCamera::OUTSIDE);
    camera.disableUserClipPlane();
    EXPECT_EQ(camera.AABBInFrustum(VXVector4a(5.f, 0.f, 0.f), VXVector4a(0.2f, 0.2f, 0.2f)), VXCamera::INSIDE);
    EXPECT_EQ(camera.getPlaneMask(VXCamera::PLANE_USER_CLIP), 7) << "the plane and mask stay";
}

TEST(VXCameraTest, DegenerateCornersGiveAPlaneThatRejectsNothing)
{
    VXCamera camera;
    VXVector3 corners[8];
    camera.calcAgentFrustumPlanes(corners);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(camera.getAgentPlane(i), VXPlane(0.f, 0.f, 0.f, 0.f));
        EXPECT_EQ(camera.getPlaneMask(i), 7);
    }
    EXPECT_EQ(camera.AABBInFrustum(VXVector4a(100.f, 0.f, 0.f), VXVector4a(1.f, 1.f, 1.f)), VXCamera::INSIDE);
}

TEST(VXCameraTest, RegionPlanesAreShifted)
{
    VXCamera camera = boxCamera();
    camera.calcRegionFrustumPlanes(VXVector3(-2.f, 0.f, 0.f), 4.f);
    const VXPlane* region = camera.getRegionPlanes();
    // Region coordinates are agent coordinates minus the shift: the near plane x >= 1 becomes x >= 3.
    EXPECT_NEAR(region[VXCamera::PLANE_NEAR].d, camera.getAgentPlane(VXCamera::PLANE_NEAR).d + 2.f, 1e-5f);
    // The far plane moves to the given distance from the origin, x <= 4, which becomes x <= 6.
    EXPECT_NEAR(region[VXCamera::PLANE_FAR].a, 1.f, 1e-6f);
    EXPECT_NEAR(region[VXCamera::PLANE_FAR].d, -6.f, 1e-5f);
    EXPECT_EQ(camera.AABBInFrustum(VXVector4a(4.5f, 0.f, 0.f), VXVector4a(0.5f, 0.5f, 0.5f), region), VXCamera::INSIDE);
    EXPECT_EQ(camera.AABBInRegionFrustum(VXVector4a(1.f, 0.f, 0.f), VXVector4a(0.5f, 0.5f, 0.5f)), VXCamera::OUTSIDE);
    EXPECT_EQ(camera.AABBInRegionFrustum(VXVector4a(7.f, 0.f, 0.f), VXVector4a(0.5f, 0.5f, 0.5f)), VXCamera::OUTSIDE);
}

TEST(VXCameraTest, PlanesChangedReportsMovementOnce)
{
    VXCamera camera = boxCamera();
    EXPECT_TRUE(camera.planesChanged());
    EXPECT_FALSE(camera.planesChanged());
    VXVector3 corners[8];
    boxFrustum(corners);
    for (int i : {4, 5, 6, 7})
    {
        corners[i].x += 0.0001f;
    }
    camera.calcAgentFrustumPlanes(corners);
    EXPECT_TRUE(camera.planesChanged());
    EXPECT_FALSE(camera.planesChanged());
}
