// Tests of VXTextureEntry: setters and change flags, copying, structured-data form, media versions.
#include "vxtextureentry.h"

#include "v3color.h"
#include "vxgltfmaterial.h"
#include "vxlogcapture.h"
#include "vxmediaentry.h"
#include "vxsd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const VXUUID kImage("01234567-89ab-cdef-0123-456789abcdef");
const VXUUID kAgent("11111111-2222-3333-4444-555555555555");

// Counts the faces that use it.
class CountingMaterial : public VXGLTFMaterial
{
public:
    void attachTextureEntry(VXTextureEntry*) override { ++mAttached; }
    void detachTextureEntry(VXTextureEntry*) override { --mAttached; }
    int mAttached = 0;
};

TEST(VXTextureEntryTest, DefaultEntry)
{
    VXTextureEntry entry;
    EXPECT_EQ(entry.getScaleS(), 1.f);
    EXPECT_EQ(entry.getScaleT(), 1.f);
    EXPECT_EQ(entry.getOffsetS(), 0.f);
    EXPECT_EQ(entry.getRotation(), 0.f);
    EXPECT_EQ(entry.getColor(), VXColor4(1.f, 1.f, 1.f, 1.f));
    EXPECT_EQ(entry.getBumpShinyFullbright(), 0);
    EXPECT_EQ(entry.getMediaTexGen(), 0);
    EXPECT_EQ(entry.getGlow(), 0.f);
    EXPECT_TRUE(entry.getMaterialID().isNull());
    EXPECT_EQ(entry.getMediaData(), nullptr);
    EXPECT_EQ(entry.getGLTFMaterial(), nullptr);
    EXPECT_FALSE(entry != VXTextureEntry::sDefaultEntry);
}

TEST(VXTextureEntryTest, SettersReportOnlyRealChanges)
{
    VXTextureEntry entry;
    EXPECT_EQ(entry.setID(kImage), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.setID(kImage), TE_CHANGE_NONE);
    EXPECT_EQ(entry.setColor(VXColor4(1.f, 1.f, 1.f, 1.f)), TE_CHANGE_NONE);
    EXPECT_EQ(entry.setColor(VXColor3(0.5f, 1.f, 1.f)), TE_CHANGE_COLOR);
    EXPECT_EQ(entry.getAlpha(), 1.f);
    EXPECT_EQ(entry.setAlpha(0.25f), TE_CHANGE_COLOR);
    EXPECT_EQ(entry.setAlpha(0.25f), TE_CHANGE_NONE);
    EXPECT_EQ(entry.setScale(1.f, 1.f), TE_CHANGE_NONE);
    EXPECT_EQ(entry.setScale(1.f, 2.f), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.getScaleT(), 2.f);
    EXPECT_EQ(entry.setOffset(0.f, 0.f), TE_CHANGE_NONE);
    EXPECT_EQ(entry.setOffsetT(0.5f), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.setRotation(std::numeric_limits<float>::infinity()), TE_CHANGE_NONE);
    EXPECT_EQ(entry.setRotation(std::nanf("")), TE_CHANGE_NONE);
    EXPECT_EQ(entry.getRotation(), 0.f);
    EXPECT_EQ(entry.setRotation(1.f), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.setGlow(0.f), TE_CHANGE_NONE);
    EXPECT_EQ(entry.setGlow(std::nanf("")), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.setGlow(std::nanf("")), TE_CHANGE_TEXTURE); // a NaN always differs
}

TEST(VXTextureEntryTest, BumpByteBits)
{
    VXTextureEntry entry;
    EXPECT_EQ(entry.setBumpShiny(0xFF), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.getBumpShinyFullbright(), 0xDF);
    EXPECT_EQ(entry.setFullbright(1), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.getBumpShinyFullbright(), 0xFF);
    VXSD data = entry.asVXSD();
    EXPECT_EQ(data["bump"].asInteger(), 223);
    EXPECT_EQ(data["fullbright"].asInteger(), 1);

    VXTextureEntry shiny;
    shiny.setShiny(5);
    EXPECT_EQ(shiny.getShiny(), 1);
    EXPECT_EQ(shiny.getBumpShinyFullbright(), 0x40);
    EXPECT_EQ(shiny.setBumpmap(0x3F), TE_CHANGE_TEXTURE);
    EXPECT_EQ(shiny.getBumpmap(), 0x1F);
    EXPECT_EQ(shiny.getBumpShinyFullbright(), 0x5F);
    EXPECT_EQ(shiny.setBumpmap(0x1F), TE_CHANGE_NONE);
    shiny.setTexGen(3);
    EXPECT_EQ(shiny.getTexGen(), VXTextureEntry::TEX_GEN_PLANAR);
}

TEST(VXTextureEntryTest, MediaBitOwnsTheMediaEntry)
{
    VXTextureEntry entry;
    EXPECT_EQ(entry.setMediaTexGen(0x07), TE_CHANGE_TEXTURE | TE_CHANGE_MEDIA);
    ASSERT_NE(entry.getMediaData(), nullptr);
    EXPECT_TRUE(entry.hasMedia());
    EXPECT_EQ(entry.setMediaFlags(0), TE_CHANGE_MEDIA);
    EXPECT_EQ(entry.getMediaData(), nullptr);
    EXPECT_EQ(entry.getTexGen(), VXTextureEntry::TEX_GEN_CYLINDRICAL);
    // Bits 3-7 of the media byte are carried through the setter for received blocks and the structured-data
    // form; the single-purpose setters leave them alone.
    VXTextureEntry high;
    EXPECT_EQ(high.setMediaTexGen(0xF9), TE_CHANGE_TEXTURE | TE_CHANGE_MEDIA);
    EXPECT_EQ(high.getMediaTexGen(), 0xF9);
    EXPECT_EQ(high.setMediaTexGen(0xF9), TE_CHANGE_NONE);
    EXPECT_EQ(high.setTexGen(0x02), TE_CHANGE_TEXTURE);
    EXPECT_EQ(high.setMediaFlags(0), TE_CHANGE_MEDIA);
    EXPECT_EQ(high.getMediaTexGen(), 0xFA);
    EXPECT_EQ(high.setMediaTexGen(0x0A), TE_CHANGE_TEXTURE);
    EXPECT_EQ(high.getMediaTexGen(), 0x0A);
    VXTextureEntry fromForm;
    high.setMediaTexGen(0xF9);
    EXPECT_TRUE(fromForm.fromVXSD(high.asVXSD()));
    EXPECT_EQ(fromForm.getMediaTexGen(), 0xF9);
    EXPECT_FALSE(fromForm != high);

    VXSD media;
    media["home_url"] = "http://example.com/";
    entry.mergeMediaData(media);
    ASSERT_TRUE(entry.hasMedia());
    EXPECT_EQ(entry.getMediaData()->getHomeURL(), "http://example.com/");
    EXPECT_EQ(entry.getMediaData()->getPermsControl(), VXMediaEntry::PERM_ALL);
    EXPECT_TRUE(entry.setMediaData(media));
    EXPECT_EQ(entry.getMediaData()->getPermsControl(), 0);
    EXPECT_FALSE(entry.setMediaData(VXSD()));
    EXPECT_FALSE(entry.hasMedia());
    EXPECT_EQ(entry.getMediaData(), nullptr);
}

TEST(VXTextureEntryTest, MaterialChangeWaitsForTheSelectionToEnd)
{
    uint8_t bytes[16] = {1};
    const VXMaterialID id(bytes);
    VXTextureEntry entry;
    entry.setSelected(true);
    EXPECT_EQ(entry.setMaterialID(id), TE_CHANGE_TEXTURE);
    EXPECT_TRUE(entry.getMaterialUpdatePending());
    EXPECT_EQ(entry.setMaterialID(id), TE_CHANGE_NONE);
    entry.setSelected(false);
    EXPECT_EQ(entry.setMaterialID(id), TE_CHANGE_TEXTURE);
    EXPECT_FALSE(entry.getMaterialUpdatePending());
    EXPECT_EQ(entry.setMaterialID(id), TE_CHANGE_NONE);

    entry.setSelected(true);
    EXPECT_EQ(entry.setMaterialParams(new VXMaterial()), TE_CHANGE_TEXTURE);
    EXPECT_TRUE(entry.getMaterialUpdatePending());
}

TEST(VXTextureEntryTest, CopyAndAssignment)
{
    VXPointer<CountingMaterial> material = new CountingMaterial();
    VXTextureEntry source;
    source.setID(kImage);
    source.setColor(VXColor4(0.1f, 0.2f, 0.3f, 0.4f));
    source.setMediaFlags(1);
    source.getMediaData()->setHomeURL("http://example.com/");
    source.setGLTFMaterial(material);
    source.setGLTFMaterialOverride(new VXGLTFMaterial());
    source.setGLTFRenderMaterial(new VXGLTFMaterial());
    source.setSelected(true);
    EXPECT_EQ(material->mAttached, 1);

    {
        VXTextureEntry copy(source);
        EXPECT_FALSE(copy != source);
        EXPECT_FALSE(copy.isSelected());
        ASSERT_NE(copy.getMediaData(), nullptr);
        EXPECT_NE(copy.getMediaData(), source.getMediaData());
        EXPECT_EQ(*copy.getMediaData(), *source.getMediaData());
        EXPECT_EQ(copy.getGLTFMaterial(), material.get());
        ASSERT_NE(copy.getGLTFMaterialOverride(), nullptr);
        EXPECT_NE(copy.getGLTFMaterialOverride(), source.getGLTFMaterialOverride());
        EXPECT_EQ(copy.getGLTFRenderMaterial(), material.get());
        EXPECT_EQ(material->mAttached, 2);

        copy = source; // the same material: detached and attached again
        EXPECT_EQ(material->mAttached, 2);
        copy = VXTextureEntry::sDefaultEntry;
        EXPECT_EQ(material->mAttached, 1);
        EXPECT_EQ(copy.getMediaData(), nullptr);
        EXPECT_EQ(copy.getGLTFMaterialOverride(), nullptr);
        copy = source;
    }
    EXPECT_EQ(material->mAttached, 1);
    source.setGLTFMaterial(nullptr);
    EXPECT_EQ(material->mAttached, 0);
    EXPECT_EQ(source.getGLTFRenderMaterial(), nullptr);
}

TEST(VXTextureEntryTest, StructuredDataRoundTrip)
{
    VXTextureEntry entry;
    entry.setID(kImage);
    entry.setColor(VXColor4(0.25f, 0.5f, 0.75f, 1.f));
    entry.setScale(2.f, 3.f);
    entry.setOffset(0.25f, -0.5f);
    entry.setRotation(1.5f);
    entry.setBumpShinyFullbright(0xE3);
    entry.setMediaTexGen(0x03);
    entry.getMediaData()->setHomeURL("http://example.com/");
    entry.setGlow(0.5f);
    VXPointer<VXGLTFMaterial> override = new VXGLTFMaterial();
    override->setMetallicFactor(0.25f, true);
    entry.setGLTFMaterialOverride(override);

    VXTextureEntry back;
    vxtest::LogCapture log;
    ASSERT_TRUE(back.fromVXSD(entry.asVXSD()));
    EXPECT_FALSE(back != entry);
    ASSERT_NE(back.getMediaData(), nullptr);
    EXPECT_EQ(*back.getMediaData(), *entry.getMediaData());
    ASSERT_NE(back.getGLTFMaterialOverride(), nullptr);
    EXPECT_EQ(*back.getGLTFMaterialOverride(), *override);
    EXPECT_FALSE(log.contains("WARNING")) << log.text();
}

TEST(VXTextureEntryTest, MissingRequiredKeyStopsReading)
{
    VXTextureEntry source;
    source.setID(kImage);
    source.setBumpShinyFullbright(0xFF);
    VXSD data = source.asVXSD();
    data.erase("media_flags");
    data["glow"] = 0.5;
    VXTextureEntry entry;
    EXPECT_FALSE(entry.fromVXSD(data));
    EXPECT_EQ(entry.getID(), kImage);
    EXPECT_EQ(entry.getBumpShinyFullbright(), 0xFF);
    EXPECT_EQ(entry.getGlow(), 0.f);

    for (const char* key :
         {"imageid", "colors", "scales", "scalet", "offsets", "offsett", "imagerot", "bump", "fullbright"})
    {
        VXSD partial = source.asVXSD();
        partial.erase(key);
        VXTextureEntry target;
        EXPECT_FALSE(target.fromVXSD(partial)) << key;
    }
}

TEST(VXTextureEntryTest, MediaFlagsWithoutMediaDataAreFixed)
{
    VXSD data = VXTextureEntry().asVXSD();
    data["media_flags"] = 1;
    vxtest::LogCapture log;
    VXTextureEntry entry;
    EXPECT_TRUE(entry.fromVXSD(data));
    EXPECT_TRUE(
        log.contains("VXTextureEntry::fromVXSD: media_flags (1) does not match presence of media_data (0).  Fixing."))
        << log.text();
    EXPECT_FALSE(entry.hasMedia());
    EXPECT_EQ(entry.getMediaData(), nullptr);
}

TEST(VXTextureEntryTest, BadOverrideTextDropsTheOverride)
{
    VXSD data = VXTextureEntry().asVXSD();
    data["gltf_override"] = "{ not json";
    VXTextureEntry entry;
    entry.setGLTFMaterialOverride(new VXGLTFMaterial());
    vxtest::LogCapture log;
    EXPECT_TRUE(entry.fromVXSD(data));
    EXPECT_TRUE(log.contains("Failed to parse GLTF json: ")) << log.text();
    EXPECT_TRUE(log.contains("{ not json")) << log.text();
    EXPECT_EQ(entry.getGLTFMaterialOverride(), nullptr);
}

TEST(VXTextureEntryTest, ResetOverrideToBase)
{
    VXTextureEntry entry;
    EXPECT_EQ(entry.resetOverrideToBase(), TE_CHANGE_NONE);

    VXPointer<VXGLTFMaterial> onlyTransforms = new VXGLTFMaterial();
    onlyTransforms->mTextureTransform[VXGLTFMaterial::TEXTURE_BASE_COLOR].mRotation = 1.f;
    entry.setGLTFMaterialOverride(onlyTransforms);
    EXPECT_EQ(entry.resetOverrideToBase(), TE_CHANGE_NONE);
    EXPECT_EQ(entry.getGLTFMaterialOverride(), onlyTransforms.get());

    VXPointer<VXGLTFMaterial> factors = new VXGLTFMaterial();
    factors->setRoughnessFactor(0.5f, true);
    entry.setGLTFMaterialOverride(factors);
    EXPECT_EQ(entry.resetOverrideToBase(), TE_CHANGE_TEXTURE);
    EXPECT_EQ(entry.getGLTFMaterialOverride(), nullptr);
}

TEST(VXTextureEntryTest, MediaVersionTexts)
{
    const std::string prefix = VXTextureEntry::MEDIA_VERSION_STRING_PREFIX;
    struct Case
    {
        std::string text;
        bool isVersion;
        uint32_t version;
        VXUUID agent;
    } const cases[] = {
        {prefix + "12/" + kAgent.asString(), true, 12, kAgent},
        {prefix, true, 0, VXUUID()},
        {prefix + "12", true, 12, VXUUID()},
        {"12/" + kAgent.asString(), false, 0, VXUUID()},
        {"", false, 0, VXUUID()},
        {prefix + "99999999999/x", true, 4294967295u, VXUUID()},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXTextureEntry::isMediaVersionString(c.text), c.isVersion) << c.text;
        EXPECT_EQ(VXTextureEntry::parseMediaVersion(c.text), c.version) << c.text;
        EXPECT_EQ(VXTextureEntry::parseMediaVersionAgent(c.text), c.agent) << c.text;
    }
}
} // namespace
