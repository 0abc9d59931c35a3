// Tests of VXMaterial and VXMaterialID.
#include "vxmaterial.h"
#include "vxmaterialid.h"

#include "vxlogcapture.h"
#include "vxsd.h"

#include <gtest/gtest.h>

namespace
{
const VXUUID kNormal("11111111-2222-3333-4444-555555555555");
const VXUUID kSpecular("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

TEST(VXMaterialIDTest, EqualityClearAndForms)
{
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i + 1);
    }
    VXMaterialID id(bytes);
    EXPECT_FALSE(id.isNull());
    EXPECT_EQ(id, VXMaterialID(id.asVXSD()));
    EXPECT_EQ(id, VXMaterialID(id.asUUID()));
    EXPECT_EQ(id.asString(), "04030201-08070605-0c0b0a09-100f0e0d");
    VXMaterialID other(bytes);
    bytes[15] = 0;
    EXPECT_NE(id, VXMaterialID(bytes));
    other.clear();
    EXPECT_TRUE(other.isNull());
    EXPECT_EQ(other, VXMaterialID::null);
    // Only a 16-byte binary value is an id.
    EXPECT_TRUE(VXMaterialID(VXSD(VXSD::Binary(15, 1))).isNull());
    EXPECT_TRUE(VXMaterialID(VXSD("text")).isNull());
}

TEST(VXMaterialTest, DefaultMaterialWritesDefaults)
{
    VXSD data = VXMaterial().asVXSD();
    EXPECT_EQ(data["NormRepeatX"].asInteger(), 10000);
    EXPECT_EQ(data["NormOffsetX"].asInteger(), 0);
    EXPECT_EQ(data["SpecExp"].asInteger(), 51);
    EXPECT_EQ(data["DiffuseAlphaMode"].asInteger(), 1);
    ASSERT_EQ(data["SpecColor"].size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(data["SpecColor"][i].asInteger(), 255);
    }
    EXPECT_EQ(data["NormMap"].type(), VXSD::TypeUUID);
    EXPECT_EQ(data.size(), 17u);
}

TEST(VXMaterialTest, FixedPointRoundsDownAfterAddingHalf)
{
    struct Case
    {
        float value;
        int32_t written;
    } const cases[] = {
        {1.f, 10000}, {0.00004f, 0}, {-0.25f, -2500}, {-0.00006f, -1}, {3.14159f, 31416}, {1e30f, 2147483647},
    };
    for (const Case& c : cases)
    {
        VXMaterial material;
        material.setNormalOffsetX(c.value);
        EXPECT_EQ(material.asVXSD()["NormOffsetX"].asInteger(), c.written) << c.value;
    }
    VXMaterial material;
    material.setSpecularRotation(3.14159f);
    VXMaterial back(material.asVXSD());
    EXPECT_FLOAT_EQ(back.getSpecularRotation(), 3.1416f);
}

TEST(VXMaterialTest, RoundTripKeepsEveryField)
{
    VXMaterial material;
    material.setNormalID(kNormal);
    material.setNormalOffsetX(0.5f);
    material.setNormalOffsetY(-0.5f);
    material.setNormalRepeat(2.f, 3.f);
    material.setNormalRotation(1.25f);
    material.setSpecularID(kSpecular);
    material.setSpecularOffsetX(0.25f);
    material.setSpecularOffsetY(0.75f);
    material.setSpecularRepeat(4.f, 5.f);
    material.setSpecularRotation(-1.5f);
    material.setSpecularLightColor(VXColor4U(1, 2, 3, 4));
    material.setSpecularLightExponent(200);
    material.setEnvironmentIntensity(100);
    material.setDiffuseAlphaMode(VXMaterial::DIFFUSE_ALPHA_MODE_MASK);
    material.setAlphaMaskCutoff(128);
    vxtest::LogCapture log;
    VXMaterial back(material.asVXSD());
    EXPECT_EQ(back, material);
    EXPECT_EQ(back.getHash(), material.getHash());
    EXPECT_FALSE(log.contains("Missing or mistyped"));
}

TEST(VXMaterialTest, MistypedFieldIsReportedAndZero)
{
    VXSD data = VXMaterial().asVXSD();
    data["NormOffsetX"] = 0.5;
    data["NormMap"] = kNormal.asString();
    vxtest::LogCapture log;
    VXMaterial material(data);
    EXPECT_TRUE(log.contains("Missing or mistyped field 'NormOffsetX' in material definition"));
    EXPECT_TRUE(log.contains("Missing or mistyped field 'NormMap' in material definition"));
    EXPECT_TRUE(log.contains("getMaterialField"));
    EXPECT_EQ(material.getNormalOffsetX(), 0.f);
    EXPECT_TRUE(material.getNormalID().isNull());
    EXPECT_EQ(material.getNormalRepeatX(), 1.f);
}

TEST(VXMaterialTest, EmptyMapReportsEveryFieldAndZeroes)
{
    vxtest::LogCapture log;
    VXMaterial material{VXSD()};
    const std::string text = log.text();
    size_t count = 0;
    for (size_t pos = text.find("Missing or mistyped"); pos != std::string::npos;
         pos = text.find("Missing or mistyped", pos + 1))
    {
        ++count;
    }
    EXPECT_EQ(count, 17u);
    EXPECT_EQ(material.getNormalRepeatX(), 0.f);
    EXPECT_EQ(material.getSpecularRepeatY(), 0.f);
    EXPECT_EQ(material.getSpecularLightColor(), VXColor4U(0, 0, 0, 0));
    EXPECT_EQ(material.getSpecularLightExponent(), 0);
    EXPECT_EQ(material.getDiffuseAlphaMode(), 0);
}

TEST(VXMaterialTest, ShaderVariantIndex)
{
    VXMaterial material;
    EXPECT_EQ(material.shaderVariantIndex(VXMaterial::DIFFUSE_ALPHA_MODE_DEFAULT, true), 1u);
    EXPECT_EQ(material.shaderVariantIndex(VXMaterial::DIFFUSE_ALPHA_MODE_DEFAULT, false), 0u);
    material.setSpecularID(kSpecular);
    EXPECT_EQ(material.shaderVariantIndex(VXMaterial::DIFFUSE_ALPHA_MODE_DEFAULT, true), 5u);
    EXPECT_EQ(material.shaderVariantIndex(VXMaterial::DIFFUSE_ALPHA_MODE_DEFAULT, false), 4u);
    material.setNormalID(kNormal);
    EXPECT_EQ(material.shaderVariantIndex(VXMaterial::DIFFUSE_ALPHA_MODE_MASK, false), 14u);
}

TEST(VXMaterialTest, NullAndHashFollowValues)
{
    VXMaterial material;
    EXPECT_TRUE(material.isNull());
    const VXUUID defaultHash = material.getHash();
    material.setAlphaMaskCutoff(1);
    EXPECT_FALSE(material.isNull());
    EXPECT_NE(material.getHash(), defaultHash);
    material.setAlphaMaskCutoff(0);
    EXPECT_EQ(material.getHash(), defaultHash);
}
} // namespace
