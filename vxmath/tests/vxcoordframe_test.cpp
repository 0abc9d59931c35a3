// Tests of the coordinate frame: finiteness guards, rotations, look-at and the matrices it produces.
#include "vxcoordframe.h"

#include "m3math.h"
#include "m4math.h"
#include "vxlogcapture.h"
#include "vxquaternion.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void expectVecNear(const VXVector3& actual, const VXVector3& expected, float tol = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << actual;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual;
    EXPECT_NEAR(actual.z, expected.z, tol) << actual;
}

void expectIdentityFrame(const VXCoordFrame& f)
{
    EXPECT_EQ(f.mOrigin, VXVector3::zero);
    EXPECT_EQ(f.mXAxis, VXVector3::x_axis);
    EXPECT_EQ(f.mYAxis, VXVector3::y_axis);
    EXPECT_EQ(f.mZAxis, VXVector3::z_axis);
}
} // namespace

TEST(VXCoordFrameTest, NonFiniteOriginResetsTheWholeFrame)
{
    VXCoordFrame f;
    f.setAxes(VXVector3::y_axis, -VXVector3::x_axis, VXVector3::z_axis);
    vxtest::LogCapture log;
    f.setOrigin(1.f, kNaN, 0.f);
    expectIdentityFrame(f);
    EXPECT_TRUE(log.contains("Non Finite mOrigin"));
}

TEST(VXCoordFrameTest, AxisSettersAndRotationsCheckEveryValue)
{
    {
        VXCoordFrame f;
        f.mOrigin.set(kNaN, 0.f, 0.f);
        vxtest::LogCapture log;
        f.setAxes(VXVector3::x_axis, VXVector3::y_axis, VXVector3::z_axis);
        expectIdentityFrame(f);
        EXPECT_TRUE(log.contains("Non Finite in VXCoordFrame "));
    }
    {
        VXCoordFrame f;
        f.setOrigin(VXVector3(1.f, 2.f, 3.f));
        vxtest::LogCapture log;
        f.rotate(VXQuaternion(0.f, kNaN, 0.f, 1.f));
        expectIdentityFrame(f);
        EXPECT_TRUE(log.contains("Non Finite in VXCoordFrame "));
    }
    vxtest::LogCapture quiet;
    VXCoordFrame f;
    f.setOrigin(VXVector3(1.f, 2.f, 3.f));
    f.rotate(0.5f, 0.f, 0.f, 1.f);
    EXPECT_FALSE(quiet.contains("Non Finite"));
    EXPECT_EQ(f.mOrigin, VXVector3(1.f, 2.f, 3.f)) << "rotation keeps the origin";
}

TEST(VXCoordFrameTest, YawAndPitchTurnTheRightAxes)
{
    VXCoordFrame f;
    f.yaw(1.5707964f);
    expectVecNear(f.mXAxis, VXVector3::y_axis);
    expectVecNear(f.mYAxis, -VXVector3::x_axis);
    EXPECT_EQ(f.mZAxis, VXVector3::z_axis);
    const VXQuaternion q = f.getQuaternion();
    EXPECT_NEAR(q.z, 0.7071068f, 1e-6f);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-6f);

    VXCoordFrame p;
    p.pitch(1.5707964f);
    expectVecNear(p.mXAxis, -VXVector3::z_axis);
    expectVecNear(p.mZAxis, VXVector3::x_axis);
}

TEST(VXCoordFrameTest, RotateKeepsTheAxesOrthonormal)
{
    VXCoordFrame f;
    f.rotate(VXMatrix3(0.3f, -1.1f, 2.f));
    f.rotate(0.7f, VXVector3(1.f, 1.f, 1.f));
    EXPECT_NEAR(f.mXAxis.length(), 1.f, 1e-6f);
    EXPECT_NEAR(f.mYAxis.length(), 1.f, 1e-6f);
    EXPECT_NEAR(f.mXAxis * f.mYAxis, 0.f, 1e-6f);
    expectVecNear(f.mZAxis, f.mXAxis % f.mYAxis);
    const VXVector3 v(0.3f, -2.f, 5.f);
    expectVecNear(f.rotateToLocal(f.rotateToAbsolute(v)), v, 1e-5f);
}

TEST(VXCoordFrameTest, LookDirNudgesParallelDirectionsAndLookAtToleratesZero)
{
    VXCoordFrame f;
    f.lookDir(VXVector3::z_axis, VXVector3::z_axis);
    expectVecNear(f.mYAxis, VXVector3::y_axis, 1e-4f);
    expectVecNear(f.mZAxis, -VXVector3::x_axis, 1e-4f);

    vxtest::LogCapture log;
    VXCoordFrame g;
    g.lookAt(VXVector3(1.f, 1.f, 1.f), VXVector3(1.f, 1.f, 1.f));
    EXPECT_EQ(g.mXAxis, VXVector3::zero);
    expectVecNear(g.mYAxis, VXVector3::y_axis, 1e-4f);
    EXPECT_EQ(g.mZAxis.lengthSquared(), 0.f);
    EXPECT_FALSE(log.contains("Non Finite"));

    VXCoordFrame h;
    h.lookAt(VXVector3::zero, VXVector3(0.f, 5.f, 0.f));
    expectVecNear(h.mXAxis, VXVector3::y_axis);
    expectVecNear(h.mYAxis, -VXVector3::x_axis);
    expectVecNear(h.mZAxis, VXVector3::z_axis);

    VXCoordFrame unchanged;
    unchanged.lookDir(VXVector3(kNaN, 0.f, 0.f));
    expectIdentityFrame(unchanged);
}

TEST(VXCoordFrameTest, MatricesMapParentPointsToLocal)
{
    VXCoordFrame f;
    f.setOrigin(1.f, 2.f, 3.f);
    float gl[16];
    f.getGLTransform(gl);
    EXPECT_EQ(gl[12], -1.f);
    EXPECT_EQ(gl[13], -2.f);
    EXPECT_EQ(gl[14], -3.f);
    EXPECT_EQ(gl[15], 1.f);
    f.yaw(0.8f);
    VXMatrix4 m;
    f.getMatrixToLocal(m);
    const VXVector3 p(4.f, -1.f, 7.f);
    expectVecNear(p * m, f.transformToLocal(p), 1e-5f);
    expectVecNear(f.transformToAbsolute(VXVector3::x_axis), f.mOrigin + f.mXAxis);
    f.getGLRotation(gl);
    EXPECT_EQ(gl[0], f.mXAxis.x);
    EXPECT_EQ(gl[4], f.mXAxis.y);
    EXPECT_EQ(gl[1], f.mYAxis.x);
    EXPECT_EQ(gl[12], 0.f);
    VXMatrix4 toGL;
    toGL.mMatrix[3][3] = 9.f;
    f.getRotMatrixToGL(toGL);
    EXPECT_EQ(toGL.getRow3(0), -f.mYAxis);
    EXPECT_EQ(toGL.getRow3(2), -f.mXAxis);
    EXPECT_EQ(toGL.mMatrix[3][3], 9.f);
}
