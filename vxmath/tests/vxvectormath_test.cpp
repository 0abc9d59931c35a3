// Tests of the vector and quaternion value types and their conventions.
#include "v2math.h"
#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxquaternion.h"
#include "vxsd.h"
#include "vxvector4a.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265f;

void expectVecNear(const VXVector3& actual, const VXVector3& expected, float tol = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

void expectQuatNear(const VXQuaternion& actual, const VXQuaternion& expected, float tol = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << actual;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual;
    EXPECT_NEAR(actual.z, expected.z, tol) << actual;
    EXPECT_NEAR(actual.w, expected.w, tol) << actual;
}
} // namespace

TEST(VXVector3Test, FieldsAndArrayShareStorageInDeclarationOrder)
{
    VXVector3 v(1.f, 2.f, 3.f);
    EXPECT_EQ(v.mV[0], 1.f);
    EXPECT_EQ(v.mV[2], 3.f);
    v.mV[1] = 5.f;
    EXPECT_EQ(v.y, 5.f);
    static_assert(sizeof(VXVector3) == 12 && sizeof(VXQuaternion) == 16 && sizeof(VXVector2) == 8);
    static_assert(sizeof(VXVector3d) == 24 && sizeof(VXVector4) == 16);
}

TEST(VXVector3Test, CrossProductIsRightHanded)
{
    EXPECT_EQ(VXVector3::x_axis % VXVector3::y_axis, VXVector3::z_axis);
    EXPECT_EQ(VXVector3::y_axis % VXVector3::z_axis, VXVector3::x_axis);
    EXPECT_EQ(VXVector3(1.f, 2.f, 3.f) * VXVector3(4.f, 5.f, 6.f), 32.f);
}

TEST(VXQuaternionTest, QuarterTurnAboutZTakesXToY)
{
    VXQuaternion q;
    q.setAngleAxis(kPi / 2.f, VXVector3::z_axis);
    expectVecNear(VXVector3::x_axis * q, VXVector3::y_axis);
}

TEST(VXQuaternionTest, ProductAppliesLeftOperandFirst)
{
    VXQuaternion a;
    a.setAngleAxis(0.7f, 1.f, 2.f, 0.5f);
    VXQuaternion b;
    b.setAngleAxis(-1.3f, 0.f, 1.f, 3.f);
    const VXVector3 v(0.3f, -2.f, 1.5f);
    expectVecNear(v * (a * b), (v * a) * b, 1e-5f);
}

TEST(VXVector4aTest, LaneOperationsMatchScalarDefinitions)
{
    const VXVector4a a(1.f, 2.f, 3.f, 4.f);
    const VXVector4a b(-2.f, 5.f, 0.5f, 8.f);
    EXPECT_EQ(a + b, VXVector4a(-1.f, 7.f, 3.5f, 12.f));
    EXPECT_EQ(a * b, VXVector4a(-2.f, 10.f, 1.5f, 32.f));
    EXPECT_EQ(VXVector4a::min(a, b), VXVector4a(-2.f, 2.f, 0.5f, 4.f));
    EXPECT_EQ(VXVector4a::max(a, b), VXVector4a(1.f, 5.f, 3.f, 8.f));
    EXPECT_EQ(a.splat<2>(), VXVector4a(3.f, 3.f, 3.f, 3.f));
    EXPECT_FLOAT_EQ(a.dot3(b), 9.5f);
    EXPECT_FLOAT_EQ(a.dot4(b), 41.5f);
    const VXVector3 c = VXVector3(1.f, 2.f, 3.f) % VXVector3(-2.f, 5.f, 0.5f);
    EXPECT_EQ(a.cross3(b).getVector3(), c);
    EXPECT_EQ(alignof(VXVector4a), 16u);
}
