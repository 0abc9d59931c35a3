// Tests of VXGLTFMaterial: defaults, setters, local textures, hashing, glTF model and JSON forms, legacy mapping.
#include "vxgltfmaterial.h"

#include "vxlogcapture.h"
#include "vxsd.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <tiny_gltf.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace
{
using TT = VXGLTFMaterial::TextureTransform;

const VXUUID ID_A = VXUUID::fromLiteral("11111111-2222-3333-4444-555555555555");
const VXUUID ID_B = VXUUID::fromLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
const VXUUID ID_C = VXUUID::fromLiteral("01234567-89ab-cdef-0123-456789abcdef");

constexpr float ONE_DOWN = 1.f - FLT_EPSILON;

// A glTF document of one material whose body is given as JSON members.
std::string documentWithMaterial(const std::string& members, const std::string& extra = "")
{
    return R"({"asset":{"version":"2.0"},"materials":[{)" + members + "}]" + extra + "}";
}

VXGLTFMaterial loaded(const std::string& text)
{
    VXGLTFMaterial m;
    std::string warn, err;
    EXPECT_TRUE(m.fromJSONText(text, warn, err)) << err;
    return m;
}

VXGLTFMaterial fullySet()
{
    VXGLTFMaterial m;
    m.setBaseColorTexture(ID_A);
    m.setNormalTexture(ID_B);
    m.setMetallicRoughnessTexture(ID_C);
    m.setEmissiveTexture(ID_A);
    m.mTextureTransform[0].mOffset = VXVector2(0.25f, -0.5f);
    m.mTextureTransform[1].mScale = VXVector2(2.f, 3.f);
    m.mTextureTransform[3].mRotation = 1.25f;
    m.setBaseColorFactor(VXColor4(0.5f, 0.25f, 0.125f, 0.75f));
    m.setEmissiveColorFactor(VXColor3(0.1f, 0.2f, 0.3f));
    m.setMetallicFactor(0.3f);
    m.setRoughnessFactor(0.6f);
    m.setAlphaCutoff(0.7f);
    m.setAlphaMode("MASK");
    m.setDoubleSided(true);
    return m;
}
} // namespace

TEST(VXGLTFMaterialTest, DefaultsAndConstants)
{
    const VXGLTFMaterial m;
    EXPECT_EQ(m, VXGLTFMaterial::sDefaultMaterial);
    EXPECT_EQ(VXGLTFMaterial::defaultBaseColor(), VXColor4(1, 1, 1, 1));
    EXPECT_EQ(VXGLTFMaterial::defaultEmissiveColor(), VXColor3(0, 0, 0));
    EXPECT_EQ(VXGLTFMaterial::defaultMetallicFactor(), 1.f);
    EXPECT_EQ(VXGLTFMaterial::defaultRoughnessFactor(), 1.f);
    EXPECT_EQ(VXGLTFMaterial::defaultAlphaCutoff(), 0.5f);
    EXPECT_EQ(VXGLTFMaterial::defaultAlphaMode(), VXGLTFMaterial::MODE_OPAQUE);
    EXPECT_FALSE(VXGLTFMaterial::defaultDoubleSided());
    for (const TT& t : m.mTextureTransform)
    {
        EXPECT_EQ(t.mOffset, VXVector2(0, 0));
        EXPECT_EQ(t.mScale, VXVector2(1, 1));
        EXPECT_EQ(t.mRotation, 0.f);
    }
    EXPECT_EQ(VXGLTFMaterial::CLEAR_TEXTURE_ID.asString(), "ffffffff-ffff-ffff-ffff-ffffffffffff");
    EXPECT_EQ(VXGLTFMaterial::sAcceptedAssetVersions[0], "1.0");
    EXPECT_EQ(VXGLTFMaterial::sAcceptedAssetVersions[1], "1.1");
}

TEST(VXGLTFMaterialTest, AlphaModeNames)
{
    EXPECT_STREQ(VXGLTFMaterial::alphaModeName(0), "OPAQUE");
    EXPECT_STREQ(VXGLTFMaterial::alphaModeName(1), "BLEND");
    EXPECT_STREQ(VXGLTFMaterial::alphaModeName(2), "MASK");
    EXPECT_STREQ(VXGLTFMaterial::alphaModeName(7), "OPAQUE");
    EXPECT_STREQ(VXGLTFMaterial::alphaModeName(-1), "OPAQUE");
}

TEST(VXGLTFMaterialTest, FactorSettersClampAndNudgeForOverrides)
{
    struct Case
    {
        const char* what;
        void (VXGLTFMaterial::*set)(float, bool);
        float VXGLTFMaterial::*field;
        float in;
        bool forOverride;
        float expected;
    };
    const Case cases[] = {
        {"metallic high", &VXGLTFMaterial::setMetallicFactor, &VXGLTFMaterial::mMetallicFactor, 2.f, false, 1.f},
        {"metallic low", &VXGLTFMaterial::setMetallicFactor, &VXGLTFMaterial::mMetallicFactor, -0.5f, false, 0.f},
        {"metallic override 1", &VXGLTFMaterial::setMetallicFactor, &VXGLTFMaterial::mMetallicFactor, 1.f, true,
         ONE_DOWN},
        {"metallic override mid", &VXGLTFMaterial::setMetallicFactor, &VXGLTFMaterial::mMetallicFactor, 0.4f, true,
         0.4f},
        {"roughness override 5", &VXGLTFMaterial::setRoughnessFactor, &VXGLTFMaterial::mRoughnessFactor, 5.f, true,
         ONE_DOWN},
        {"roughness full 1", &VXGLTFMaterial::setRoughnessFactor, &VXGLTFMaterial::mRoughnessFactor, 1.f, false, 1.f},
        {"cutoff override default", &VXGLTFMaterial::setAlphaCutoff, &VXGLTFMaterial::mAlphaCutoff, 0.5f, true,
         0.5f - FLT_EPSILON},
        {"cutoff full default", &VXGLTFMaterial::setAlphaCutoff, &VXGLTFMaterial::mAlphaCutoff, 0.5f, false, 0.5f},
        {"cutoff override high", &VXGLTFMaterial::setAlphaCutoff, &VXGLTFMaterial::mAlphaCutoff, 3.f, true, 1.f},
        {"cutoff nan", &VXGLTFMaterial::setAlphaCutoff, &VXGLTFMaterial::mAlphaCutoff, NAN, false, 0.f},
    };
    for (const Case& c : cases)
    {
        VXGLTFMaterial m;
        (m.*c.set)(c.in, c.forOverride);
        EXPECT_EQ(m.*c.field, c.expected) << c.what;
    }
}

TEST(VXGLTFMaterialTest, ColourSettersClampAndNudgeForOverrides)
{
    VXGLTFMaterial m;
    m.setBaseColorFactor(VXColor4(2.f, -1.f, 0.5f, 1.f));
    EXPECT_EQ(m.mBaseColor, VXColor4(1.f, 0.f, 0.5f, 1.f));
    m.setBaseColorFactor(VXColor4(1.f, 1.f, 1.f, 1.f), true);
    EXPECT_EQ(m.mBaseColor, VXColor4(1.f, 1.f, 1.f, ONE_DOWN));
    m.setBaseColorFactor(VXColor4(3.f, 1.f, 1.f, 1.f), false);
    EXPECT_EQ(m.mBaseColor, VXColor4(1.f, 1.f, 1.f, 1.f));

    m.setEmissiveColorFactor(VXColor3(0.f, 0.f, 0.f), true);
    EXPECT_EQ(m.mEmissiveColor, VXColor3(FLT_EPSILON, 0.f, 0.f));
    m.setEmissiveColorFactor(VXColor3(-1.f, 0.f, 5.f), false);
    EXPECT_EQ(m.mEmissiveColor, VXColor3(0.f, 0.f, 1.f));
}

TEST(VXGLTFMaterialTest, TextureSettersStoreClearIdForNullOverrides)
{
    VXGLTFMaterial m;
    m.setBaseColorTexture(VXUUID(), true);
    m.setNormalTexture(ID_A, true);
    m.setMetallicRoughnessTexture(VXUUID(), false);
    m.setEmissiveTexture(VXUUID(), true);
    EXPECT_EQ(m.mTextureId[VXGLTFMaterial::TEXTURE_BASE_COLOR], VXGLTFMaterial::CLEAR_TEXTURE_ID);
    EXPECT_EQ(m.mTextureId[VXGLTFMaterial::TEXTURE_NORMAL], ID_A);
    EXPECT_TRUE(m.mTextureId[VXGLTFMaterial::TEXTURE_METALLIC_ROUGHNESS].isNull());
    EXPECT_EQ(m.mTextureId[VXGLTFMaterial::TEXTURE_EMISSIVE], VXGLTFMaterial::CLEAR_TEXTURE_ID);
}

TEST(VXGLTFMaterialTest, AlphaModeAndDoubleSidedSetOverrideFlags)
{
    struct Case
    {
        const char* name;
        bool forOverride;
        int32_t mode;
        bool flag;
    };
    const Case cases[] = {
        {"MASK", false, 2, false}, {"BLEND", true, 1, false}, {"OPAQUE", true, 0, true},
        {"mask", false, 0, false}, {"mask", true, 0, true},   {"", false, 0, false},
    };
    for (const Case& c : cases)
    {
        VXGLTFMaterial m;
        m.mOverrideAlphaMode = true;
        m.setAlphaMode(c.name, c.forOverride);
        EXPECT_EQ(m.mAlphaMode, c.mode) << c.name;
        EXPECT_EQ(m.mOverrideAlphaMode, c.flag) << c.name << " " << c.forOverride;
    }

    VXGLTFMaterial m;
    m.setAlphaMode(9, false);
    EXPECT_EQ(m.mAlphaMode, 2);
    m.setAlphaMode(-3, true);
    EXPECT_EQ(m.mAlphaMode, 0);
    EXPECT_TRUE(m.mOverrideAlphaMode);

    m.setDoubleSided(false, true);
    EXPECT_TRUE(m.mOverrideDoubleSided);
    m.setDoubleSided(true, true);
    EXPECT_FALSE(m.mOverrideDoubleSided);
    m.setDoubleSided(false, false);
    EXPECT_FALSE(m.mOverrideDoubleSided);
}

TEST(VXGLTFMaterialTest, EqualityIgnoresLocalTexturesAndCopiesKeepThem)
{
    VXGLTFMaterial a = fullySet();
    VXGLTFMaterial b = a;
    EXPECT_EQ(a, b);
    b.setLocalTexture(ID_B, ID_C);
    EXPECT_EQ(a, b);
    b.mTextureTransform[2].mRotation = 0.5f;
    EXPECT_NE(a, b);

    VXGLTFMaterial c;
    c = b;
    EXPECT_EQ(c.mLocalTextures, b.mLocalTextures);
    EXPECT_EQ(c.mLocalTexturesDigest, b.mLocalTexturesDigest);
    EXPECT_NE(c.mLocalTexturesDigest, 0u);
    // Assigning a material without local textures forgets them.
    c = a;
    EXPECT_TRUE(c.mLocalTextures.empty());
    EXPECT_EQ(c.mLocalTexturesDigest, 0u);
    // Self-assignment keeps the map.
    b = *&b;
    EXPECT_EQ(b.mLocalTextures.size(), 1u);
}

TEST(VXGLTFMaterialTest, LocalTextureDigestIsXorOfLittleEndianHalves)
{
    VXGLTFMaterial m;
    const VXUUID tracking = VXUUID::fromLiteral("01000000-0000-0000-0200-000000000000");
    const VXUUID texture = VXUUID::fromLiteral("00000000-0000-0010-0000-000000000000");
    m.setLocalTexture(tracking, texture);
    // Tracking: low word 1, high word 2; texture: low word 0x1000000000000000, high word 0.
    EXPECT_EQ(m.mLocalTexturesDigest, 1u ^ 2u ^ 0x1000000000000000ull);
    m.setLocalTexture(ID_A, ID_A);
    // An id XOR itself contributes nothing.
    EXPECT_EQ(m.mLocalTexturesDigest, 1u ^ 2u ^ 0x1000000000000000ull);
    m.removeLocalTexture(tracking);
    EXPECT_EQ(m.mLocalTexturesDigest, 0u);
    m.removeLocalTexture(ID_A);
    EXPECT_TRUE(m.mLocalTextures.empty());
}

TEST(VXGLTFMaterialTest, SwapLocalTextureReplacesIdsAndTracksHits)
{
    VXGLTFMaterial m;
    m.setBaseColorTexture(ID_A);
    m.setEmissiveTexture(ID_A);
    m.setLocalTexture(ID_C, ID_A);
    EXPECT_TRUE(m.swapLocalTexture(ID_C, ID_A, ID_B));
    EXPECT_EQ(m.mTextureId[0], ID_B);
    EXPECT_EQ(m.mTextureId[3], ID_B);
    EXPECT_EQ(m.mLocalTextures.at(ID_C), ID_B);

    // Already holding the new id counts as a hit.
    EXPECT_TRUE(m.swapLocalTexture(ID_A, ID_C, ID_B));
    EXPECT_EQ(m.mLocalTextures.at(ID_A), ID_B);

    // No slot holds either id: the tracking entry goes.
    const uint64_t before = m.mLocalTexturesDigest;
    EXPECT_FALSE(m.swapLocalTexture(ID_C, VXGLTFMaterial::CLEAR_TEXTURE_ID, ID_C));
    EXPECT_EQ(m.mLocalTextures.count(ID_C), 0u);
    EXPECT_NE(m.mLocalTexturesDigest, before);
}

TEST(VXGLTFMaterialTest, HashFollowsValueFields)
{
    const VXGLTFMaterial a = fullySet();
    VXGLTFMaterial b = a;
    EXPECT_EQ(a.computeHash(), b.computeHash());
    EXPECT_NE(a.computeHash(), VXGLTFMaterial().computeHash());
    b.mOverrideAlphaMode = true;
    EXPECT_NE(a.computeHash(), b.computeHash());
    b = a;
    b.setLocalTexture(ID_A, ID_B);
    EXPECT_NE(a.computeHash(), b.computeHash());
    b = a;
    b.mTextureTransform[3].mOffset.y = 1e-6f;
    EXPECT_NE(a.computeHash(), b.computeHash());
}

TEST(VXGLTFMaterialTest, DefaultMaterialSavesNoTexturesAndLeavesExtras)
{
    tinygltf::Model model;
    model.materials.resize(1);
    model.materials[0].extras = tinygltf::Value(std::string("keep"));
    VXGLTFMaterial().saveToModel(model, 0);
    EXPECT_TRUE(model.images.empty());
    EXPECT_TRUE(model.textures.empty());
    const tinygltf::Material& m = model.materials[0];
    EXPECT_EQ(m.pbrMetallicRoughness.baseColorTexture.index, -1);
    EXPECT_EQ(m.normalTexture.index, -1);
    EXPECT_EQ(m.occlusionTexture.index, -1);
    EXPECT_EQ(m.emissiveTexture.index, -1);
    EXPECT_TRUE(m.extras.IsString());
    EXPECT_TRUE(m.emissiveFactor.empty());
    EXPECT_EQ(model.asset.version, "2.0");
}

TEST(VXGLTFMaterialTest, SaveGrowsMaterialListAndWritesEverySlot)
{
    tinygltf::Model model;
    const VXGLTFMaterial src = fullySet();
    src.saveToModel(model, 2);
    ASSERT_EQ(model.materials.size(), 3u);
    const tinygltf::Material& m = model.materials[2];
    // Four slots plus occlusion, each with an image and texture of its own even when ids repeat.
    EXPECT_EQ(model.images.size(), 5u);
    EXPECT_EQ(model.textures.size(), 5u);
    ASSERT_GE(m.occlusionTexture.index, 0);
    const int occlusionImage = model.textures[m.occlusionTexture.index].source;
    EXPECT_EQ(model.images[occlusionImage].uri, ID_C.asString());
    EXPECT_EQ(m.alphaMode, "MASK");
    EXPECT_TRUE(m.doubleSided);
    EXPECT_EQ(m.emissiveFactor.size(), 3u);
    EXPECT_FLOAT_EQ(m.pbrMetallicRoughness.baseColorFactor[3], 0.75f);
    EXPECT_FALSE(m.extras.IsObject());

    VXGLTFMaterial back;
    back.loadFromModel(model, 2);
    EXPECT_EQ(back, src);
    // Indices past the end change nothing.
    VXGLTFMaterial untouched;
    untouched.loadFromModel(model, 3);
    untouched.loadFromModel(model, -1);
    EXPECT_EQ(untouched, VXGLTFMaterial());
    model.materials.clear();
    src.saveToModel(model, -1);
    EXPECT_TRUE(model.materials.empty());
}

TEST(VXGLTFMaterialTest, JSONTextRoundTripsAFullMaterial)
{
    VXGLTFMaterial src = fullySet();
    src.setAlphaMode("OPAQUE", true);
    src.setDoubleSided(false, true);
    for (bool pretty : {true, false})
    {
        const std::string text = src.toJSONText(pretty);
        EXPECT_NE(text.find("\"2.0\""), std::string::npos);
        EXPECT_NE(text.find(ID_A.asString()), std::string::npos);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n') > 1, pretty);
        EXPECT_EQ(loaded(text), src);
    }
}

TEST(VXGLTFMaterialTest, NullIdWithTransformWritesZeroUriAndReadsBack)
{
    VXGLTFMaterial src;
    src.mTextureTransform[VXGLTFMaterial::TEXTURE_BASE_COLOR].mScale = VXVector2(2.f, 2.f);
    const std::string text = src.toJSONText(false);
    EXPECT_NE(text.find("00000000-0000-0000-0000-000000000000"), std::string::npos);
    EXPECT_NE(text.find("KHR_texture_transform"), std::string::npos);
    const VXGLTFMaterial back = loaded(text);
    EXPECT_TRUE(back.mTextureId[0].isNull());
    EXPECT_EQ(back.mTextureTransform[0].mScale, VXVector2(2.f, 2.f));
}

TEST(VXGLTFMaterialTest, LoadingReadsFieldsAsTheyAreWritten)
{
    const std::string texture = R"("images":[{"uri":")" + ID_A.asString() +
                                R"("},{"uri":"not-an-id"}],"textures":[{"source":0},{"source":1},{"source":7}])";
    auto withTransform = [&](const std::string& ext)
    {
        return documentWithMaterial(
            R"("pbrMetallicRoughness":{"baseColorTexture":{"index":0,"extensions":{"KHR_texture_transform":)" + ext +
                "}}}",
            "," + texture);
    };

    // Integer members do not count: the reader's real kind only.
    VXGLTFMaterial m = loaded(withTransform(R"({"scale":[2,2],"offset":[0.5,0.25],"rotation":1})"));
    EXPECT_EQ(m.mTextureId[0], ID_A);
    EXPECT_EQ(m.mTextureTransform[0].mScale, VXVector2(1.f, 1.f));
    EXPECT_EQ(m.mTextureTransform[0].mOffset, VXVector2(0.5f, 0.25f));
    EXPECT_EQ(m.mTextureTransform[0].mRotation, 0.f);

    m = loaded(withTransform(R"({"scale":[2.0,2.0],"rotation":0.5,"offset":[1.0]})"));
    EXPECT_EQ(m.mTextureTransform[0].mScale, VXVector2(2.f, 2.f));
    EXPECT_EQ(m.mTextureTransform[0].mRotation, 0.5f);
    EXPECT_EQ(m.mTextureTransform[0].mOffset, VXVector2(0.f, 0.f));

    // An extension that is not an object leaves the transform alone.
    m = VXGLTFMaterial();
    m.mTextureTransform[0].mRotation = 3.f;
    std::string warn, err;
    ASSERT_TRUE(m.fromJSONText(withTransform("[1.0]"), warn, err)) << err;
    EXPECT_EQ(m.mTextureTransform[0].mRotation, 3.f);

    // A URI that is not an id gives the null id with the parser's warning; a missing image a silent null.
    vxtest::LogCapture log;
    m = loaded(documentWithMaterial(R"("normalTexture":{"index":1},"emissiveTexture":{"index":2})", "," + texture));
    EXPECT_TRUE(m.mTextureId[VXGLTFMaterial::TEXTURE_NORMAL].isNull());
    EXPECT_TRUE(m.mTextureId[VXGLTFMaterial::TEXTURE_EMISSIVE].isNull());
    EXPECT_TRUE(log.contains("Bad UUID string"));
}

TEST(VXGLTFMaterialTest, LoadingClampsAndKeepsMissingComponents)
{
    struct Case
    {
        const char* members;
        float VXGLTFMaterial::*field;
        float expected;
    };
    const Case cases[] = {
        {R"("alphaCutoff":1.5)", &VXGLTFMaterial::mAlphaCutoff, 1.f},
        {R"("pbrMetallicRoughness":{"metallicFactor":-0.2})", &VXGLTFMaterial::mMetallicFactor, 0.f},
        {R"("pbrMetallicRoughness":{"roughnessFactor":0.25})", &VXGLTFMaterial::mRoughnessFactor, 0.25f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(loaded(documentWithMaterial(c.members)).*c.field, c.expected) << c.members;
    }

    // Short factor lists (the text reader refuses them, a model built in memory may hold them) change only
    // the components they have.
    tinygltf::Model model;
    model.materials.resize(1);
    model.materials[0].pbrMetallicRoughness.baseColorFactor = {0.2, 0.4, 0.6};
    model.materials[0].emissiveFactor = {0.5};
    VXGLTFMaterial m;
    m.mBaseColor = VXColor4(0.f, 0.f, 0.f, 0.5f);
    m.mEmissiveColor = VXColor3(0.f, 0.25f, 0.75f);
    m.loadFromModel(model, 0);
    EXPECT_EQ(m.mBaseColor, VXColor4(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(m.mEmissiveColor, VXColor3(0.5f, 0.25f, 0.75f));

    // Colour factors are not clamped.
    m = loaded(documentWithMaterial(R"("emissiveFactor":[2.0,0.5,0.25])"));
    EXPECT_EQ(m.mEmissiveColor, VXColor3(2.f, 0.5f, 0.25f));
}

TEST(VXGLTFMaterialTest, AlphaModeTextAndOverrideExtras)
{
    EXPECT_EQ(loaded(documentWithMaterial(R"("alphaMode":"mask")")).mAlphaMode, VXGLTFMaterial::MODE_OPAQUE);
    EXPECT_EQ(loaded(documentWithMaterial(R"("alphaMode":"MASK")")).mAlphaMode, VXGLTFMaterial::MODE_MASK);
    EXPECT_EQ(loaded(documentWithMaterial(R"("alphaMode":"BLEND")")).mAlphaMode, VXGLTFMaterial::MODE_BLEND);

    VXGLTFMaterial m = loaded(documentWithMaterial(R"("extras":{"override_alpha_mode":1})"));
    EXPECT_FALSE(m.mOverrideAlphaMode);
    m = loaded(documentWithMaterial(R"("extras":{"override_alpha_mode":true,"override_double_sided":true})"));
    EXPECT_TRUE(m.mOverrideAlphaMode);
    EXPECT_TRUE(m.mOverrideDoubleSided);

    // Without the member the double-sided flag keeps its value; the alpha flag is cleared by loading.
    m.mOverrideAlphaMode = true;
    std::string warn, err;
    ASSERT_TRUE(m.fromJSONText(documentWithMaterial(R"("extras":{"other":1})"), warn, err));
    EXPECT_FALSE(m.mOverrideAlphaMode);
    EXPECT_TRUE(m.mOverrideDoubleSided);
}

TEST(VXGLTFMaterialTest, OverrideFlagsAreSavedOnlyWithDefaultValues)
{
    auto extrasOf = [](const VXGLTFMaterial& m)
    {
        tinygltf::Model model;
        m.saveToModel(model, 0);
        return model.materials[0].extras;
    };
    VXGLTFMaterial m;
    m.setAlphaMode("OPAQUE", true);
    tinygltf::Value extras = extrasOf(m);
    ASSERT_TRUE(extras.IsObject());
    EXPECT_TRUE(extras.Get("override_alpha_mode").IsBool());
    EXPECT_FALSE(extras.Has("override_double_sided"));

    m.mAlphaMode = VXGLTFMaterial::MODE_BLEND;
    EXPECT_FALSE(extrasOf(m).IsObject());

    m = VXGLTFMaterial();
    m.setDoubleSided(false, true);
    extras = extrasOf(m);
    ASSERT_TRUE(extras.IsObject());
    EXPECT_TRUE(extras.Has("override_double_sided"));
}

TEST(VXGLTFMaterialTest, BadDocumentsFailAndLeaveTheMaterialUnchanged)
{
    const char* bad[] = {
        "",
        "not json",
        R"({"materials":[{"alphaMode":"MASK"}]})", // no asset version
        R"({"asset":{"version":"2.0"},"materials":[{"alphaMode":"MASK")",
        R"({"asset":{"version":"2.0"},"images":[{"uri":"data:image/png;base64,"}],"materials":[]})",
    };
    for (const char* text : bad)
    {
        VXGLTFMaterial m = fullySet();
        std::string warn, err;
        EXPECT_FALSE(m.fromJSONText(text, warn, err)) << text;
        EXPECT_EQ(m, fullySet()) << text;
    }

    std::string deep = R"({"asset":{"version":"2.0"},"materials":[{"extras":)";
    deep += std::string(100000, '[') + std::string(100000, ']') + "}]}";
    VXGLTFMaterial m;
    std::string warn, err;
    EXPECT_FALSE(m.fromJSONText(deep, warn, err));
    EXPECT_NE(err.find("nests deeper"), std::string::npos);

    // Brackets inside strings are not nesting.
    const std::string quoted = documentWithMaterial(R"("name":")" + std::string(500, '[') + R"(\"")");
    EXPECT_TRUE(m.fromJSONText(quoted, warn, err)) << err;

    // A document without materials loads and changes nothing.
    m = fullySet();
    EXPECT_TRUE(m.fromJSONText(R"({"asset":{"version":"2.0"}})", warn, err));
    EXPECT_EQ(m, fullySet());
}

TEST(VXGLTFMaterialTest, ImageUrisNeverOpenFiles)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("image.png");
    vxtest::writeFile(path, "not an image");
    const std::string text = documentWithMaterial(R"("pbrMetallicRoughness":{"baseColorTexture":{"index":0}})",
                                                  R"(,"images":[{"uri":")" + path + R"("}],"textures":[{"source":0}])");
    VXGLTFMaterial m;
    std::string warn, err;
    ASSERT_TRUE(m.fromJSONText(text, warn, err)) << err;
    // Had the reader opened the file it would have failed to decode it as an image; it never looked.
    EXPECT_NE(warn.find("File not found"), std::string::npos) << warn;
    EXPECT_TRUE(m.mTextureId[0].isNull());
}

TEST(VXGLTFMaterialTest, TransformPacking)
{
    TT t;
    t.mOffset = VXVector2(1.f, 2.f);
    t.mScale = VXVector2(3.f, 4.f);
    t.mRotation = 5.f;
    EXPECT_EQ(t.packForShader(), (std::array<float, 8>{3.f, 4.f, 5.f, 0.f, 1.f, 2.f, 0.f, 0.f}));
    EXPECT_EQ(t.packTight(), (std::array<float, 5>{3.f, 4.f, 5.f, 1.f, 2.f}));
}

TEST(VXGLTFMaterialTest, LegacyMappingConversions)
{
    VXVector2 repeats, offsets;
    float rotation = 1.f;
    TT identity;
    identity.toLegacy(repeats, offsets, rotation);
    EXPECT_EQ(repeats, VXVector2(1.f, 1.f));
    EXPECT_FLOAT_EQ(offsets.x, 0.f);
    EXPECT_FLOAT_EQ(offsets.y, 0.f);
    EXPECT_EQ(rotation, -0.f);

    // At a quarter turn both repeats are the mean of the scales.
    TT quarter;
    quarter.mScale = VXVector2(2.f, 4.f);
    quarter.mRotation = float(M_PI / 4);
    quarter.toLegacy(repeats, offsets, rotation);
    EXPECT_EQ(repeats, VXVector2(3.f, 3.f));
    EXPECT_FLOAT_EQ(rotation, -float(M_PI / 4));

    // Away from that angle the conversions invert each other.
    for (float angle : {0.f, 0.3f, -1.2f, 2.f})
    {
        TT t;
        t.fromLegacy(VXVector2(2.f, 0.5f), VXVector2(0.25f, -0.125f), angle);
        EXPECT_FLOAT_EQ(t.mRotation, -angle);
        t.toLegacy(repeats, offsets, rotation);
        EXPECT_NEAR(repeats.x, 2.f, 1e-4f) << angle;
        EXPECT_NEAR(repeats.y, 0.5f, 1e-4f) << angle;
        EXPECT_NEAR(offsets.x, 0.25f, 1e-4f) << angle;
        EXPECT_NEAR(offsets.y, -0.125f, 1e-4f) << angle;
        EXPECT_FLOAT_EQ(rotation, angle);
    }

    TT plain;
    plain.fromLegacy(VXVector2(2.f, 3.f), VXVector2(0.f, 0.f), 0.f);
    EXPECT_EQ(plain.mScale, VXVector2(2.f, 3.f));
    EXPECT_FLOAT_EQ(plain.mOffset.x, -0.5f);
    EXPECT_FLOAT_EQ(plain.mOffset.y, -1.f);
}
