// Tests of the 3x3 and 4x4 matrices, their quaternion conversions and the aligned matrix.
#include "m3math.h"
#include "m4math.h"
#include "vxmatrix4a.h"
#include "vxquaternion.h"
#include "vxsd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace
{
constexpr float kPi = 3.14159265f;

void expectVecNear(const VXVector3& actual, const VXVector3& expected, float tol = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << actual;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual;
    EXPECT_NEAR(actual.z, expected.z, tol) << actual;
}

void expectIdentity(const VXMatrix4& m, float tol = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_NEAR(m.mMatrix[i][j], i == j ? 1.f : 0.f, tol) << m;
        }
    }
}

VXQuaternion rotation(float angle, const VXVector3& axis)
{
    VXQuaternion q;
    q.setAngleAxis(angle, axis);
    return q;
}
} // namespace

TEST(VXMatrix3Test, RowsAreTheImagesOfTheAxes)
{
    const VXMatrix3 m(rotation(kPi / 2.f, VXVector3::z_axis));
    expectVecNear(VXVector3::x_axis * m, VXVector3::y_axis);
    expectVecNear(m.getAtRow(), VXVector3::y_axis);
    expectVecNear(m.getUpRow(), VXVector3::z_axis);
    // v . M equals v * q for a unit quaternion.
    const VXQuaternion q = rotation(0.9f, VXVector3(1.f, -2.f, 0.5f));
    const VXVector3 v(0.2f, 3.f, -1.f);
    expectVecNear(v * VXMatrix3(q), v * q, 1e-5f);
    expectVecNear(v * q.toMatrix3(), v * q, 1e-5f);
}

TEST(VXMatrix3Test, RollPitchYawMatchesTheEulerQuaternion)
{
    VXQuaternion q;
    q.setEulerAngles(0.3f, -0.8f, 2.1f);
    const VXMatrix3 a(0.3f, -0.8f, 2.1f);
    const VXMatrix3 b(q);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(a.mMatrix[i][j], b.mMatrix[i][j], 1e-5f) << i << "," << j;
        }
    }
    const VXMatrix3 aa(0.5f, VXVector3d(0.0, 0.0, 2.0));
    expectVecNear(VXVector3::x_axis * aa, VXVector3(std::cos(0.5f), std::sin(0.5f), 0.f));
}

TEST(VXMatrix3Test, ToQuaternionBranches)
{
    struct Case
    {
        VXVector3 diag;
        VXQuaternion expected;
    };
    const std::vector<Case> cases = {
        {{1.f, 1.f, 1.f}, {0.f, 0.f, 0.f, 1.f}},
        {{1.f, -1.f, -1.f}, {1.f, 0.f, 0.f, 0.f}},
        {{-1.f, 1.f, -1.f}, {0.f, 1.f, 0.f, 0.f}},
        {{-1.f, -1.f, 1.f}, {0.f, 0.f, 1.f, 0.f}},
        // Equal diagonal in the second branch: the lowest index wins.
        {{-1.f, -1.f, -1.f}, {1.f, 0.f, 0.f, 0.f}},
    };
    for (const Case& c : cases)
    {
        VXMatrix3 m;
        m.mMatrix[0][0] = c.diag.x;
        m.mMatrix[1][1] = c.diag.y;
        m.mMatrix[2][2] = c.diag.z;
        const VXQuaternion q = m.toQuaternion();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(q.mQ[i], c.expected.mQ[i], 1e-6f) << c.diag;
        }
    }
}

TEST(VXMatrix3Test, QuaternionMatrixRoundTripGivesQOrMinusQ)
{
    for (float angle : {0.3f, 1.7f, 3.f, -2.5f})
    {
        for (const VXVector3& axis : {VXVector3(1.f, 2.f, 3.f), VXVector3(-1.f, 0.f, 0.1f), VXVector3(0.f, 1.f, 0.f)})
        {
            const VXQuaternion q = rotation(angle, axis);
            const VXQuaternion back{VXMatrix3(q)};
            EXPECT_NEAR(std::fabs(VXQuaternion::dot(q, back)), 1.f, 1e-5f) << q << " " << back;
            const VXQuaternion back4{VXMatrix4(q)};
            EXPECT_NEAR(std::fabs(VXQuaternion::dot(q, back4)), 1.f, 1e-5f);
        }
    }
    const VXQuaternion q = rotation(0.7f, VXVector3(0.f, 1.f, 1.f));
    const VXMatrix3 m(q);
    const VXQuaternion fromAxes(m.getAtRow(), m.getLeftRow(), m.getUpRow());
    EXPECT_NEAR(std::fabs(VXQuaternion::dot(q, fromAxes)), 1.f, 1e-5f);
}

TEST(VXMatrix3Test, InvertTransposeAndOrthogonalize)
{
    VXMatrix3 m;
    m.setRows(VXVector3(2.f, 0.f, 1.f), VXVector3(0.f, 3.f, 0.f), VXVector3(1.f, 0.f, 1.f));
    VXMatrix3 inv = m;
    inv.invert();
    const VXMatrix3 p = m * inv;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(p.mMatrix[i][j], i == j ? 1.f : 0.f, 1e-6f);
        }
    }
    VXMatrix3 singular;
    singular.mMatrix[2][2] = 1e-7f;
    const VXMatrix3 before = singular;
    singular.invert();
    EXPECT_FALSE(singular != before);

    VXMatrix3 t = m;
    t.mMatrix[0][1] = 5.f;
    t.transpose();
    EXPECT_EQ(t.mMatrix[1][0], 5.f);
    EXPECT_EQ(t.mMatrix[0][1], 0.f);

    VXMatrix3 skew;
    skew.setRows(VXVector3(2.f, 0.f, 0.f), VXVector3(1.f, 1.f, 0.f), VXVector3(0.f, 0.f, 7.f));
    skew.orthogonalize();
    expectVecNear(skew.getAtRow(), VXVector3::x_axis);
    expectVecNear(skew.getLeftRow(), VXVector3::y_axis);
    expectVecNear(skew.getUpRow(), VXVector3::z_axis);

    VXMatrix3 nan;
    nan.mMatrix[1][1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(nan != nan);
}

TEST(VXMatrix4Test, RigidInverseUndoesRotationAndTranslation)
{
    VXMatrix4 m(rotation(1.1f, VXVector3(1.f, 2.f, -1.f)), VXVector4(5.f, -3.f, 2.f, 1.f));
    VXMatrix4 inv = m;
    inv.invert();
    expectIdentity(m * inv);
    VXMatrix4 scaled;
    scaled.initAll(VXVector3(2.f, 2.f, 2.f), rotation(0.5f, VXVector3::z_axis), VXVector3(1.f, 0.f, 0.f));
    VXMatrix4 sinv = scaled;
    sinv.invert();
    EXPECT_NEAR((scaled * sinv).mMatrix[0][0], 4.f, 1e-5f) << "scale is not inverted";
}

TEST(VXMatrix4Test, InitAllKeepsColumnThreeAndSetsScaledRotation)
{
    VXMatrix4 m;
    m.mMatrix[0][3] = 5.f;
    m.initAll(VXVector3(2.f, 3.f, 4.f), rotation(kPi / 2.f, VXVector3::z_axis), VXVector3(7.f, 8.f, 9.f));
    EXPECT_EQ(m.mMatrix[0][3], 5.f);
    expectVecNear(m.getRow3(0), VXVector3(0.f, 2.f, 0.f));
    expectVecNear(m.getRow3(1), VXVector3(-3.f, 0.f, 0.f));
    expectVecNear(m.getRow3(2), VXVector3(0.f, 0.f, 4.f));
    EXPECT_EQ(m.getRow4(3), VXVector4(7.f, 8.f, 9.f, 1.f));
    expectVecNear(VXVector3(1.f, 0.f, 0.f) * m, VXVector3(7.f, 10.f, 9.f));
}

TEST(VXMatrix4Test, ProductsRotationAndVectorTransforms)
{
    VXMatrix4 t;
    t.setTranslation(VXVector3(1.f, 2.f, 3.f));
    t.rotate(rotation(kPi / 2.f, VXVector3::z_axis));
    // The rotation is applied after the translation.
    const VXVector4 p = VXVector4(1.f, 0.f, 0.f, 1.f) * t;
    EXPECT_NEAR(p.x, -2.f, 1e-6f);
    EXPECT_NEAR(p.y, 2.f, 1e-6f);
    EXPECT_NEAR(p.z, 3.f, 1e-6f);
    EXPECT_NEAR(p.w, 1.f, 1e-6f);
    expectVecNear(t.rotateVector(VXVector3::x_axis), VXVector3::y_axis);
    t.translate(VXVector3(1.f, 1.f, 1.f));
    expectVecNear(t.getTranslation(), VXVector3(-1.f, 2.f, 4.f));

    VXMatrix4 s;
    s.initScale(VXVector3(2.f, 3.f, 4.f));
    EXPECT_FLOAT_EQ(s.determinant(), 24.f);
    EXPECT_FLOAT_EQ(VXMatrix4(rotation(0.3f, VXVector3::y_axis)).determinant(), 1.f);
    VXMatrix4 z;
    z.setZero();
    EXPECT_EQ(z.determinant(), 0.f);

    VXMatrix4 rows(VXVector4(1.f, 2.f, 3.f, 4.f), VXVector4(5.f, 6.f, 7.f, 8.f), VXVector4(9.f, 10.f, 11.f, 12.f),
                   VXVector4(13.f, 14.f, 15.f, 16.f));
    rows.transpose();
    EXPECT_EQ(rows.getAtRow4(), VXVector4(1.f, 5.f, 9.f, 13.f));
    rows.setLeftRow(VXVector3(0.f, 0.f, 0.f));
    EXPECT_EQ(rows.getLeftRow4(), VXVector4(0.f, 0.f, 0.f, 14.f));
    rows.setUpColumn(VXVector3(-1.f, -2.f, -3.f));
    EXPECT_EQ(rows.getUpRow4(), VXVector4(3.f, 7.f, -3.f, 15.f));
    EXPECT_EQ(rows.getLeftRow4(), VXVector4(0.f, 0.f, -2.f, 14.f));
}

TEST(VXMatrix4Test, ClearTinyTermsOnlyTouchesTheRotationBlock)
{
    VXMatrix4 m;
    m.mMatrix[0][1] = 1e-8f;
    m.mMatrix[2][0] = -1.1e-7f;
    m.mMatrix[1][2] = 1.1920929e-7f;
    m.mMatrix[3][0] = 1e-9f;
    m.clearTinyTerms();
    EXPECT_EQ(m.mMatrix[0][1], 0.f);
    EXPECT_EQ(m.mMatrix[2][0], 0.f);
    EXPECT_EQ(m.mMatrix[1][2], 1.1920929e-7f);
    EXPECT_EQ(m.mMatrix[3][0], 1e-9f);
}

TEST(VXMatrix4Test, OrderingValueAndTextForms)
{
    VXMatrix4 a;
    VXMatrix4 b;
    a.mMatrix[0][0] = 0.f;
    a.mMatrix[3][3] = 100.f;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(b < VXMatrix4());
    VXMatrix4 n;
    n.mMatrix[0][0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(n < b);
    EXPECT_FALSE(b < n);

    VXMatrix4 m(rotation(0.4f, VXVector3::x_axis), VXVector4(1.f, 2.f, 3.f));
    VXMatrix4 back;
    back.setValue(m.getValue());
    EXPECT_EQ(back, m);
    EXPECT_EQ(m.getValue().size(), 16u);
    std::ostringstream out;
    VXMatrix4 s;
    s.initScale(VXVector3(2.f, 0.5f, 1.f));
    out << s;
    EXPECT_EQ(out.str(), "{ 2, 0, 0, 0; 0, 0.5, 0, 0; 0, 0, 1, 0; 0, 0, 0, 1 }");
}

TEST(VXMatrix4aTest, TransformsMatchTheScalarMatrix)
{
    const VXMatrix4 m(rotation(0.8f, VXVector3(1.f, 1.f, 0.f)), VXVector4(4.f, 5.f, 6.f));
    const VXMatrix4a a(m);
    const VXVector4a v(1.f, -2.f, 0.5f, 1.f);
    const VXVector4 r = VXVector4(1.f, -2.f, 0.5f, 1.f) * m;
    EXPECT_TRUE(a.affineTransform(v).equals4(VXVector4a(r.x, r.y, r.z, r.w), 1e-5f));
    EXPECT_TRUE((v * a).equals4(VXVector4a(r.x, r.y, r.z, r.w), 1e-5f));
    const VXVector3 d = m.rotateVector(VXVector3(1.f, -2.f, 0.5f));
    EXPECT_TRUE(a.rotate(v).equals3(VXVector4a(d), 1e-5f));
    EXPECT_EQ(a.getMatrix4(), m);
    const VXMatrix4a prod = a * VXMatrix4a(m);
    const VXMatrix4 ref = m * m;
    EXPECT_TRUE(prod.mRow[3].equals4(VXVector4a(ref.getRow4(3).x, ref.getRow4(3).y, ref.getRow4(3).z, 1.f), 1e-4f));
    VXMatrix4a t = a;
    t.transpose();
    EXPECT_EQ(t.mRow[0][3], m.mMatrix[3][0]);
}

TEST(VXMatrix4aTest, TransformBoxGivesTheBoxOfTheEightCorners)
{
    const VXMatrix4a m(rotation(kPi / 4.f, VXVector3::z_axis));
    VXVector4a lo;
    VXVector4a hi;
    m.transformBox(VXVector4a(-1.f, -1.f, -1.f), VXVector4a(1.f, 1.f, 1.f), lo, hi);
    EXPECT_TRUE(lo.equals3(VXVector4a(-1.4142136f, -1.4142136f, -1.f), 1e-6f));
    EXPECT_TRUE(hi.equals3(VXVector4a(1.4142136f, 1.4142136f, 1.f), 1e-6f));
    VXMatrix4 moved;
    moved.setTranslation(10.f, 0.f, 0.f);
    VXMatrix4a(moved).transformBox(VXVector4a(0.f, 0.f, 0.f), VXVector4a(1.f, 2.f, 3.f), lo, hi);
    EXPECT_EQ(lo, VXVector4a(10.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(hi, VXVector4a(11.f, 2.f, 3.f, 1.f));
}
