// Tests of the colour conversions between byte and float forms and to and from hue, saturation, lightness.
#include "v3color.h"
#include "v4color.h"
#include "v4coloru.h"
#include "vxsd.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(VXColor4Test, ByteAndFloatFormsConvertWithRoundingAndClamping)
{
    EXPECT_EQ(VXColor4(0.5f, 1.2f, -0.1f, 1.f).toColor4U(), VXColor4U(128, 255, 0, 255));
    EXPECT_EQ(VXColor4(std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f, 0.f).toColor4U(), VXColor4U(0, 0, 0, 0));
    const VXColor4 c(VXColor4U(255, 0, 128, 255));
    EXPECT_FLOAT_EQ(c.r, 1.f);
    EXPECT_EQ(c.g, 0.f);
    EXPECT_FLOAT_EQ(c.b, 0.5019608f);
    EXPECT_FLOAT_EQ(c.a, 1.f);
    EXPECT_EQ(VXColor4(VXColor3(0.1f, 0.2f, 0.3f), 0.4f), VXColor4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(c.mV[2], c.b) << "named and indexed components share storage";
    EXPECT_EQ(VXColor4U(1, 2, 3, 4).asRGBA(), 0x04030201u);
}

TEST(VXColor4Test, StructuredDataStartsOpaqueAndReadsMissingAsZero)
{
    VXSD three = VXSD::emptyArray();
    for (double d : {0.25, 0.5, 0.75})
    {
        three.append(VXSD(d));
    }
    EXPECT_EQ(VXColor4(three), VXColor4(0.25f, 0.5f, 0.75f, 0.f));
    const VXColor4 c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(VXColor4(c.getValue()), c);
}

TEST(VXColor4Test, HueSaturationLightnessRoundTrip)
{
    struct Case
    {
        VXColor4 rgb;
        float h, s, l;
    };
    const std::vector<Case> cases = {
        {{1.f, 0.f, 0.f, 1.f}, 0.f, 1.f, 0.5f},        {{0.f, 1.f, 0.f, 1.f}, 0.33333334f, 1.f, 0.5f},
        {{0.f, 0.f, 1.f, 1.f}, 0.6666667f, 1.f, 0.5f}, {{0.5f, 0.5f, 0.5f, 1.f}, 0.f, 0.f, 0.5f},
        {{1.f, 0.5f, 0.f, 1.f}, 0.083333f, 1.f, 0.5f}, {{0.2f, 0.4f, 0.8f, 1.f}, 0.6111111f, 0.6f, 0.5f},
        {{0.9f, 0.8f, 1.f, 1.f}, 0.75f, 1.f, 0.9f},
    };
    for (const Case& c : cases)
    {
        float h = -1.f, s = -1.f, l = -1.f;
        c.rgb.getHSL(&h, &s, &l);
        EXPECT_NEAR(h, c.h, 1e-5f) << c.rgb;
        EXPECT_NEAR(s, c.s, 1e-5f) << c.rgb;
        EXPECT_NEAR(l, c.l, 1e-5f) << c.rgb;
        VXColor4 back(0.f, 0.f, 0.f, 0.25f);
        back.setHSL(h, s, l);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(back.mV[i], c.rgb.mV[i], 1e-5f) << c.rgb << " component " << i;
        }
        EXPECT_EQ(back.a, 0.25f) << "alpha is kept";
    }
    float only = -1.f;
    VXColor4(1.f, 0.f, 0.f, 1.f).getHSL(nullptr, nullptr, &only);
    EXPECT_EQ(only, 0.5f);
    VXColor4 grey;
    grey.setHSL(0.7f, 0.f, 0.3f);
    EXPECT_EQ(grey, VXColor4(0.3f, 0.3f, 0.3f, 1.f));
}

TEST(VXColor4Test, ParseNumbersAndByteParseKeepTheirOldNames)
{
    VXColor4 c;
    EXPECT_TRUE(VXColor4::parseNumbers("1 2 3 4", &c));
    EXPECT_EQ(c, VXColor4(1.f, 2.f, 3.f, 4.f));
    EXPECT_FALSE(VXColor4::parseNumbers("1, 2 3 4", &c));
    VXColor4U u;
    EXPECT_FALSE(VXColor4U::parse("255, 0, 0, 256", &u));
    EXPECT_TRUE(VXColor4U::parse("255, 0, 0, 255", &u));
    EXPECT_EQ(u, VXColor4U(255, 0, 0, 255));
}
