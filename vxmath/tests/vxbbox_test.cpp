// Tests of the oriented bounding box, the min/max helpers, the joint extents table and the intersection tests.
#include "vxbbox.h"
#include "vxintersection.h"
#include "vxjointextents.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
void expectVecNear(const VXVector3& actual, const VXVector3& expected, float tol = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << actual;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual;
    EXPECT_NEAR(actual.z, expected.z, tol) << actual;
}

VXQuaternion quarterTurnAboutZ()
{
    VXQuaternion q;
    q.setAngleAxis(1.5707964f, VXVector3::z_axis);
    return q;
}
} // namespace

TEST(VXBoundingBoxTest, FirstPointSetsBothCornersEvenAtTheOrigin)
{
    VXBoundingBox box;
    box.mMinLocal.set(5.f, 5.f, 5.f);
    box.addPointLocal(VXVector3(0.f, 0.f, 0.f));
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.mMinLocal, VXVector3::zero);
    EXPECT_EQ(box.mMaxLocal, VXVector3::zero);
    box.addPointLocal(VXVector3(1.f, -2.f, 3.f));
    EXPECT_EQ(box.mMinLocal, VXVector3(0.f, -2.f, 0.f));
    EXPECT_EQ(box.mMaxLocal, VXVector3(1.f, 0.f, 3.f));
}

TEST(VXBoundingBoxTest, RotatedBoxConvertsPointsAndAligns)
{
    const VXBoundingBox box(VXVector3(10.f, 0.f, 0.f), quarterTurnAboutZ(), VXVector3(-1.f, -2.f, -3.f),
                            VXVector3(1.f, 2.f, 3.f));
    expectVecNear(box.localToAgent(VXVector3(1.f, 0.f, 0.f)), VXVector3(10.f, 1.f, 0.f));
    expectVecNear(box.agentToLocal(VXVector3(10.f, 1.f, 0.f)), VXVector3(1.f, 0.f, 0.f));
    expectVecNear(box.localToAgentBasis(VXVector3::x_axis), VXVector3::y_axis);
    expectVecNear(box.agentToLocalBasis(VXVector3::y_axis), VXVector3::x_axis);
    expectVecNear(box.getMinAgent(), VXVector3(12.f, -1.f, -3.f));

    const VXBoundingBox aligned = box.getAxisAligned();
    EXPECT_TRUE(aligned.mRotation.isIdentity());
    EXPECT_EQ(aligned.mPosAgent, VXVector3(10.f, 0.f, 0.f));
    expectVecNear(aligned.mMinLocal, VXVector3(-2.f, -1.f, -3.f));
    expectVecNear(aligned.mMaxLocal, VXVector3(2.f, 1.f, 3.f));

    EXPECT_TRUE(box.containsPointAgent(VXVector3(11.5f, 0.f, 0.f)));
    EXPECT_FALSE(box.containsPointAgent(VXVector3(10.f, 1.5f, 0.f)));
    const VXBoundingBox straight(VXVector3(10.f, 0.f, 0.f), VXQuaternion(), VXVector3(-1.f, -2.f, -3.f),
                                 VXVector3(1.f, 2.f, 3.f));
    EXPECT_TRUE(straight.containsPointAgent(VXVector3(11.f, -2.f, 3.f))) << "bounds are inside";
    EXPECT_FALSE(straight.containsPointAgent(VXVector3(11.f, -2.f, 3.001f)));
}

TEST(VXBoundingBoxTest, AddingABoxToAnEmptyOneTakesItsFrame)
{
    const VXBoundingBox other(VXVector3(1.f, 2.f, 3.f), quarterTurnAboutZ(), VXVector3(-1.f, -1.f, -1.f),
                              VXVector3(2.f, 1.f, 1.f));
    VXBoundingBox box;
    box.addBoxAgent(other);
    EXPECT_EQ(box.mPosAgent, other.mPosAgent);
    EXPECT_EQ(box.mRotation, other.mRotation);
    expectVecNear(box.mMinLocal, other.mMinLocal);
    expectVecNear(box.mMaxLocal, other.mMaxLocal);
}

TEST(VXMinMaxTest, ValidityOffsetAndGrowth)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        VXVector3 lo, hi;
        bool valid;
    };
    const std::vector<Case> cases = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, false},
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, true},
        {{nan, 0.f, 0.f}, {1.f, 1.f, 1.f}, false},
        {{-1.f, 0.f, 0.f}, {1.f, std::numeric_limits<float>::infinity(), 0.f}, false},
    };
    for (const Case& c : cases)
    {
        const VXVector3 box[2] = {c.lo, c.hi};
        EXPECT_EQ(boxValidAndNonZero(box), c.valid) << c.lo << c.hi;
    }
    VXVector3 box[2] = {{-1.f, -1.f, -1.f}, {1.f, 1.f, 1.f}};
    EXPECT_EQ(pointToBoxOffset(VXVector3(5.f, 0.f, -7.f), box), VXVector3(4.f, 0.f, -6.f));
    updateMinMax(box, VXVector3(3.f, -4.f, 0.f));
    EXPECT_EQ(box[0], VXVector3(-1.f, -4.f, -1.f));
    EXPECT_EQ(box[1], VXVector3(3.f, 1.f, 1.f));
}

TEST(VXJointExtentsTableTest, ResizeAndMergeCopyOrWidenRiggedEntries)
{
    VXJointExtentsTable skin;
    EXPECT_TRUE(skin.mNeedsUpdate);
    skin.resize(216);
    ASSERT_EQ(skin.size(), 216);
    skin[3].mMin.set(-1.f, -1.f, -1.f);
    skin[3].mMax.set(1.f, 1.f, 1.f);
    skin[3].setRiggedTo(true);
    skin[7].mMin.set(5.f, 5.f, 5.f);

    VXJointExtentsTable merged;
    merged.merge(skin);
    ASSERT_EQ(merged.size(), 216);
    EXPECT_TRUE(merged[3].mRiggedTo);
    EXPECT_EQ(merged[3].mMax, VXVector4a(1.f, 1.f, 1.f));
    EXPECT_FALSE(merged[7].mRiggedTo);
    EXPECT_EQ(merged[7].mMin, VXVector4a()) << "unrigged entries are not copied";

    VXJointExtentsTable wider;
    wider.resize(216);
    wider[3].mMin.set(0.f, -3.f, 0.f);
    wider[3].mMax.set(0.5f, 0.f, 2.f);
    wider[3].setRiggedTo(true);
    merged.merge(wider);
    EXPECT_EQ(merged[3].mMin, VXVector4a(-1.f, -3.f, -1.f));
    EXPECT_EQ(merged[3].mMax, VXVector4a(1.f, 1.f, 2.f));

    VXJointExtentsTable copy = merged;
    EXPECT_EQ(copy[3].mMin, merged[3].mMin);
    merged.clear();
    EXPECT_EQ(merged.size(), 0);
    EXPECT_EQ(copy.size(), 216);
    copy.resize(-4);
    EXPECT_EQ(copy.size(), 0);
}

TEST(VXIntersectionTest, PlanesAcceptLinesBehindButNotRays)
{
    VXVector3 hit;
    const VXVector3 point(0.f, 0.f, 5.f);
    const VXVector3 up(0.f, 0.f, 1.f);
    EXPECT_TRUE(linePlane(point, up, VXVector3::zero, up, hit));
    EXPECT_EQ(hit, VXVector3::zero);
    EXPECT_FALSE(rayPlane(point, up, VXVector3::zero, up, hit));
    EXPECT_TRUE(rayPlane(point, -up, VXVector3::zero, up, hit));
    EXPECT_EQ(hit, VXVector3::zero);
    EXPECT_FALSE(linePlane(point, VXVector3::x_axis, VXVector3::zero, up, hit));
    EXPECT_FALSE(rayPlane(VXVector3::zero, VXVector3::x_axis, VXVector3::zero, up, hit)) << "ray in the plane";
    EXPECT_TRUE(rayPlane(VXVector3::zero, up, VXVector3::zero, up, hit)) << "t = 0 counts";
}

TEST(VXIntersectionTest, TrianglesCountEdgesAndWorkFromBothSides)
{
    const VXVector3 p0(0.f, 0.f, 0.f), p1(2.f, 0.f, 0.f), p2(0.f, 2.f, 0.f);
    struct Case
    {
        VXVector3 from, dir;
        bool hit;
    };
    const std::vector<Case> cases = {
        {{0.5f, 0.5f, 3.f}, {0.f, 0.f, -1.f}, true},  {{0.5f, 0.5f, -3.f}, {0.f, 0.f, 1.f}, true},
        {{1.f, 1.f, 3.f}, {0.f, 0.f, -1.f}, true},                                                 // on the hypotenuse
        {{1.f, 0.f, 3.f}, {0.f, 0.f, -1.f}, true},                                                 // on an edge
        {{1.5f, 1.5f, 3.f}, {0.f, 0.f, -1.f}, false}, {{0.5f, 0.5f, 3.f}, {1.f, 0.f, 0.f}, false}, // parallel
        {{0.5f, 0.5f, 3.f}, {0.f, 0.f, 1.f}, false},                                               // pointing away
    };
    for (const Case& c : cases)
    {
        VXVector3 hit, normal;
        EXPECT_EQ(rayTriangle(c.from, c.dir, p0, p1, p2, hit, normal), c.hit) << c.from << c.dir;
        EXPECT_EQ(normal, VXVector3::z_axis);
    }
    VXVector3 hit, normal;
    EXPECT_FALSE(rayTriangle(VXVector3(0.f, 0.f, 1.f), -VXVector3::z_axis, p0, p0, p0, hit, normal));
    EXPECT_EQ(normal, VXVector3::zero);
}

TEST(VXIntersectionTest, SpheresGiveTheNearCrossingOrTheExitFromInside)
{
    const VXVector3 centre(10.f, 0.f, 0.f);
    VXVector3 hit, normal;
    ASSERT_TRUE(raySphere(VXVector3::zero, VXVector3::x_axis, centre, 2.f, hit, normal));
    expectVecNear(hit, VXVector3(8.f, 0.f, 0.f));
    expectVecNear(normal, -VXVector3::x_axis);
    ASSERT_TRUE(raySphere(VXVector3(10.5f, 0.f, 0.f), VXVector3::x_axis, centre, 2.f, hit, normal));
    expectVecNear(hit, VXVector3(12.f, 0.f, 0.f));
    EXPECT_FALSE(raySphere(VXVector3(20.f, 0.f, 0.f), VXVector3::x_axis, centre, 2.f, hit, normal)) << "behind";
    EXPECT_FALSE(raySphere(VXVector3(0.f, 3.f, 0.f), VXVector3::x_axis, centre, 2.f, hit, normal)) << "beside";
    ASSERT_TRUE(raySphere(VXVector3::zero, VXVector3::x_axis, centre, 0.f, hit, normal));
    EXPECT_EQ(normal, VXVector3::zero);

    EXPECT_FALSE(lineSegmentSphere(VXVector3::zero, VXVector3(7.f, 0.f, 0.f), centre, 2.f, hit, normal));
    EXPECT_TRUE(lineSegmentSphere(VXVector3::zero, VXVector3(8.5f, 0.f, 0.f), centre, 2.f, hit, normal));
}

TEST(VXIntersectionTest, TetrahedronHitsTheNearestFacingFace)
{
    const VXVector3 unit(1.f, 1.f, 1.f);
    VXVector3 hit, normal;
    ASSERT_TRUE(rayTetrahedron(VXVector3(0.1f, 0.1f, 2.f), -VXVector3::z_axis, VXVector3::zero, unit, VXQuaternion(),
                               hit, normal));
    expectVecNear(hit, VXVector3(0.1f, 0.1f, 0.3636f), 1e-4f);
    expectVecNear(normal, VXVector3(0.4714045f, 0.8164966f, 0.3333333f));
    ASSERT_TRUE(rayTetrahedron(VXVector3(0.f, 0.f, -2.f), VXVector3::z_axis, VXVector3::zero, unit, VXQuaternion(), hit,
                               normal));
    expectVecNear(hit, VXVector3(0.f, 0.f, -0.25f));
    expectVecNear(normal, -VXVector3::z_axis);
    EXPECT_FALSE(rayTetrahedron(VXVector3(3.f, 3.f, 2.f), -VXVector3::z_axis, VXVector3::zero, unit, VXQuaternion(),
                                hit, normal));
    // Moved and turned: the same hit seen from the moved frame.
    ASSERT_TRUE(rayTetrahedron(VXVector3(5.f, 0.f, 2.f), -VXVector3::z_axis, VXVector3(5.f, 0.f, 0.f), unit,
                               quarterTurnAboutZ(), hit, normal));
    expectVecNear(hit, VXVector3(5.f, 0.f, 0.75f), 1e-4f);
    EXPECT_FALSE(lineSegmentTetrahedron(VXVector3(0.f, 0.f, -2.f), VXVector3(0.f, 0.f, -1.f), VXVector3::zero, unit,
                                        VXQuaternion(), hit, normal));
    EXPECT_TRUE(lineSegmentTetrahedron(VXVector3(0.f, 0.f, -2.f), VXVector3(0.f, 0.f, 0.f), VXVector3::zero, unit,
                                       VXQuaternion(), hit, normal));
}
