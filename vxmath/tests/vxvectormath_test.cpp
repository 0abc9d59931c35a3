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

TEST(VXVector3Test, NormalizeReturnsFormerLengthAndZeroesTinyVectors)
{
    VXVector3 v(3.f, 0.f, 4.f);
    EXPECT_FLOAT_EQ(v.normalize(), 5.f);
    expectVecNear(v, VXVector3(0.6f, 0.f, 0.8f));
    VXVector3 tiny(1e-8f, 0.f, 0.f);
    EXPECT_EQ(tiny.normalize(), 0.f);
    EXPECT_EQ(tiny, VXVector3::zero);
}

TEST(VXVector3Test, AbsAndClampReportWhetherAnythingChanged)
{
    VXVector3 v(-1.f, 2.f, -0.f);
    EXPECT_TRUE(v.abs());
    EXPECT_EQ(v, VXVector3(1.f, 2.f, -0.f));
    EXPECT_FALSE(v.abs());

    VXVector3 c(-5.f, 0.5f, 7.f);
    EXPECT_TRUE(c.clamp(0.f, 1.f));
    EXPECT_EQ(c, VXVector3(0.f, 0.5f, 1.f));
    EXPECT_FALSE(c.clamp(0.f, 1.f));
    // With min above max every component ends at max.
    VXVector3 inverted(0.f, 1.5f, 3.f);
    EXPECT_TRUE(inverted.clamp(2.f, 1.f));
    EXPECT_EQ(inverted, VXVector3(1.f, 1.f, 1.f));
}

TEST(VXVector3Test, ClampLengthHandlesLongShortAndNonFiniteVectors)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        VXVector3 in;
        float limit;
        bool result;
        VXVector3 out;
    };
    const std::vector<Case> cases = {
        {{3.f, 0.f, 4.f}, 10.f, false, {3.f, 0.f, 4.f}},
        {{3.f, 0.f, 4.f}, 1.f, true, {0.6f, 0.f, 0.8f}},
        {{3.f, 0.f, 4.f}, -2.f, true, {0.f, 0.f, 0.f}},
        {{inf, 0.f, 0.f}, 1.f, true, {0.f, 0.f, 0.f}},
        {{1.f, nan, 0.f}, 1.f, true, {0.f, 0.f, 0.f}},
        // The squared length overflows but the components are finite: scaled down, reported as unchanged.
        {{3e38f, 0.f, 3e38f}, 2.f, false, {1.4142135f, 0.f, 1.4142135f}},
    };
    for (const Case& c : cases)
    {
        VXVector3 v = c.in;
        EXPECT_EQ(v.clampLength(c.limit), c.result) << c.in;
        expectVecNear(v, c.out, 1e-5f);
    }
}

TEST(VXVector3Test, Quantize16MatchesTheWireRoundTrip)
{
    struct Case
    {
        float in;
        float out;
    };
    const std::vector<Case> cases = {
        {-1.f, -1.f}, {1.f, 1.f}, {0.f, 0.f}, {0.5f, 0.49999237f}, {-7.f, -1.f}, {9.f, 1.f},
    };
    for (const Case& c : cases)
    {
        VXVector3 v(c.in, c.in, c.in);
        v.quantize16(-1.f, 1.f, -1.f, 1.f);
        EXPECT_FLOAT_EQ(v.x, c.out) << c.in;
        EXPECT_FLOAT_EQ(v.z, c.out) << c.in;
    }
    VXVector3 nan(std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f);
    nan.quantize16(-1.f, 1.f, 0.f, 0.f);
    EXPECT_EQ(nan, VXVector3(-1.f, 0.f, 0.f)) << "NaN and an empty range land on the lower bound";
}

TEST(VXVector3Test, RoundToDigitsAndSnap)
{
    EXPECT_FLOAT_EQ(roundToDigits(1.2345f, 2), 1.23f);
    EXPECT_FLOAT_EQ(roundToDigits(-1.235f, 1), -1.2f);
    EXPECT_FLOAT_EQ(roundToDigits(2.5f, 0), 3.f);
    EXPECT_FLOAT_EQ(roundToDigits(-2.5f, -3), -3.f);
    EXPECT_FLOAT_EQ(roundToDigits(1e30f, 2), 1e30f) << "too large to round keeps the value";
    VXVector3 v(0.126f, -0.124f, 10.f);
    v.snap(2);
    expectVecNear(v, VXVector3(0.13f, -0.12f, 10.f));
}

TEST(VXVector3Test, RotateByAngleAxisAndMatrix)
{
    VXVector3 v(1.f, 0.f, 0.f);
    v.rotate(kPi / 2.f, 0.f, 0.f, 1.f);
    expectVecNear(v, VXVector3::y_axis);
    VXVector3 unchanged(1.f, 2.f, 3.f);
    unchanged.rotate(1.f, VXVector3::zero);
    EXPECT_EQ(unchanged, VXVector3(1.f, 2.f, 3.f));
    unchanged.rotate(0.f, VXVector3::z_axis);
    EXPECT_EQ(unchanged, VXVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(VXVector3(VXVector2(1.f, 2.f)), VXVector3(1.f, 2.f, 0.f));
    EXPECT_EQ(VXVector3(1.f, 2.f, 3.f).scaled(VXVector3(2.f, 3.f, 4.f)), VXVector3(2.f, 6.f, 12.f));
}

TEST(VXVector3Test, StructuredDataFormsReadFromAnyStart)
{
    VXSD sd = VXSD::emptyArray();
    for (double d : {9.0, 1.0, 2.0, 3.0, 4.0})
    {
        sd.append(VXSD(d));
    }
    EXPECT_EQ(vector3FromSD(sd, 1), VXVector3(1.f, 2.f, 3.f));
    EXPECT_EQ(vector3dFromSD(sd, 2), VXVector3d(2.0, 3.0, 4.0));
    EXPECT_EQ(vector4FromSD(sd, 1), VXVector4(1.f, 2.f, 3.f, 4.f));
    EXPECT_EQ(vector3FromSD(sd, 3), VXVector3(3.f, 4.f, 0.f)) << "missing elements read as 0";
    EXPECT_EQ(VXVector2(VXVector2(5.f, -6.f).getValue()), VXVector2(5.f, -6.f));
    EXPECT_EQ(VXVector4(VXVector4(1.f, 2.f, 3.f, 4.f).getValue()), VXVector4(1.f, 2.f, 3.f, 4.f));
    std::ostringstream out;
    out << VXVector4(1.f, 0.5f, 0.f, -2.f) << VXVector3d(1.5, 2.0, 3.0);
    EXPECT_EQ(out.str(), "{ 1, 0.5, 0, -2 }{ 1.5, 2, 3 }");
}

TEST(VXVector3Test, ParseReadsThreeNumbersOrLeavesTheVector)
{
    VXVector3 v(7.f, 7.f, 7.f);
    EXPECT_FALSE(VXVector3::parse("1 2", &v));
    EXPECT_EQ(v, VXVector3(7.f, 7.f, 7.f));
    EXPECT_TRUE(VXVector3::parse("1 2 3 junk", &v));
    EXPECT_EQ(v, VXVector3(1.f, 2.f, 3.f));
}

TEST(VXVector3dTest, RotationsKeepDoublePrecision)
{
    VXQuaternion q;
    q.setAngleAxis(kPi / 2.f, VXVector3::z_axis);
    const VXVector3d far(256000.5, 0.0, 22.25);
    const VXVector3d r = far * q;
    EXPECT_NEAR(r.x, 0.0, 0.05);
    EXPECT_NEAR(r.y, 256000.5, 0.05);
    EXPECT_NEAR(r.z, 22.25, 1e-5);
    VXVector3d m = far;
    m.rotate(kPi / 2.0, 0.0, 0.0, 1.0);
    EXPECT_NEAR(m.y, 256000.5, 0.05);
    VXVector3d same = far;
    same.rotate(1.0, VXVector3d());
    EXPECT_EQ(same, far);
    VXVector3d a(-1.0, 2.0, -3.0);
    EXPECT_TRUE(a.abs());
    EXPECT_EQ(a, VXVector3d(1.0, 2.0, 3.0));
}

TEST(VXVector2Test, DistanceLerpAndAngleBetween)
{
    const VXVector2 a(1.f, 1.f);
    const VXVector2 b(4.f, 5.f);
    EXPECT_FLOAT_EQ(VXVector2::distance(a, b), 5.f);
    EXPECT_FLOAT_EQ(VXVector2::distanceSquared(a, b), 25.f);
    EXPECT_EQ(VXVector2::lerp(a, b, 0.5f), VXVector2(2.5f, 3.f));
    struct Case
    {
        VXVector2 a, b;
        float angle;
    };
    const std::vector<Case> cases = {
        {{1.f, 0.f}, {0.f, 2.f}, kPi / 2.f},
        {{1.f, 0.f}, {3.f, 0.f}, 0.f},
        {{1.f, 0.f}, {-3.f, 0.f}, 3.1415927f},
        {{0.f, 0.f}, {1.f, 0.f}, kPi / 2.f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(VXVector2::angleBetween(c.a, c.b), c.angle, 1e-6f);
    }
}

TEST(VXQuaternionTest, AngleAxisRoundTripsAndIgnoresSign)
{
    VXQuaternion q;
    q.setAngleAxis(1.2f, VXVector3(0.f, 0.f, 3.f));
    expectQuatNear(q, VXQuaternion(0.f, 0.f, std::sin(0.6f), std::cos(0.6f)));
    float angle = 0.f;
    VXVector3 axis;
    q.getAngleAxis(&angle, &axis);
    EXPECT_NEAR(angle, 1.2f, 1e-6f);
    expectVecNear(axis, VXVector3::z_axis);
    (-q).getAngleAxis(&angle, &axis);
    EXPECT_NEAR(angle, 1.2f, 1e-6f);
    expectVecNear(axis, VXVector3::z_axis);
    VXQuaternion().getAngleAxis(&angle, &axis);
    EXPECT_EQ(angle, 0.f);
    EXPECT_EQ(axis, VXVector3::z_axis);
    q.setAngleAxis(1.f, VXVector3::zero);
    EXPECT_TRUE(q.isIdentity());
}

TEST(VXQuaternionTest, EulerAnglesRoundTripAndGimbalLock)
{
    VXQuaternion q;
    q.setEulerAngles(0.f, 0.f, kPi / 2.f);
    expectQuatNear(q, VXQuaternion(0.f, 0.f, 0.7071068f, 0.7071068f));
    struct Case
    {
        float roll, pitch, yaw;
    };
    for (const Case& c : std::vector<Case>{{0.3f, -0.7f, 2.5f}, {-3.f, 1.2f, -0.1f}, {1.f, 0.f, 3.14f}})
    {
        q.setEulerAngles(c.roll, c.pitch, c.yaw);
        float r, p, y;
        q.getEulerAngles(&r, &p, &y);
        EXPECT_NEAR(r, c.roll, 1e-4f);
        EXPECT_NEAR(p, c.pitch, 1e-4f);
        EXPECT_NEAR(y, c.yaw, 1e-4f);
    }
    float r, p, y;
    q.setEulerAngles(0.4f, kPi / 2.f, 0.5f);
    q.getEulerAngles(&r, &p, &y);
    EXPECT_EQ(r, 0.f);
    EXPECT_FLOAT_EQ(p, 1.5707964f);
    EXPECT_NEAR(y, 0.9f, 1e-3f);
    q.setEulerAngles(0.4f, -kPi / 2.f, 0.5f);
    q.getEulerAngles(&r, &p, &y);
    EXPECT_FLOAT_EQ(p, -1.5707964f);
    EXPECT_NEAR(y, 0.1f, 1e-3f);
}

TEST(VXQuaternionTest, EulerDegreesApplyTheFirstLetterFirst)
{
    const VXVector3 v(0.3f, 0.5f, -0.9f);
    VXQuaternion qx, qy, qz;
    qx.setAngleAxis(30.f * 0.017453292f, VXVector3::x_axis);
    qy.setAngleAxis(-45.f * 0.017453292f, VXVector3::y_axis);
    qz.setAngleAxis(100.f * 0.017453292f, VXVector3::z_axis);
    struct Case
    {
        VXQuaternion::Order order;
        VXVector3 expected;
    };
    const std::vector<Case> cases = {
        {VXQuaternion::XYZ, v * qx * qy * qz}, {VXQuaternion::YZX, v * qy * qz * qx},
        {VXQuaternion::ZXY, v * qz * qx * qy}, {VXQuaternion::XZY, v * qx * qz * qy},
        {VXQuaternion::YXZ, v * qy * qx * qz}, {VXQuaternion::ZYX, v * qz * qy * qx},
    };
    for (const Case& c : cases)
    {
        expectVecNear(v * eulerDegreesToQuaternion(30.f, -45.f, 100.f, c.order), c.expected, 1e-5f);
    }
    EXPECT_TRUE(eulerDegreesToQuaternion(1.f, 2.f, 3.f, static_cast<VXQuaternion::Order>(9)).isIdentity());
}

TEST(VXQuaternionTest, EulerOrderFromStringReadsTheFirstThreeCharacters)
{
    const std::vector<std::pair<std::string, VXQuaternion::Order>> cases = {
        {"zyx", VXQuaternion::ZYX}, {"ZXY", VXQuaternion::ZXY},  {"yzx", VXQuaternion::YZX},
        {"XZY", VXQuaternion::XZY}, {"yxz", VXQuaternion::YXZ},  {"abc", VXQuaternion::XYZ},
        {"", VXQuaternion::XYZ},    {"XYZW", VXQuaternion::XYZ}, {"Zyx", VXQuaternion::XYZ},
    };
    for (const auto& [text, order] : cases)
    {
        EXPECT_EQ(eulerOrderFromString(text), order) << text;
    }
}

TEST(VXQuaternionTest, NormalizeKeepsNearUnitAndResetsDegenerateQuaternions)
{
    VXQuaternion near(0.f, 0.f, 0.f, 1.0000005f);
    EXPECT_NEAR(near.normalize(), 1.0000005f, 1e-7f);
    EXPECT_EQ(near.w, 1.0000005f);
    VXQuaternion zero(0.f, 0.f, 0.f, 0.f);
    EXPECT_EQ(zero.normalize(), 0.f);
    EXPECT_TRUE(zero.isIdentity());
    VXQuaternion big(0.f, 0.f, 2.f, 2.f);
    big.normalize();
    expectQuatNear(big, VXQuaternion(0.f, 0.f, 0.70710677f, 0.70710677f));
    // Squares that overflow a float still give a direction.
    VXQuaternion huge(3e38f, 0.f, 0.f, 3e38f);
    huge.normalize();
    expectQuatNear(huge, VXQuaternion(0.70710677f, 0.f, 0.f, 0.70710677f));
}

TEST(VXQuaternionTest, ConstrainLimitsTheAngleButKeepsTheAxis)
{
    VXQuaternion q;
    q.setAngleAxis(2.f, VXVector3(1.f, 1.f, 0.f));
    q.constrain(1.f);
    float angle;
    VXVector3 axis;
    q.getAngleAxis(&angle, &axis);
    EXPECT_NEAR(angle, 1.f, 1e-5f);
    expectVecNear(axis, VXVector3(0.70710677f, 0.70710677f, 0.f));
    VXQuaternion small;
    small.setAngleAxis(0.5f, VXVector3::z_axis);
    const VXQuaternion before = -small;
    small = before;
    small.constrain(1.f);
    expectQuatNear(small, -before);
}

TEST(VXQuaternionTest, BlendsFollowTheShorterArc)
{
    VXQuaternion a;
    VXQuaternion b;
    b.setAngleAxis(1.f, VXVector3::z_axis);
    VXQuaternion half;
    half.setAngleAxis(0.5f, VXVector3::z_axis);
    expectQuatNear(VXQuaternion::slerp(0.5f, a, b), half);
    expectQuatNear(VXQuaternion::nlerp(0.5f, a, b), half);
    // Opposite signs: slerp negates a's weight and still ends at the same rotation.
    expectQuatNear(VXQuaternion::slerp(0.5f, a, -b), -half, 1e-6f);
    // Dot product -1: linear weights with a's weight negated.
    const VXQuaternion s = VXQuaternion::slerp(0.25f, a, -a);
    expectQuatNear(s, VXQuaternion(0.f, 0.f, 0.f, -1.f));
    const VXQuaternion l = VXQuaternion::lerp(0.5f, a, b);
    EXPECT_NEAR(l.length(), 1.f, 1e-6f);
    EXPECT_FLOAT_EQ(VXQuaternion::dot(a, b), b.w);
}

TEST(VXQuaternionTest, ShortestArcTurnsOneDirectionIntoAnother)
{
    struct Case
    {
        VXVector3 a, b;
        VXQuaternion expected;
    };
    const std::vector<Case> cases = {
        {{1.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, {0.f, 1.f, 0.f, 0.f}},
        {{0.f, 0.f, 1.f}, {0.f, 0.f, -1.f}, {1.f, 0.f, 0.f, 0.f}},
        {{2.f, 0.f, 0.f}, {5.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}},
        {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 1.f}},
        {{3.f, 0.f, 0.f}, {0.f, 0.5f, 0.f}, {0.f, 0.f, 0.70710677f, 0.70710677f}},
    };
    for (const Case& c : cases)
    {
        VXQuaternion q;
        q.shortestArc(c.a, c.b);
        expectQuatNear(q, c.expected);
    }
    const VXVector3 from(0.3f, -1.f, 2.f);
    const VXVector3 to(-4.f, 0.2f, 0.1f);
    VXQuaternion q;
    q.shortestArc(from, to);
    expectVecNear((from * q).normalized(), to.normalized(), 1e-5f);
}

TEST(VXQuaternionTest, PackedVectorKeepsTheRotationWithNonNegativeW)
{
    for (float angle : {0.4f, 2.9f, -1.5f, 3.14159f})
    {
        VXQuaternion q;
        q.setAngleAxis(angle, VXVector3(1.f, -2.f, 0.5f));
        for (const VXQuaternion& in : {q, -q})
        {
            VXQuaternion out;
            out.fromPackedVector3(in.toPackedVector3());
            EXPECT_GE(out.w, 0.f);
            EXPECT_NEAR(std::fabs(VXQuaternion::dot(out, in)), 1.f, 1e-5f) << in;
        }
    }
    VXQuaternion over;
    over.fromPackedVector3(VXVector3(1.f, 1.f, 0.f));
    EXPECT_EQ(over.w, 0.f);
}

TEST(VXQuaternionTest, StructuredDataAndTextForms)
{
    const VXQuaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    VXQuaternion back;
    back.setValue(q.getValue());
    EXPECT_EQ(back, q);
    VXQuaternion fromEmpty{VXSD()};
    EXPECT_EQ(fromEmpty, VXQuaternion(0.f, 0.f, 0.f, 0.f)) << "missing elements read as 0";
    VXQuaternion parsed;
    EXPECT_TRUE(VXQuaternion::parse("0 0 3 4", &parsed));
    expectQuatNear(parsed, VXQuaternion(0.f, 0.f, 0.6f, 0.8f));
}

TEST(VXVector4aTest, NormalisationAndComparisons)
{
    VXVector4a v(3.f, 0.f, 4.f, 9.f);
    EXPECT_FLOAT_EQ(v.length3(), 5.f);
    VXVector4a exact = v;
    EXPECT_FLOAT_EQ(exact.normalize3(), 5.f);
    EXPECT_TRUE(exact.equals3(VXVector4a(0.6f, 0.f, 0.8f, 0.f), 1e-6f));
    VXVector4a fast = v;
    fast.normalize3fast();
    EXPECT_TRUE(fast.equals3(VXVector4a(0.6f, 0.f, 0.8f), 0.8f * 1.5f / 4096.f));
    VXVector4a tiny(1e-9f, 0.f, 0.f, 1.f);
    EXPECT_EQ(tiny.normalize3(), 0.f);
    EXPECT_EQ(tiny, VXVector4a());
    EXPECT_EQ(VXVector4a(-1.f, 2.f, -3.f, -0.f).abs(), VXVector4a(1.f, 2.f, 3.f, 0.f));
    EXPECT_EQ(VXVector4a(1.f, 5.f, 2.f, 0.f).lessThanMask(VXVector4a(2.f, 2.f, 2.f, 2.f)), 0b1001);
    EXPECT_FALSE(VXVector4a(std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f).isFinite3());
    alignas(16) float out[4];
    const VXVector3 three(1.f, 2.f, 3.f);
    VXVector4a::load3(three.mV, 4.f).store4a(out);
    EXPECT_EQ(VXVector4a::load4a(out), VXVector4a(1.f, 2.f, 3.f, 4.f));
}

TEST(VXQuaternionTest, RotationMatchesTheTwoStepProductForAnyLength)
{
    // The written-out product: r = q.(v, 0), then the vector part of r.q*.
    auto reference = [](const VXVector3& v, const VXQuaternion& q)
    {
        const float rw = -q.x * v.x - q.y * v.y - q.z * v.z;
        const float rx = q.w * v.x + q.y * v.z - q.z * v.y;
        const float ry = q.w * v.y + q.z * v.x - q.x * v.z;
        const float rz = q.w * v.z + q.x * v.y - q.y * v.x;
        return VXVector3(-rw * q.x + rx * q.w - ry * q.z + rz * q.y, -rw * q.y + ry * q.w - rz * q.x + rx * q.z,
                         -rw * q.z + rz * q.w - rx * q.y + ry * q.x);
    };
    const std::vector<VXQuaternion> quats = {
        {0.f, 0.f, 0.f, 1.f}, {0.3f, -0.5f, 0.1f, 0.8f}, {1.f, 2.f, -3.f, 0.5f},
        {0.f, 0.f, 0.f, 0.f}, {-0.7f, 0.f, 0.7f, 0.f},   {0.f, 0.f, 0.f, 2.f},
    };
    const std::vector<VXVector3> vectors = {{1.f, 0.f, 0.f}, {0.2f, -3.f, 7.5f}, {-100.f, 0.5f, 0.25f}};
    for (const VXQuaternion& q : quats)
    {
        for (const VXVector3& v : vectors)
        {
            const VXVector3 expected = reference(v, q);
            const float tol = 1e-5f * (1.f + expected.length());
            expectVecNear(v * q, expected, tol);
            VXVector3 inPlace = v;
            inPlace *= q;
            EXPECT_EQ(inPlace, v * q);
        }
    }
    // A quaternion of length 2 scales by 4.
    expectVecNear(VXVector3(1.f, 2.f, 3.f) * VXQuaternion(0.f, 0.f, 0.f, 2.f), VXVector3(4.f, 8.f, 12.f));
}
