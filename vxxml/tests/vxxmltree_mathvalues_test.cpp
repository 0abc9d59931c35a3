// Tests of the light XML tree's getters for colours, vectors and quaternions.
#include "v3dmath.h"
#include "v3math.h"
#include "v4color.h"
#include "v4coloru.h"
#include "vxquaternion.h"
#include "vxlogcapture.h"
#include "vxxmltree.h"

#include <gtest/gtest.h>

namespace
{
const char* const kDoc = "<a named=\"red5\" bytes=\"255 128 0\" four=\"1, 2, 3, 4\" u=\"255 0 128 255\" "
                         "big=\"255, 0, 0, 256\" v=\"1 2.5 -3\" d=\"256000.125 512000.5 22\" q=\"0 0 2 2\" "
                         "junk=\"a b c d\" empty=\"\" short=\"1 2\"/>";

class VXXmlTreeMathValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mTree.parseString(kDoc));
        mNode = mTree.getRoot();
    }
    VXXmlTree mTree;
    VXXmlTreeNode* mNode = nullptr;
};
} // namespace

TEST_F(VXXmlTreeMathValuesTest, ValuesAreReadThroughTheirParsers)
{
    VXColor4 color;
    EXPECT_TRUE(mNode->getAttributeColor("named", color));
    EXPECT_EQ(color, VXColor4(0.8f, 0.1f, 0.f, 1.f));
    EXPECT_TRUE(mNode->getAttributeColor("bytes", color));
    EXPECT_FLOAT_EQ(color.mV[1], 128.f * 0.003921569f);
    EXPECT_TRUE(mNode->getAttributeColor4("four", color));
    EXPECT_EQ(color, VXColor4(1.f, 2.f, 3.f, 4.f));

    VXColor4U bytes;
    EXPECT_TRUE(mNode->getAttributeColor4U("u", bytes));
    EXPECT_EQ(bytes, VXColor4U(255, 0, 128, 255));

    VXVector3 v;
    EXPECT_TRUE(mNode->getAttributeVector3("v", v));
    EXPECT_EQ(v, VXVector3(1.f, 2.5f, -3.f));
    VXVector3d d;
    EXPECT_TRUE(mNode->getAttributeVector3d("d", d));
    EXPECT_EQ(d, VXVector3d(256000.125, 512000.5, 22.0));

    VXQuaternion q;
    EXPECT_TRUE(mNode->getAttributeQuat("q", q));
    EXPECT_NEAR(q.mQ[2], 0.70710677f, 1e-6f);
    EXPECT_NEAR(q.mQ[3], 0.70710677f, 1e-6f);
}

TEST_F(VXXmlTreeMathValuesTest, MissingOrBadTextLeavesTheValueUnchanged)
{
    const VXColor4 color0(0.25f, 0.25f, 0.25f, 0.25f);
    const VXColor4U bytes0(9, 9, 9, 9);
    const VXVector3 v0(7.f, 7.f, 7.f);
    const VXVector3d d0(7.0, 7.0, 7.0);
    const VXQuaternion q0(0.5f, 0.5f, 0.5f, 0.5f);
    for (const char* name : {"missing", "junk", "empty", "short"})
    {
        VXColor4 color4 = color0;
        VXColor4U bytes = bytes0;
        VXVector3 v = v0;
        VXVector3d d = d0;
        VXQuaternion q = q0;
        EXPECT_FALSE(mNode->getAttributeColor4(name, color4)) << name;
        EXPECT_FALSE(mNode->getAttributeColor4U(name, bytes)) << name;
        EXPECT_FALSE(mNode->getAttributeVector3(name, v)) << name;
        EXPECT_FALSE(mNode->getAttributeVector3d(name, d)) << name;
        EXPECT_FALSE(mNode->getAttributeQuat(name, q)) << name;
        EXPECT_EQ(color4, color0) << name;
        EXPECT_EQ(bytes, bytes0) << name;
        EXPECT_EQ(v, v0) << name;
        EXPECT_EQ(d, d0) << name;
        EXPECT_EQ(q, q0) << name;
    }
    VXColor4U bytes = bytes0;
    EXPECT_FALSE(mNode->getAttributeColor4U("big", bytes));
    EXPECT_EQ(bytes, bytes0);
}

TEST_F(VXXmlTreeMathValuesTest, ColourGetterFailsOnlyForMissingOrEmptyText)
{
    const VXColor4 color0(0.25f, 0.25f, 0.25f, 0.25f);
    VXColor4 color = color0;
    EXPECT_FALSE(mNode->getAttributeColor("missing", color));
    EXPECT_FALSE(mNode->getAttributeColor("empty", color));
    EXPECT_EQ(color, color0);
    // A lone unknown word is only warned about.
    mTree.parseString("<a c=\"Red\"/>");
    vxtest::LogCapture capture;
    EXPECT_TRUE(mTree.getRoot()->getAttributeColor("c", color));
    EXPECT_EQ(color, color0);
    EXPECT_TRUE(capture.contains("invalid color Red"));
}

TEST_F(VXXmlTreeMathValuesTest, HandleFormsMatchNameForms)
{
    VXColor4U bytes;
    EXPECT_TRUE(mNode->getAttributeColor4U(VXXmlTree::sAttributeNameTable.insert("u"), bytes));
    EXPECT_EQ(bytes, VXColor4U(255, 0, 128, 255));
    VXVector3 v;
    EXPECT_TRUE(mNode->getAttributeVector3(VXXmlTree::sAttributeNameTable.insert("v"), v));
    EXPECT_EQ(v, VXVector3(1.f, 2.5f, -3.f));
}
