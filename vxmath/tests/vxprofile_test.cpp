// Profile outlines: point counts per kind and detail, faces, cuts, holes and splits.
#include "vxprofile.h"

#include "vxlogcapture.h"
#include "vxvolumeparams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
VXProfileParams profileParams(uint8_t curve, float begin = 0.f, float end = 1.f, float hollow = 0.f)
{
    return VXProfileParams(curve, begin, end, hollow);
}

bool allFinite(const VXProfile& profile)
{
    for (int32_t i = 0; i < profile.mPoints.size(); ++i)
    {
        if (!profile.mPoints[i].isFinite4())
        {
            return false;
        }
    }
    return true;
}
} // namespace

TEST(VXProfileTest, UncutSolidPointCountsPerDetail)
{
    struct Case
    {
        float detail;
        int32_t split;
        int32_t square, triangle, circle, halfCircle;
    };
    const Case cases[] = {
        {1.f, 0, 5, 4, 7, 6},
        {1.5f, 0, 5, 4, 10, 7},
        {2.5f, 1, 9, 7, 16, 10},
        {4.f, 2, 13, 10, 25, 15},
    };
    for (const Case& c : cases)
    {
        const std::pair<uint8_t, int32_t> kinds[] = {{VX_PCODE_PROFILE_SQUARE, c.square},
                                                     {VX_PCODE_PROFILE_TRIANGLE_A, c.triangle},
                                                     {VX_PCODE_PROFILE_CIRCLE, c.circle},
                                                     {VX_PCODE_PROFILE_HALF_CIRCLE, c.halfCircle}};
        for (const auto& [kind, expected] : kinds)
        {
            VXProfile profile;
            ASSERT_TRUE(profile.generate(profileParams(kind), true, c.detail, c.split));
            EXPECT_EQ(expected, profile.mPoints.size()) << "kind " << int(kind) << " detail " << c.detail;
            EXPECT_EQ(expected, profile.getTotal());
            EXPECT_TRUE(allFinite(profile));
        }
    }
}

TEST(VXProfileTest, UncutSquareHasFiveCornersAndSixFaces)
{
    VXProfile profile;
    ASSERT_TRUE(profile.generate(profileParams(VX_PCODE_PROFILE_SQUARE), true, 1.f, 0));
    ASSERT_EQ(5, profile.mPoints.size());
    EXPECT_FALSE(profile.isOpen());
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(float(i), profile.mPoints[i].z) << "outline parameter runs 0 to 4";
    }
    ASSERT_EQ(6, profile.getNumFaces());
    EXPECT_TRUE(profile.getFace(0).mCap);
    EXPECT_EQ(VX_FACE_TOP_CAP, profile.getFace(0).mFaceID);
    EXPECT_EQ(5, profile.getFace(0).mCount);
    for (int32_t i = 0; i < 4; ++i)
    {
        const VXProfile::Face& side = profile.getFace(1 + i);
        EXPECT_EQ(i, side.mIndex);
        EXPECT_EQ(2, side.mCount);
        EXPECT_EQ(VX_FACE_OUTER_SIDE_0 << i, side.mFaceID);
        EXPECT_TRUE(side.mFlat);
        EXPECT_FLOAT_EQ(1.f, side.mScaleU);
    }
    EXPECT_EQ(VX_FACE_BOTTOM_CAP, profile.getFace(5).mFaceID);
    EXPECT_EQ(5, profile.getFace(5).mCount);
}

TEST(VXProfileTest, CutSquareKeepsRemainingSidesAndAddsCutFaces)
{
    VXProfile profile;
    ASSERT_TRUE(profile.generate(profileParams(VX_PCODE_PROFILE_SQUARE, 0.3f, 1.f), true, 1.f, 0));
    EXPECT_TRUE(profile.isOpen());
    EXPECT_TRUE(profile.isConcave());
    const VXVector4a& centre = profile.mPoints[profile.mPoints.size() - 1];
    EXPECT_EQ(VXVector4a(0.f, 0.f, 0.f, 0.f), centre);

    const uint16_t expected[] = {VX_FACE_TOP_CAP,    VX_FACE_OUTER_SIDE_1,  VX_FACE_OUTER_SIDE_2, VX_FACE_OUTER_SIDE_3,
                                 VX_FACE_BOTTOM_CAP, VX_FACE_PROFILE_BEGIN, VX_FACE_PROFILE_END};
    ASSERT_EQ(7, profile.getNumFaces());
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(expected[i], profile.getFace(i).mFaceID) << "face " << i;
    }
    const int32_t total = profile.getTotal();
    EXPECT_EQ(total - 1, profile.getFace(5).mIndex);
    EXPECT_EQ(total - 2, profile.getFace(6).mIndex);
    EXPECT_FLOAT_EQ(0.5f, profile.getFace(5).mScaleU);
}

TEST(VXProfileTest, SquareHoleRoundsCircleSidesUpToMultipleOfFour)
{
    VXProfile profile;
    ASSERT_TRUE(
        profile.generate(profileParams(VX_PCODE_PROFILE_CIRCLE | VX_PCODE_HOLE_SQUARE, 0.f, 1.f, 0.5f), true, 1.f, 0));
    EXPECT_EQ(9, profile.getTotalOut()) << "8 sides, closed: 9 outer points";
    EXPECT_EQ(9 + 5, profile.getTotal());
    // Faces: top cap, outer, inner, bottom cap; caps cover outer and hole points.
    ASSERT_EQ(4, profile.getNumFaces());
    EXPECT_EQ(VX_FACE_INNER_SIDE, profile.getFace(2).mFaceID);
    EXPECT_TRUE(profile.getFace(2).mFlat);
    EXPECT_EQ(9, profile.getFace(2).mIndex);
    EXPECT_EQ(5, profile.getFace(2).mCount);
    EXPECT_EQ(18, profile.getFace(0).mCount) << "caps appended before the hole double";
}

TEST(VXProfileTest, HalfCircleAtLowestDetailClosesOnFirstPoint)
{
    VXProfile profile;
    ASSERT_TRUE(profile.generate(profileParams(VX_PCODE_PROFILE_HALF_CIRCLE), false, 1.f, 0));
    ASSERT_EQ(6, profile.mPoints.size());
    EXPECT_FALSE(profile.isOpen());
    EXPECT_EQ(profile.mPoints[0], profile.mPoints[5]);
    // Three sides at angle scale 0.5: the radius scale of a six-sided circle.
    EXPECT_NEAR(0.525f,
                std::sqrt(profile.mPoints[0].x * profile.mPoints[0].x + profile.mPoints[0].y * profile.mPoints[0].y),
                1e-6f);
    EXPECT_EQ(VXVector4a(0.f, 0.f, 0.f, 0.f), profile.mPoints[4]) << "centre point before the closing copy";
    EXPECT_EQ(1, profile.getNumFaces()) << "closed path: the outer face only";
}

TEST(VXProfileTest, TriangleHoleUsesHalfTheHollow)
{
    VXProfile solid;
    ASSERT_TRUE(solid.generate(profileParams(VX_PCODE_PROFILE_TRIANGLE_A), false, 1.f, 0));
    VXProfile hollow;
    ASSERT_TRUE(hollow.generate(profileParams(VX_PCODE_PROFILE_TRIANGLE_A, 0.f, 1.f, 0.5f), false, 1.f, 0));
    ASSERT_EQ(8, hollow.getTotal());
    // The hole runs backwards: its last point is the first outer corner scaled by 0.25.
    const VXVector4a& corner = solid.mPoints[0];
    const VXVector4a& inner = hollow.mPoints[7];
    EXPECT_NEAR(corner.x * 0.25f, inner.x, 1e-6f);
    EXPECT_NEAR(corner.y * 0.25f, inner.y, 1e-6f);
}

TEST(VXProfileTest, TooShortCutFailsAndLeavesProfileEmpty)
{
    vxtest::LogCapture log;
    VXProfile profile;
    EXPECT_FALSE(profile.generate(profileParams(VX_PCODE_PROFILE_SQUARE, 0.5f, 0.505f), true, 1.f, 0));
    EXPECT_EQ(0, profile.mPoints.size());
    EXPECT_EQ(0, profile.getNumFaces());
    EXPECT_TRUE(log.contains("VXProfile::generate() assertion failed (begin >= end)"));
}

TEST(VXProfileTest, SplitAddsPointsOnEveryStraightSide)
{
    VXProfile profile;
    ASSERT_TRUE(profile.generate(profileParams(VX_PCODE_PROFILE_SQUARE), true, 1.f, 2));
    EXPECT_EQ(13, profile.mPoints.size());
    for (int32_t i = 1; i <= 4; ++i)
    {
        EXPECT_EQ(4, profile.getFace(i).mCount);
        EXPECT_EQ((i - 1) * 3, profile.getFace(i).mIndex);
    }
    // Split points lie evenly between the corners.
    const VXVector4a mid = VXVector4a::lerp(profile.mPoints[0], profile.mPoints[3], 1.f / 3.f);
    EXPECT_TRUE(mid.equals4(profile.mPoints[1], 1e-6f));
}

TEST(VXProfileTest, CleanProfileIsNotRegeneratedUnlessSculpted)
{
    VXProfile profile;
    const VXProfileParams params = profileParams(VX_PCODE_PROFILE_CIRCLE);
    EXPECT_TRUE(profile.generate(params, false, 1.f));
    EXPECT_FALSE(profile.generate(params, false, 1.f));
    EXPECT_TRUE(profile.generate(params, false, 1.f, 0, true, 12));
    EXPECT_EQ(13, profile.mPoints.size()) << "sculpt size gives the sides";
    profile.setDirty();
    EXPECT_TRUE(profile.generate(params, false, 1.f));
}

TEST(VXProfileTest, NegativeDetailIsClampedAndLogged)
{
    vxtest::LogCapture log;
    VXProfile profile;
    EXPECT_TRUE(profile.generate(profileParams(VX_PCODE_PROFILE_CIRCLE), false, -1.f));
    EXPECT_TRUE(log.contains("Generating profile with LOD < MIN_LOD.  CLAMPING"));
    EXPECT_TRUE(allFinite(profile));
}

TEST(VXProfileTest, UnknownKindLeavesProfileEmptyWithWarning)
{
    vxtest::LogCapture log;
    VXProfile profile;
    EXPECT_FALSE(profile.generate(profileParams(0x07), true, 1.f));
    EXPECT_EQ(0, profile.mPoints.size());
    EXPECT_EQ(0, profile.getNumFaces());
    EXPECT_TRUE(log.contains("Unknown profile: getCurveType()=7"));
}

// Every kind with every hole, solid and hollow, cut and uncut, at each detail: finite outline, faces inside it,
// and the face list of the documented order.
TEST(VXProfileTest, EveryKindAndHoleAtEveryDetailGivesConsistentFaces)
{
    const uint8_t kinds[] = {0, 1, 2, 3, 4, 5};
    const uint8_t holes[] = {VX_PCODE_HOLE_SAME, VX_PCODE_HOLE_CIRCLE, VX_PCODE_HOLE_SQUARE, VX_PCODE_HOLE_TRIANGLE};
    const float details[] = {1.f, 1.5f, 2.5f, 4.f};
    const float hollows[] = {0.f, 0.5f, 0.99f};
    const std::pair<float, float> cuts[] = {{0.f, 1.f}, {0.2f, 0.7f}, {0.f, 0.02f}, {0.98f, 1.f}};
    for (uint8_t kind : kinds)
    {
        for (uint8_t hole : holes)
        {
            for (float detail : details)
            {
                for (float hollow : hollows)
                {
                    for (const auto& [begin, end] : cuts)
                    {
                        for (bool pathOpen : {false, true})
                        {
                            const VXProfileParams params = profileParams(kind | hole, begin, end, hollow);
                            const int32_t split = static_cast<int32_t>(detail * 0.66f);
                            VXProfile profile;
                            ASSERT_TRUE(profile.generate(params, pathOpen, detail, split));
                            const std::string where = "kind " + std::to_string(kind) + " hole " + std::to_string(hole) +
                                                      " detail " + std::to_string(detail) + " hollow " +
                                                      std::to_string(hollow) + " cut " + std::to_string(begin) + "-" +
                                                      std::to_string(end);
                            ASSERT_TRUE(allFinite(profile)) << where;
                            ASSERT_GE(profile.mPoints.size(), 2) << where;
                            int32_t caps = 0;
                            int32_t inner = 0;
                            int32_t cutFaces = 0;
                            for (const VXProfile::Face& face : profile.mFaces)
                            {
                                caps += face.mCap;
                                inner += face.mFaceID == VX_FACE_INNER_SIDE;
                                cutFaces += (face.mFaceID & (VX_FACE_PROFILE_BEGIN | VX_FACE_PROFILE_END)) != 0;
                                if (!face.mCap)
                                {
                                    EXPECT_GE(face.mIndex, 0) << where;
                                    // A cut face may wrap round to point 0; it still starts inside the outline.
                                    EXPECT_LT(face.mIndex, profile.getTotal()) << where;
                                }
                            }
                            EXPECT_EQ(pathOpen ? 2 : 0, caps) << where;
                            EXPECT_EQ(hollow > 0.f ? 1 : 0, inner) << where;
                            EXPECT_EQ(profile.isOpen() ? 2 : 0, cutFaces) << where;
                            if (hollow == 0.f && kind != VX_PCODE_PROFILE_HALF_CIRCLE)
                            {
                                EXPECT_EQ(VXProfile::getPointCount(params, pathOpen, detail, 0),
                                          VXProfile::getPointCount(params, pathOpen, detail, split));
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(VXProfileTest, PointCountMatchesGenerationWithoutSplit)
{
    const uint8_t curves[] = {0x00, 0x01, 0x02, 0x05, 0x21, 0x20, 0x11, 0x32, 0x25};
    for (uint8_t curve : curves)
    {
        for (float detail : {1.f, 1.5f, 2.5f, 4.f})
        {
            for (float hollow : {0.f, 0.4f})
            {
                const VXProfileParams params = profileParams(curve, 0.1f, 0.9f, hollow);
                VXProfile profile;
                ASSERT_TRUE(profile.generate(params, false, detail, 0));
                const uint8_t hole = curve & VX_PCODE_HOLE_MASK;
                const bool holeMatches = hollow == 0.f || hole == VX_PCODE_HOLE_SAME ||
                                         (hole == VX_PCODE_HOLE_CIRCLE && (curve & 0xF) == 0) ||
                                         (hole == VX_PCODE_HOLE_CIRCLE && (curve & 0xF) == 5);
                if (holeMatches)
                {
                    EXPECT_EQ(profile.mPoints.size(), VXProfile::getPointCount(params, false, detail, 0))
                        << "curve " << int(curve) << " detail " << detail << " hollow " << hollow;
                }
            }
        }
    }
}
