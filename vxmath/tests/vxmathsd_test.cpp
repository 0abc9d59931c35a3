// Tests of the structured-data forms of the math values.
#include "v3color.h"
#include "v3dmath.h"
#include "v3math.h"
#include "v4color.h"
#include "vxquaternion.h"
#include "vxrect.h"
#include "vxsd.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(VXMathSDTest, ValuesRoundTripThroughArrays)
{
    const VXVector3 v(1.5f, -2.f, 3.25f);
    EXPECT_EQ(VXVector3(v.getValue()), v);
    const VXVector3d d(1e12, -2.5, 0.125);
    VXVector3d back;
    back.setValue(d.getValue());
    EXPECT_EQ(back, d);
    const VXQuaternion q(0.f, 0.f, 0.70710677f, 0.70710677f);
    EXPECT_EQ(VXQuaternion(q.getValue()), q);
    const VXColor4 c(0.25f, 0.5f, 0.75f, 1.f);
    EXPECT_EQ(VXColor4(c.getValue()), c);
    EXPECT_EQ(VXColor3(VXColor3::white.getValue()), VXColor3::white);
}

TEST(VXMathSDTest, MissingElementsReadAsZero)
{
    VXSD partial = VXSD::emptyArray();
    partial.append(VXSD(4.0));
    EXPECT_EQ(VXVector3(partial), VXVector3(4.f, 0.f, 0.f));
    EXPECT_EQ(VXColor4(VXSD()), VXColor4(0.f, 0.f, 0.f, 0.f));
}

TEST(VXMathSDTest, RectIsAnArrayOfIntegersAndColourPrints)
{
    const VXSD sd = VXRect(1, 20, 300, -4).getValue();
    ASSERT_EQ(sd.size(), 4u);
    EXPECT_EQ(sd[0].asInteger(), 1);
    EXPECT_EQ(sd[3].asInteger(), -4);
    EXPECT_EQ(sd[1].type(), VXSD::TypeInteger);
    std::ostringstream out;
    out << VXColor4(1.f, 0.5f, 0.f, 1.f);
    EXPECT_EQ(out.str(), "{ 1, 0.5, 0, 1 }");
}
