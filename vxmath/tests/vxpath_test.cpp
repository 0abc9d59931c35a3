// Path points: straight, circular, alternating, bent and flexible paths, cuts, twist and point counts.
#include "vxpath.h"

#include "vxvolumeparams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
VXPathParams pathParams(uint8_t curve, float begin = 0.f, float end = 1.f)
{
    VXPathParams p;
    p.mCurve = curve;
    p.mBegin = begin;
    p.mEnd = end;
    return p;
}

bool allFinite(const VXPath& path)
{
    for (int32_t i = 0; i < path.mPoints.size(); ++i)
    {
        const VXPath::PathPt& pt = path.mPoints[i];
        for (const VXVector4a& row : pt.mRotation.mRow)
        {
            if (!row.isFinite4())
            {
                return false;
            }
        }
        if (!pt.mPosition.isFinite4() || !pt.mScale.isFinite4() || !std::isfinite(pt.mTexT))
        {
            return false;
        }
    }
    return true;
}
} // namespace

TEST(VXPathTest, PointCountsPerDetail)
{
    struct Case
    {
        float detail;
        int32_t split;
        int32_t straight, twisted, circle;
    };
    const Case cases[] = {{1.f, 0, 2, 3, 7}, {1.5f, 0, 2, 5, 10}, {2.5f, 1, 3, 9, 16}, {4.f, 2, 4, 14, 25}};
    for (const Case& c : cases)
    {
        VXPath straight;
        ASSERT_TRUE(straight.generate(pathParams(VX_PCODE_PATH_LINE), c.detail, c.split));
        EXPECT_EQ(c.straight, straight.mPoints.size()) << c.detail;

        VXPathParams twistParams = pathParams(VX_PCODE_PATH_LINE);
        twistParams.mTwist = 1.f;
        VXPath twisted;
        ASSERT_TRUE(twisted.generate(twistParams, c.detail, c.split));
        EXPECT_EQ(c.twisted, twisted.mPoints.size()) << c.detail;

        VXPath circle;
        ASSERT_TRUE(circle.generate(pathParams(VX_PCODE_PATH_CIRCLE), c.detail, c.split));
        EXPECT_EQ(c.circle, circle.mPoints.size()) << c.detail;
        EXPECT_EQ(c.circle, circle.mTotal);
        EXPECT_EQ(c.circle - 1, VXPath::getPointCount(pathParams(VX_PCODE_PATH_CIRCLE), c.detail));
        EXPECT_EQ(c.twisted, VXPath::getPointCount(twistParams, c.detail));
    }
}

TEST(VXPathTest, StraightPathRunsFromBeginToEndAlongZ)
{
    VXPath path;
    ASSERT_TRUE(path.generate(pathParams(VX_PCODE_PATH_LINE, 0.25f, 0.75f), 1.f, 0));
    ASSERT_EQ(2, path.mPoints.size());
    EXPECT_FLOAT_EQ(0.25f, path.mPoints[0].mTexT);
    EXPECT_FLOAT_EQ(0.75f, path.mPoints[1].mTexT);
    EXPECT_FLOAT_EQ(-0.25f, path.mPoints[0].mPosition.z);
    EXPECT_FLOAT_EQ(0.25f, path.mPoints[1].mPosition.z);
    EXPECT_TRUE(path.isOpen());
    EXPECT_FLOAT_EQ(1.f, path.getStep());
}

TEST(VXPathTest, SplitRaisesStraightPointCount)
{
    VXPath path;
    ASSERT_TRUE(path.generate(pathParams(VX_PCODE_PATH_LINE), 1.f, 3));
    EXPECT_EQ(5, path.mPoints.size());
    EXPECT_FLOAT_EQ(0.25f, path.getStep());
}

TEST(VXPathTest, StraightPathTaperShearAndTwist)
{
    VXPathParams params = pathParams(VX_PCODE_PATH_LINE);
    params.mScale = VXVector2(0.5f, 1.5f);
    params.mShear = VXVector2(0.2f, -0.1f);
    params.mTwist = 0.5f;
    VXPath path;
    ASSERT_TRUE(path.generate(params, 1.f, 0));
    const VXPath::PathPt& first = path.mPoints[0];
    const VXPath::PathPt& last = path.mPoints[path.mPoints.size() - 1];
    // Scale below 1 shrinks the end, above 1 shrinks the start to 2 - value.
    EXPECT_FLOAT_EQ(1.f, first.mScale.x);
    EXPECT_FLOAT_EQ(0.5f, first.mScale.y);
    EXPECT_FLOAT_EQ(0.5f, last.mScale.x);
    EXPECT_FLOAT_EQ(1.f, last.mScale.y);
    EXPECT_FLOAT_EQ(0.2f, last.mPosition.x);
    EXPECT_FLOAT_EQ(-0.1f, last.mPosition.y);
    // Twist 0.5 is a quarter turn about z at the end: the x axis maps to y.
    EXPECT_NEAR(0.f, last.mRotation.mRow[0].x, 1e-6f);
    EXPECT_NEAR(1.f, last.mRotation.mRow[0].y, 1e-6f);
    EXPECT_TRUE(path.isOpen());
}

TEST(VXPathTest, UncutCircleIsClosedWithSixSides)
{
    VXPath path;
    ASSERT_TRUE(path.generate(pathParams(VX_PCODE_PATH_CIRCLE), 1.f, 0));
    ASSERT_EQ(7, path.mPoints.size());
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(i / 6.f, path.mPoints[i].mTexT, 1e-6f);
    }
    EXPECT_FALSE(path.isOpen());
    EXPECT_TRUE(allFinite(path));
}

TEST(VXPathTest, CircleCutKeepsGridPoints)
{
    VXPath path;
    ASSERT_TRUE(path.generate(pathParams(VX_PCODE_PATH_CIRCLE, 0.1f, 0.9f), 1.f, 0));
    const float expected[] = {0.1f, 1 / 6.f, 2 / 6.f, 3 / 6.f, 4 / 6.f, 5 / 6.f, 0.9f};
    ASSERT_EQ(7, path.mPoints.size());
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_NEAR(expected[i], path.mPoints[i].mTexT, 1e-6f);
    }
    EXPECT_TRUE(path.isOpen());
}

TEST(VXPathTest, RevolutionsMultiplySidesAndSkewOpensThePath)
{
    VXPathParams params = pathParams(VX_PCODE_PATH_CIRCLE);
    params.mRevolutions = 2.f;
    VXPath path;
    ASSERT_TRUE(path.generate(params, 1.f, 0));
    ASSERT_GE(path.mPoints.size(), 13);
    EXPECT_NEAR(1.f / 12.f, path.mPoints[1].mTexT, 1e-6f) << "12 sides";
    EXPECT_FLOAT_EQ(1.f, path.mPoints[path.mPoints.size() - 1].mTexT);
    EXPECT_FALSE(path.isOpen());
    params.mSkew = 0.7f;
    VXPath skewed;
    ASSERT_TRUE(skewed.generate(params, 1.f, 0));
    EXPECT_TRUE(skewed.isOpen());
}

TEST(VXPathTest, CircleWithoutSidesGeneratesNoPoints)
{
    VXPathParams params = pathParams(VX_PCODE_PATH_CIRCLE);
    params.mTwist = 1.f;
    params.mTwistBegin = -1.f;
    VXPath path;
    EXPECT_TRUE(path.generate(params, 0.f, 0));
    EXPECT_EQ(0, path.mPoints.size());
}

TEST(VXPathTest, AlternatingCircleTogglesX)
{
    VXPath path;
    ASSERT_TRUE(path.generate(pathParams(VX_PCODE_PATH_CIRCLE_ZIGZAG), 1.f, 0));
    ASSERT_EQ(7, path.mPoints.size());
    EXPECT_EQ(7, VXPath::getPointCount(pathParams(VX_PCODE_PATH_CIRCLE_ZIGZAG), 1.f));
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_FLOAT_EQ(i % 2 ? -0.5f : 0.5f, path.mPoints[i].mPosition.x);
    }
}

TEST(VXPathTest, BentPathHasFivePoints)
{
    VXPathParams params = pathParams(VX_PCODE_PATH_BEND);
    params.mTwist = 1.f;
    VXPath path;
    ASSERT_TRUE(path.generate(params, 4.f, 2));
    ASSERT_EQ(5, path.mPoints.size());
    EXPECT_FLOAT_EQ(0.25f, path.getStep());
    EXPECT_FLOAT_EQ(-0.5f, path.mPoints[0].mPosition.z);
    // At t = 1 the angle is pi: (0, -sin(pi) / 2, cos(pi) / 2).
    EXPECT_NEAR(-0.5f, path.mPoints[4].mPosition.z, 1e-6f);
    EXPECT_TRUE(allFinite(path));
}

TEST(VXPathTest, DynamicPathKeepsItsPoints)
{
    VXDynamicPath path;
    EXPECT_TRUE(path.generate(pathParams(VX_PCODE_PATH_FLEXIBLE)));
    ASSERT_EQ(2, path.mPoints.size());
    EXPECT_TRUE(path.isOpen());
    EXPECT_FLOAT_EQ(1.f, path.mPoints[1].mScale.x);
    EXPECT_FLOAT_EQ(0.f, path.mPoints[1].mScale.z);

    path.resizePoints(10);
    for (int32_t i = 0; i < 10; ++i)
    {
        path.mPoints[i].mPosition.set(0.f, 0.f, float(i), 0.f);
        path.mPoints[i].mRotation.setIdentity();
        path.mPoints[i].mScale.set(1.f, 1.f, 0.f, 1.f);
        path.mPoints[i].mTexT = i / 9.f;
    }
    EXPECT_TRUE(path.generate(pathParams(VX_PCODE_PATH_FLEXIBLE)));
    ASSERT_EQ(10, path.mPoints.size());
    EXPECT_FLOAT_EQ(9.f, path.mPoints[9].mPosition.z);
}

TEST(VXPathTest, CleanPathIsNotRegeneratedUnlessSculpted)
{
    VXPath path;
    const VXPathParams params = pathParams(VX_PCODE_PATH_CIRCLE);
    EXPECT_TRUE(path.generate(params, 1.f));
    EXPECT_FALSE(path.generate(params, 1.f));
    EXPECT_TRUE(path.generate(params, 1.f, 0, true, 10));
    EXPECT_EQ(11, path.mPoints.size());
}
