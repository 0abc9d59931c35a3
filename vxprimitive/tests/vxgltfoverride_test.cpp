// Tests of GLTF material overrides: laying them over materials, their compact structured-data form, resets.
#include "vxgltfmaterial.h"

#include "vxsd.h"
#include "vxsdjson.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace
{
const VXUUID ID_X = VXUUID::fromLiteral("11111111-2222-3333-4444-555555555555");
const VXUUID ID_Y = VXUUID::fromLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

constexpr float ONE_DOWN = 1.f - FLT_EPSILON;

VXGLTFMaterial redBlendMaterial()
{
    VXGLTFMaterial m;
    m.setBaseColorTexture(ID_Y);
    m.setNormalTexture(ID_Y);
    m.setBaseColorFactor(VXColor4(1.f, 0.f, 0.f, 1.f));
    m.setAlphaMode("BLEND");
    m.setDoubleSided(true);
    m.mTextureTransform[0].mOffset = VXVector2(0.5f, 0.f);
    m.mTextureTransform[0].mRotation = 0.25f;
    return m;
}

VXGLTFMaterial fromSD(const VXSD& sd)
{
    VXGLTFMaterial m;
    m.overrideFromSD(sd);
    return m;
}

VXSD toSD(const VXGLTFMaterial& o, const VXGLTFMaterial& reference = VXGLTFMaterial::sDefaultMaterial)
{
    VXSD sd;
    reference.overrideToSD(o, sd);
    return sd;
}

VXSD uuidArray(std::initializer_list<VXUUID> ids)
{
    VXSD a;
    for (const VXUUID& id : ids)
    {
        a.append(VXSD(id));
    }
    return a;
}

VXSD reals(std::initializer_list<double> values)
{
    VXSD a;
    for (double v : values)
    {
        a.append(VXSD(v));
    }
    return a;
}
} // namespace

TEST(VXGLTFOverrideTest, WhiteOverrideTurnsARedMaterialWhite)
{
    VXGLTFMaterial o;
    o.setBaseColorFactor(VXColor4(1.f, 1.f, 1.f, 1.f), true);
    EXPECT_EQ(o.mBaseColor.mV[3], ONE_DOWN);

    VXGLTFMaterial drawn = redBlendMaterial();
    drawn.applyOverrideFields(o);
    EXPECT_EQ(drawn.mBaseColor, VXColor4(1.f, 1.f, 1.f, ONE_DOWN));
}

TEST(VXGLTFOverrideTest, DefaultFieldsLeaveTheMaterialAlone)
{
    const VXGLTFMaterial full = redBlendMaterial();
    VXGLTFMaterial drawn = full;
    drawn.applyOverrideFields(VXGLTFMaterial());
    EXPECT_EQ(drawn, full);

    // A zero offset in an override does not reset the material's offset.
    VXGLTFMaterial o;
    o.mTextureTransform[0].mScale = VXVector2(2.f, 1.f);
    drawn.applyOverrideFields(o);
    EXPECT_EQ(drawn.mTextureTransform[0].mOffset, VXVector2(0.5f, 0.f));
    EXPECT_EQ(drawn.mTextureTransform[0].mRotation, 0.25f);
    EXPECT_EQ(drawn.mTextureTransform[0].mScale, VXVector2(2.f, 1.f));
}

TEST(VXGLTFOverrideTest, EveryOverriddenFieldIsTaken)
{
    VXGLTFMaterial o;
    o.setBaseColorTexture(VXUUID(), true); // clears
    o.setEmissiveTexture(ID_X, true);
    o.setEmissiveColorFactor(VXColor3(0.f, 0.f, 0.f), true);
    o.setMetallicFactor(0.f, true);
    o.setRoughnessFactor(1.f, true);
    o.setAlphaCutoff(0.5f, true);
    o.setAlphaMode("OPAQUE", true);
    o.setDoubleSided(false, true);
    o.mTextureTransform[3].mRotation = 1.f;

    VXGLTFMaterial drawn = redBlendMaterial();
    drawn.applyOverrideFields(o);
    EXPECT_TRUE(drawn.mTextureId[0].isNull());
    EXPECT_EQ(drawn.mTextureId[1], ID_Y);
    EXPECT_EQ(drawn.mTextureId[3], ID_X);
    EXPECT_EQ(drawn.mEmissiveColor, VXColor3(FLT_EPSILON, 0.f, 0.f));
    EXPECT_EQ(drawn.mMetallicFactor, 0.f);
    EXPECT_EQ(drawn.mRoughnessFactor, ONE_DOWN);
    EXPECT_EQ(drawn.mAlphaCutoff, 0.5f - FLT_EPSILON);
    EXPECT_EQ(drawn.mAlphaMode, VXGLTFMaterial::MODE_OPAQUE);
    EXPECT_FALSE(drawn.mDoubleSided);
    EXPECT_EQ(drawn.mTextureTransform[3].mRotation, 1.f);
    // The flags describe the override, not the drawn material.
    EXPECT_FALSE(drawn.mOverrideAlphaMode);
    EXPECT_FALSE(drawn.mOverrideDoubleSided);
}

TEST(VXGLTFOverrideTest, CompactFormReadsTexturesBySlot)
{
    VXSD sd;
    sd["tex"] = uuidArray({VXUUID(), ID_X});
    VXGLTFMaterial o = fromSD(sd);
    EXPECT_TRUE(o.mTextureId[0].isNull());
    EXPECT_EQ(o.mTextureId[1], ID_X);

    VXGLTFMaterial drawn = redBlendMaterial();
    drawn.applyOverrideFields(o);
    EXPECT_EQ(drawn.mTextureId[0], ID_Y);
    EXPECT_EQ(drawn.mTextureId[1], ID_X);

    sd["tex"] = uuidArray({VXGLTFMaterial::CLEAR_TEXTURE_ID});
    drawn = redBlendMaterial();
    drawn.applyOverrideFields(fromSD(sd));
    EXPECT_TRUE(drawn.mTextureId[0].isNull());
    EXPECT_EQ(drawn.mTextureId[1], ID_Y);

    // Elements past the fourth slot are ignored; an id given as text is read too.
    sd["tex"] = uuidArray({ID_X, ID_X, ID_X, ID_X, ID_Y, ID_Y});
    sd["tex"][1] = VXSD(ID_Y.asString());
    o = fromSD(sd);
    EXPECT_EQ(o.mTextureId[0], ID_X);
    EXPECT_EQ(o.mTextureId[1], ID_Y);
    EXPECT_EQ(o.mTextureId[3], ID_X);
}

TEST(VXGLTFOverrideTest, CompactFormNudgesDefaultValues)
{
    VXSD sd;
    sd["bc"] = reals({1, 1, 1, 1});
    sd["ec"] = reals({0, 0, 0});
    sd["mf"] = VXSD(1.0);
    sd["rf"] = VXSD(0.25);
    sd["ac"] = VXSD(0.5);
    const VXGLTFMaterial o = fromSD(sd);
    EXPECT_EQ(o.mBaseColor, VXColor4(1.f, 1.f, 1.f, ONE_DOWN));
    EXPECT_EQ(o.mEmissiveColor, VXColor3(FLT_EPSILON, 0.f, 0.f));
    EXPECT_EQ(o.mMetallicFactor, ONE_DOWN);
    EXPECT_EQ(o.mRoughnessFactor, 0.25f);
    EXPECT_EQ(o.mAlphaCutoff, 0.5f - FLT_EPSILON);

    VXGLTFMaterial drawn = redBlendMaterial();
    drawn.applyOverrideFields(o);
    EXPECT_EQ(drawn.mBaseColor, VXColor4(1.f, 1.f, 1.f, ONE_DOWN));

    // Nothing is clamped on reading.
    sd = VXSD();
    sd["mf"] = VXSD(3.5);
    sd["bc"] = reals({2, -1, 0.5, 1});
    const VXGLTFMaterial wide = fromSD(sd);
    EXPECT_EQ(wide.mMetallicFactor, 3.5f);
    EXPECT_EQ(wide.mBaseColor, VXColor4(2.f, -1.f, 0.5f, 1.f));
}

TEST(VXGLTFOverrideTest, CompactFormSkipsMembersOfTheWrongKind)
{
    VXSD sd;
    sd["mf"] = VXSD(int32_t(0));
    sd["rf"] = VXSD("0.5");
    sd["ac"] = VXSD(true);
    sd["am"] = VXSD(1.0);
    sd["ds"] = VXSD(int32_t(1));
    sd["tex"] = VXSD(ID_X);
    sd["ti"] = VXSD("o");
    EXPECT_EQ(fromSD(sd), VXGLTFMaterial());

    // Not a map at all.
    EXPECT_EQ(fromSD(VXSD(2.0)), VXGLTFMaterial());
    EXPECT_EQ(fromSD(reals({1, 2})), VXGLTFMaterial());
}

TEST(VXGLTFOverrideTest, AlphaModeAndDoubleSidedCarryTheirFlags)
{
    VXSD sd;
    sd["am"] = VXSD(int32_t(0));
    sd["ds"] = VXSD(false);
    const VXGLTFMaterial o = fromSD(sd);
    EXPECT_EQ(o.mAlphaMode, VXGLTFMaterial::MODE_OPAQUE);
    EXPECT_TRUE(o.mOverrideAlphaMode);
    EXPECT_TRUE(o.mOverrideDoubleSided);

    VXGLTFMaterial drawn = redBlendMaterial();
    drawn.applyOverrideFields(o);
    EXPECT_EQ(drawn.mAlphaMode, VXGLTFMaterial::MODE_OPAQUE);
    EXPECT_FALSE(drawn.mDoubleSided);

    const VXSD back = toSD(o);
    EXPECT_EQ(back["am"].type(), VXSD::TypeInteger);
    EXPECT_EQ(back["am"].asInteger(), 0);
    EXPECT_EQ(back["ds"].type(), VXSD::TypeBoolean);
    EXPECT_FALSE(back["ds"].asBoolean());

    // The mode is taken as sent.
    sd["am"] = VXSD(int32_t(7));
    EXPECT_EQ(fromSD(sd).mAlphaMode, 7);
}

TEST(VXGLTFOverrideTest, TransformsBySlot)
{
    VXSD sd;
    sd["ti"][2]["o"] = reals({0.5, 0.25});
    sd["ti"][2]["s"] = reals({2, 3});
    sd["ti"][2]["r"] = VXSD(1.5);
    sd["ti"][3]["r"] = VXSD(int32_t(1)); // not a real
    const VXGLTFMaterial o = fromSD(sd);
    for (size_t i : {0u, 1u, 3u})
    {
        EXPECT_EQ(o.mTextureTransform[i], VXGLTFMaterial::sDefaultMaterial.mTextureTransform[i]) << i;
    }
    EXPECT_EQ(o.mTextureTransform[2].mOffset, VXVector2(0.5f, 0.25f));
    EXPECT_EQ(o.mTextureTransform[2].mScale, VXVector2(2.f, 3.f));
    EXPECT_EQ(o.mTextureTransform[2].mRotation, 1.5f);

    // Written back: only element 2 carries members, earlier elements are undefined.
    const VXSD back = toSD(o);
    ASSERT_EQ(back["ti"].size(), 3u);
    EXPECT_EQ(back["ti"][0].type(), VXSD::TypeUndefined);
    EXPECT_EQ(back["ti"][1].type(), VXSD::TypeUndefined);
    EXPECT_EQ(back["ti"][2]["r"].asReal(), 1.5);
    EXPECT_EQ(back["ti"][2]["o"][1].asReal(), 0.25);
    EXPECT_EQ(back["ti"][2]["s"][0].asReal(), 2.0);
}

TEST(VXGLTFOverrideTest, WritingTheCompactForm)
{
    // Nothing set: nothing written, the value stays undefined.
    EXPECT_EQ(toSD(VXGLTFMaterial()).type(), VXSD::TypeUndefined);

    VXGLTFMaterial o;
    o.setNormalTexture(ID_X, true);
    o.setEmissiveTexture(ID_Y, true);
    o.setBaseColorFactor(VXColor4(0.5f, 0.5f, 0.5f, 1.f), true);
    o.setMetallicFactor(0.25f, true);
    o.mTextureTransform[1].mOffset = VXVector2(0.f, 0.5f);

    VXSD sd = toSD(o);
    ASSERT_EQ(sd["tex"].size(), 4u);
    EXPECT_EQ(sd["tex"][0].type(), VXSD::TypeUndefined);
    EXPECT_EQ(sd["tex"][1].asUUID(), ID_X);
    EXPECT_EQ(sd["tex"][3].asUUID(), ID_Y);
    EXPECT_EQ(sd["bc"].size(), 4u);
    EXPECT_EQ(sd["bc"][0].type(), VXSD::TypeReal);
    EXPECT_EQ(sd["mf"].asReal(), 0.25);
    EXPECT_FALSE(sd.has("rf"));
    EXPECT_FALSE(sd.has("ec"));
    EXPECT_FALSE(sd.has("am"));
    EXPECT_FALSE(sd.has("ds"));
    EXPECT_EQ(sd["ti"].size(), 2u);
    EXPECT_FALSE(sd["ti"][1].has("s"));

    // Measured against a material that already uses the emissive id, that slot is not sent.
    VXGLTFMaterial reference;
    reference.setEmissiveTexture(ID_Y);
    sd = toSD(o, reference);
    EXPECT_EQ(sd["tex"].size(), 2u);

    // The compact form reads back into the same override.
    EXPECT_EQ(fromSD(toSD(o)), o);
}

TEST(VXGLTFOverrideTest, CompactFormSurvivesJSONTransport)
{
    VXGLTFMaterial o = redBlendMaterial();
    o.setAlphaMode("OPAQUE", true);
    o.setEmissiveColorFactor(VXColor3(0.f, 0.f, 0.f), true);
    const VXSD sd = toSD(o);
    VXSD back;
    ASSERT_GT(VxsdFromJsonText(VxsdToJsonText(sd), back), 0);
    VXGLTFMaterial read = fromSD(back);
    EXPECT_EQ(read.mTextureId, o.mTextureId);
    EXPECT_EQ(read.mBaseColor, o.mBaseColor);
    EXPECT_EQ(read.mEmissiveColor, o.mEmissiveColor);
    EXPECT_EQ(read.mAlphaMode, VXGLTFMaterial::MODE_OPAQUE);
    EXPECT_TRUE(read.mOverrideAlphaMode);
    EXPECT_EQ(read.mTextureTransform, o.mTextureTransform);
}

TEST(VXGLTFOverrideTest, ResetKeepingTransforms)
{
    VXGLTFMaterial o;
    o.mTextureTransform[1].mScale = VXVector2(4.f, 4.f);
    EXPECT_FALSE(o.resetKeepingTransforms());
    EXPECT_EQ(o.mTextureTransform[1].mScale, VXVector2(4.f, 4.f));

    o.setBaseColorTexture(ID_X, true);
    o.setDoubleSided(false, true);
    o.setLocalTexture(ID_Y, ID_X);
    EXPECT_TRUE(o.resetKeepingTransforms());
    EXPECT_TRUE(o.mTextureId[0].isNull());
    EXPECT_FALSE(o.mOverrideDoubleSided);
    EXPECT_TRUE(o.mLocalTextures.empty());
    EXPECT_EQ(o.mTextureTransform[1].mScale, VXVector2(4.f, 4.f));

    // Only an override flag set still counts as set.
    o = VXGLTFMaterial();
    o.setAlphaMode("OPAQUE", true);
    EXPECT_TRUE(o.resetKeepingTransforms());
    EXPECT_EQ(o, VXGLTFMaterial());
}

TEST(VXGLTFOverrideTest, LocalTexturesOfTheOverrideJoinTheDrawnMaterial)
{
    VXGLTFMaterial o;
    o.setLocalTexture(ID_X, ID_Y);
    VXGLTFMaterial drawn = redBlendMaterial();
    drawn.setLocalTexture(ID_Y, ID_Y);
    drawn.applyOverrideFields(o);
    EXPECT_EQ(drawn.mLocalTextures.size(), 2u);
    EXPECT_EQ(drawn.mLocalTextures.at(ID_X), ID_Y);

    VXGLTFMaterial expected;
    expected.setLocalTexture(ID_Y, ID_Y);
    expected.setLocalTexture(ID_X, ID_Y);
    EXPECT_EQ(drawn.mLocalTexturesDigest, expected.mLocalTexturesDigest);
}
