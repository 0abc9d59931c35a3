// Tests of the volume parameters: validating setters, convexity, ordering and the structured-data and text forms.
#include "vxvolumeparams.h"

#include "vxlogcapture.h"
#include "vxsd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace
{
VXVolumeParams torus(float pathBegin = 0.f, float pathEnd = 1.f)
{
    VXVolumeParams p;
    p.setType(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_CIRCLE);
    p.setPathCut(pathBegin, pathEnd);
    p.setPathScale(1.f, 0.25f);
    return p;
}
} // namespace

TEST(VXVolumeParamsTest, DefaultsAreAnUncutBox)
{
    VXVolumeParams p;
    EXPECT_EQ(VX_PCODE_PROFILE_SQUARE, p.getProfileParams().getCurveType());
    EXPECT_EQ(VX_PCODE_PATH_LINE, p.getPathParams().getCurveType());
    EXPECT_EQ(0.f, p.getBeginS());
    EXPECT_EQ(1.f, p.getEndS());
    EXPECT_EQ(1.f, p.getRatioX());
    EXPECT_EQ(1.f, p.getRatioY());
    EXPECT_EQ(1.f, p.getRevolutions());
    EXPECT_FALSE(p.isSculpt());
    EXPECT_TRUE(p.isConvex());
}

TEST(VXVolumeParamsTest, SetTypeCorrectsBadKinds)
{
    struct Case
    {
        uint8_t profile, path;
        uint8_t storedProfile, storedPath;
        bool acceptable;
        const char* warning;
    };
    const Case cases[] = {
        {0x56, 0x10, 0x01, 0x10, false, "bad profile type (6) to be VX_PCODE_PROFILE_SQUARE"},
        {0x41, 0x10, 0x01, 0x10, false, "bad hole type (4) to be VX_PCODE_HOLE_SAME"},
        {0x45, 0x20, 0x05, 0x20, false, "bad hole type (4)"},
        {0x21, 0x05, 0x21, 0x10, false, "bad path (5) to be VX_PCODE_PATH_LINE"},
        {0x21, 0x90, 0x21, 0x10, false, "bad path (144)"},
        {0x31, 0x8F, 0x31, 0x8F, true, nullptr},
        {0x05, 0x20, 0x05, 0x20, true, nullptr},
    };
    for (const Case& c : cases)
    {
        vxtest::LogCapture log;
        VXVolumeParams p;
        EXPECT_EQ(c.acceptable, p.setType(c.profile, c.path)) << int(c.profile) << "/" << int(c.path);
        EXPECT_EQ(c.storedProfile, p.getProfileParams().getCurveType());
        EXPECT_EQ(c.storedPath, p.getPathParams().getCurveType());
        if (c.warning)
        {
            EXPECT_TRUE(log.contains(c.warning)) << log.text();
        }
    }
}

TEST(VXVolumeParamsTest, ProfileCutKeepsMinimumWedge)
{
    struct Case
    {
        float begin, end;
        float storedBegin, storedEnd;
        bool acceptable;
    };
    const Case cases[] = {
        {0.f, 0.015f, 0.f, 0.02f, true},     // snapped up without counting as a correction
        {0.f, 0.01f, 0.f, 0.02f, false},     // below the snap range
        {0.495f, 0.51f, 0.49f, 0.51f, true}, // within the cut tolerance of 0.01
        {0.6f, 0.51f, 0.49f, 0.51f, false},  {-0.0005f, 1.0005f, 0.f, 1.f, true},
        {-0.5f, 1.f, 0.f, 1.f, false},       {0.1234567f, 1.f, 0.12345f, 1.f, true},
    };
    for (const Case& c : cases)
    {
        VXVolumeParams p;
        EXPECT_EQ(c.acceptable, p.setProfileCut(c.begin, c.end)) << c.begin << ", " << c.end;
        // Truncation to five decimals may take off one more unit in the last place.
        EXPECT_NEAR(c.storedBegin, p.getBeginS(), 1.1e-5f) << c.begin << ", " << c.end;
        EXPECT_NEAR(c.storedEnd, p.getEndS(), 1.1e-5f) << c.begin << ", " << c.end;
    }
}

TEST(VXVolumeParamsTest, PathCutHasNoSnapAndNoQuantisation)
{
    VXVolumeParams p;
    EXPECT_FALSE(p.setPathCut(0.f, 0.015f));
    EXPECT_EQ(0.02f, p.getEndT());
    EXPECT_TRUE(p.setPathCut(0.1234567f, 0.7654321f));
    EXPECT_EQ(0.1234567f, p.getBeginT());
    EXPECT_EQ(0.7654321f, p.getEndT());
    EXPECT_FALSE(p.setPathCut(0.9f, 0.5f));
    EXPECT_FLOAT_EQ(0.48f, p.getBeginT());
}

TEST(VXVolumeParamsTest, ProfileSettersQuantiseAndWrapEnds)
{
    VXProfileParams profile;
    profile.setBegin(0.1234567f);
    EXPECT_FLOAT_EQ(0.12345f, profile.getBegin());
    profile.setBegin(1.f);
    EXPECT_EQ(0.f, profile.getBegin());
    profile.setEnd(0.f);
    EXPECT_EQ(1.f, profile.getEnd());
    profile.setEnd(-3.f);
    EXPECT_EQ(1.f, profile.getEnd());
    profile.setHollow(0.999999f);
    EXPECT_FLOAT_EQ(0.99999f, profile.getHollow());
}

TEST(VXVolumeParamsTest, HollowLimitDependsOnHoleAndProfile)
{
    struct Case
    {
        uint8_t curve;
        float hollow, stored;
        bool acceptable;
    };
    const Case cases[] = {
        {0x20, 0.9f, 0.7f, false}, // square hole in a circle
        {0x23, 0.9f, 0.7f, false}, // square hole in triangle B
        {0x25, 0.9f, 0.7f, false}, // square hole in a half circle
        {0x21, 0.9f, 0.9f, true},  // square hole in a square
        {0x22, 0.9f, 0.9f, true},  {0x10, 1.5f, 0.99f, false}, {0x00, -0.0005f, 0.f, true},
    };
    for (const Case& c : cases)
    {
        VXVolumeParams p;
        p.setType(c.curve, VX_PCODE_PATH_LINE);
        EXPECT_EQ(c.acceptable, p.setHollow(c.hollow)) << int(c.curve);
        EXPECT_NEAR(c.stored, p.getHollow(), 1e-5f) << int(c.curve);
    }
}

TEST(VXVolumeParamsTest, PathScaleIsHoleSizeOnCircularPathsExceptSpheres)
{
    VXVolumeParams p;
    p.setType(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_CIRCLE);
    EXPECT_FALSE(p.setPathScale(1.5f, 0.9f));
    EXPECT_EQ(1.f, p.getRatioX());
    EXPECT_EQ(0.5f, p.getRatioY());
    EXPECT_FALSE(p.setPathScale(0.f, 0.25f));
    EXPECT_EQ(0.01f, p.getRatioX());

    p.setType(VX_PCODE_PROFILE_HALF_CIRCLE, VX_PCODE_PATH_CIRCLE);
    EXPECT_TRUE(p.setPathScale(1.5f, 0.f));
    EXPECT_EQ(1.5f, p.getRatioX());
    EXPECT_EQ(0.f, p.getRatioY());

    p.setType(VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_LINE);
    EXPECT_FALSE(p.setPathScale(2.5f, 1.f));
    EXPECT_EQ(2.f, p.getRatioX());
}

TEST(VXVolumeParamsTest, SimpleRangeSettersClampWithTolerance)
{
    VXVolumeParams p;
    EXPECT_FALSE(p.setShear(0.6f, -0.5f));
    EXPECT_EQ(0.5f, p.getShearX());
    EXPECT_TRUE(p.setShear(0.5005f, 0.f));
    EXPECT_FALSE(p.setTaperX(-1.5f));
    EXPECT_EQ(-1.f, p.getTaperX());
    EXPECT_TRUE(p.setTaperY(1.0009f));
    EXPECT_EQ(1.f, p.getTaperY());
    EXPECT_FALSE(p.setTwistBegin(2.f));
    EXPECT_EQ(1.f, p.getTwistBegin());
    EXPECT_FALSE(p.setTwist(-2.f));
    EXPECT_EQ(-1.f, p.getTwist());
    EXPECT_FALSE(p.setRevolutions(0.5f));
    EXPECT_EQ(1.f, p.getRevolutions());
    EXPECT_FALSE(p.setRevolutions(5.f));
    EXPECT_EQ(4.f, p.getRevolutions());
}

TEST(VXVolumeParamsTest, NotANumberIsCorrectedNotKept)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    VXVolumeParams p = torus();
    EXPECT_FALSE(p.setTwist(nan));
    EXPECT_EQ(-1.f, p.getTwist());
    EXPECT_FALSE(p.setHollow(nan));
    EXPECT_EQ(0.f, p.getHollow());
    EXPECT_FALSE(p.setRadiusOffset(nan));
    EXPECT_EQ(0.f, p.getRadiusOffset());
    EXPECT_FALSE(p.setProfileCut(nan, nan));
    EXPECT_TRUE(std::isfinite(p.getBeginS()) && std::isfinite(p.getEndS()));
}

TEST(VXVolumeParamsTest, RadiusOffsetBoundedByHoleAndTaper)
{
    struct Case
    {
        uint8_t profile, path;
        float taperY, offset, stored;
        bool acceptable;
    };
    const float limit = 1.f - 0.25f / 0.75f;
    const Case cases[] = {
        {0, 0x20, 0.f, 0.75f, limit, true},
        {0, 0x20, 0.f, -0.9f, -limit, false},
        {0, 0x20, 0.f, 0.5f, 0.5f, true},
        {0, 0x20, 0.5f, 0.9f, 1.f - 0.25f * 0.5f / 0.75f, true}, // taper in the same direction gives room
        {0, 0x20, -0.5f, 0.9f, limit, false},                    // opposing taper gives none
        {0, 0x10, 0.f, 0.75f, 0.f, true},
        {5, 0x20, 0.f, 0.75f, 0.f, true},
    };
    for (const Case& c : cases)
    {
        VXVolumeParams p;
        p.setType(c.profile, c.path);
        p.setPathScale(1.f, 0.25f);
        p.setTaperY(c.taperY);
        EXPECT_EQ(c.acceptable, p.setRadiusOffset(c.offset)) << c.offset << " taper " << c.taperY;
        EXPECT_NEAR(c.stored, p.getRadiusOffset(), 1e-5f) << c.offset << " taper " << c.taperY;
    }
}

TEST(VXVolumeParamsTest, RadiusOffsetStaysFiniteWhenCalledBeforeScale)
{
    VXVolumeParams p;
    p.setType(0, 0x20);
    p.getPathParams().setScaleY(1.f); // stored unchecked, as structured data may do
    EXPECT_FALSE(p.setRadiusOffset(0.5f));
    EXPECT_EQ(0.f, p.getRadiusOffset());
}

TEST(VXVolumeParamsTest, SkewHasMinimumWithSeveralRevolutions)
{
    struct Case
    {
        float revolutions, scaleX, skew, stored;
        bool acceptable;
    };
    const float minimum = 1.f - 1.f / 3.f;
    const Case cases[] = {
        {2.f, 1.f, 0.f, minimum, false}, {2.f, 1.f, -0.66f, -minimum, true}, {2.f, 1.f, 0.8f, 0.8f, true},
        {1.f, 1.f, 0.f, 0.f, true},      {1.f, 1.f, 2.f, 0.95f, true}, // the outer clamp does not count
        {1.0005f, 1.f, 0.f, 0.f, true},
    };
    for (const Case& c : cases)
    {
        VXVolumeParams p = torus();
        p.setPathScale(c.scaleX, 0.25f);
        p.setRevolutions(c.revolutions);
        EXPECT_EQ(c.acceptable, p.setSkew(c.skew)) << c.revolutions << " " << c.skew;
        EXPECT_NEAR(c.stored, p.getSkew(), 1e-5f) << c.revolutions << " " << c.skew;
    }
}

TEST(VXVolumeParamsTest, ConvexityIsConservative)
{
    struct Case
    {
        const char* name;
        VXVolumeParams params;
        bool convex;
    };
    VXVolumeParams hollowBox;
    hollowBox.setHollow(0.5f);
    VXVolumeParams cutSphere;
    cutSphere.setType(VX_PCODE_PROFILE_HALF_CIRCLE, VX_PCODE_PATH_CIRCLE);
    cutSphere.setPathCut(0.f, 0.75f);
    VXVolumeParams sphere;
    sphere.setType(VX_PCODE_PROFILE_HALF_CIRCLE, VX_PCODE_PATH_CIRCLE);
    VXVolumeParams twistedTorus = torus(0.f, 0.1f);
    twistedTorus.setTwist(0.5f);
    VXVolumeParams sculpted;
    sculpted.setSculpt(VXUUID("01234567-89ab-cdef-0123-456789abcdef"), VX_SCULPT_SPHERE);
    VXVolumeParams twistedBox;
    twistedBox.setTwist(0.5f);

    const Case cases[] = {
        {"box", VXVolumeParams(), true},
        {"hollow box", hollowBox, false},
        {"cut sphere", cutSphere, false},
        {"sphere", sphere, true},
        {"torus", torus(), false},
        {"short torus", torus(0.f, 0.1f), true},
        {"short twisted torus", twistedTorus, true},
        {"sculpt", sculpted, false},
        {"twisted box", twistedBox, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.convex, c.params.isConvex()) << c.name;
    }
}

TEST(VXVolumeParamsTest, EqualityAndOrderCoverEveryField)
{
    VXVolumeParams a;
    VXVolumeParams b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    // Only the sculpt type differs: unequal, smaller type first.
    a.setSculpt(VXUUID(), 1);
    b.setSculpt(VXUUID(), 2);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);

    // The path decides before the profile, whatever the profile says.
    VXVolumeParams c;
    VXVolumeParams d;
    c.setHollow(0.5f);
    d.setTwist(0.1f);
    EXPECT_TRUE(c < d);
    EXPECT_FALSE(d < c);

    // Within the path, scale comes before begin.
    VXVolumeParams e;
    VXVolumeParams f;
    e.setPathCut(0.5f, 1.f);
    f.setPathScale(0.5f, 1.f);
    EXPECT_TRUE(f < e);

    VXVolumeParams g;
    VXVolumeParams h;
    g.setSculpt(VXUUID("00000000-0000-0000-0000-000000000001"), 5);
    h.setSculpt(VXUUID("80000000-0000-0000-0000-000000000000"), 1);
    EXPECT_TRUE(g < h);
}

TEST(VXVolumeParamsTest, StructuredDataRoundTrips)
{
    VXVolumeParams p = torus(0.25f, 0.75f);
    p.setProfileCut(0.125f, 0.875f);
    p.setHollow(0.3f);
    p.setTwist(0.5f);
    p.setTwistBegin(-0.25f);
    p.setShear(0.1f, -0.2f);
    p.setTaperX(0.3f);
    p.setTaperY(-0.4f);
    p.setRevolutions(2.f);
    p.setRadiusOffset(0.2f);
    p.setSkew(0.7f);
    p.setSculpt(VXUUID("01234567-89ab-cdef-0123-456789abcdef"), VX_SCULPT_TORUS | VX_SCULPT_MIRROR);

    VXSD sd = p.asVXSD();
    EXPECT_EQ(0x20, sd["path"]["curve"].asInteger());
    EXPECT_DOUBLE_EQ(0.5, sd["path"]["twist"].asReal());
    EXPECT_DOUBLE_EQ(-0.25, sd["path"]["twist_begin"].asReal());
    EXPECT_EQ(VX_SCULPT_TORUS | VX_SCULPT_MIRROR, sd["sculpt"]["type"].asInteger());
    EXPECT_EQ(p.getSculptID(), sd["sculpt"]["id"].asUUID());

    VXVolumeParams back;
    EXPECT_TRUE(back.fromVXSD(sd));
    EXPECT_TRUE(back == p);
}

TEST(VXVolumeParamsTest, StructuredDataReadingTruncatesCurvesAndSkipsValidation)
{
    VXSD sd = VXVolumeParams().asVXSD();
    sd["profile"]["curve"] = VXSD(int32_t(0x123));
    sd["profile"]["begin"] = VXSD(1.0);
    sd["path"]["twist"] = VXSD(7.0);
    VXVolumeParams p;
    EXPECT_TRUE(p.fromVXSD(sd));
    EXPECT_EQ(0x23, p.getProfileParams().getCurveType());
    EXPECT_EQ(0.f, p.getBeginS()); // through the profile's own setter
    EXPECT_EQ(7.f, p.getTwist());
}

TEST(VXVolumeParamsTest, TextFormListsProfileThenPath)
{
    VXVolumeParams p;
    p.setTwist(0.5f);
    std::ostringstream s;
    s << p;
    EXPECT_EQ("{profileparams = {type=1, begin=0, end=1, hollow=0}, pathparams = {type=16, begin=0, end=1, "
              "twist=0.5, scale={ 1, 1 }, shear={ 0, 0 }, twist_begin=0, radius_offset=0, taper={ 0, 0 }, "
              "revolutions=1, skew=0}}",
              s.str());
}

TEST(VXVolumeParamsTest, BeginAndEndScaleOfStraightPaths)
{
    VXPathParams path;
    path.setScale(1.5f, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, path.getBeginScale().mV[0]);
    EXPECT_FLOAT_EQ(1.f, path.getBeginScale().mV[1]);
    EXPECT_FLOAT_EQ(1.f, path.getEndScale().mV[0]);
    EXPECT_FLOAT_EQ(0.5f, path.getEndScale().mV[1]);
}
