// Tests of the transform nodes.
#include "xform.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(VXXformTest, NonFiniteSettersFallBackToNeutralValuesAndWarn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    VXXform node;
    node.mPosition.set(5.f, 5.f, 5.f);
    {
        vxtest::LogCapture log;
        node.setPosition(VXVector3(1.f, nan, 0.f));
        EXPECT_EQ(node.mPosition, VXVector3(0.f, 0.f, 0.f));
        EXPECT_EQ(node.mChanged, static_cast<uint32_t>(VXXform::TRANSLATED));
        EXPECT_TRUE(log.contains("Non Finite in VXXform::setPosition(VXVector3)"));
    }
    {
        vxtest::LogCapture log;
        node.setRotation(VXQuaternion(0.f, inf, 0.f, 1.f));
        EXPECT_TRUE(node.mRotation.isIdentity());
        EXPECT_TRUE(log.contains("Non Finite in VXXform::setRotation"));
    }
    {
        vxtest::LogCapture log;
        node.setScale(VXVector3(nan, 2.f, 2.f));
        EXPECT_EQ(node.mScale, VXVector3(1.f, 1.f, 1.f));
        EXPECT_TRUE(log.contains("Non Finite in VXXform::setScale"));
    }
    EXPECT_EQ(node.mChanged, static_cast<uint32_t>(VXXform::MOVED));
    vxtest::LogCapture quiet;
    node.setPosition(VXVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(node.mPosition, VXVector3(1.f, 2.f, 3.f));
    EXPECT_FALSE(quiet.contains("Non Finite"));
}

TEST(VXXformTest, ChildWorldValuesFollowTheParent)
{
    struct Case
    {
        bool scaleChildOffset;
        VXVector3 expected;
    };
    for (const Case& c : std::vector<Case>{{true, {12.f, 0.f, 0.f}}, {false, {11.f, 0.f, 0.f}}})
    {
        VXXform parent;
        parent.setScale(VXVector3(2.f, 3.f, 4.f));
        parent.setPosition(VXVector3(10.f, 0.f, 0.f));
        parent.setScaleChildOffset(c.scaleChildOffset);
        parent.update();
        VXXform child;
        child.setParent(&parent);
        child.setPosition(VXVector3(1.f, 0.f, 0.f));
        child.update();
        EXPECT_EQ(child.mWorldPosition, c.expected);
        EXPECT_FALSE(child.isRoot());
        EXPECT_TRUE(parent.isRootEdit());
    }
}

TEST(VXXformTest, WorldRotationAppliesTheLocalRotationFirst)
{
    VXQuaternion turn;
    turn.setAngleAxis(1.5707964f, VXVector3::z_axis);
    VXQuaternion tilt;
    tilt.setAngleAxis(0.4f, VXVector3::x_axis);
    VXXform parent;
    parent.setRotation(turn);
    parent.setPosition(VXVector3(0.f, 0.f, 1.f));
    parent.update();
    VXXform child;
    child.setParent(&parent);
    child.setRotation(tilt);
    child.setPosition(VXVector3(2.f, 0.f, 0.f));
    child.update();
    EXPECT_EQ(child.mWorldRotation, tilt * turn);
    EXPECT_NEAR(child.mWorldPosition.x, 0.f, 1e-6f);
    EXPECT_NEAR(child.mWorldPosition.y, 2.f, 1e-6f);
    EXPECT_NEAR(child.mWorldPosition.z, 1.f, 1e-6f);
}

TEST(VXXformMatrixTest, BoundsAreUpdatedOnlyWhenMoved)
{
    VXXformMatrix node;
    node.mScale.set(2.f, 2.f, 2.f);
    node.mPosition.set(1.f, 1.f, 1.f);
    node.mMin.set(-9.f, -9.f, -9.f);
    node.updateMatrix(true);
    EXPECT_EQ(node.mMin, VXVector3(-9.f, -9.f, -9.f)) << "no MOVED bit: bounds untouched";
    EXPECT_EQ(node.mWorldMatrix.getTranslation(), VXVector3(1.f, 1.f, 1.f));
    node.setScale(VXVector3(2.f, 2.f, 2.f));
    node.updateMatrix(false);
    EXPECT_EQ(node.mMin, VXVector3(-9.f, -9.f, -9.f)) << "bounds not requested";
    node.updateMatrix(true);
    EXPECT_EQ(node.mMin, VXVector3(0.f, 0.f, 0.f));
    EXPECT_EQ(node.mMax, VXVector3(2.f, 2.f, 2.f));
}
