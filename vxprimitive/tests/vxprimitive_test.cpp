// Tests of VXPrimitive: volumes through the volume manager, per-face setters and object-code names.
#include "vxprimitive.h"

#include "v3color.h"
#include "v4color.h"
#include "vxlogcapture.h"
#include "vxtextureentry.h"
#include "vxvolume.h"
#include "vxvolumemgr.h"
#include "vxvolumeparams.h"

#include <gtest/gtest.h>

namespace
{
VXVolumeParams boxParams()
{
    VXVolumeParams params;
    params.setType(VX_PCODE_PROFILE_SQUARE, VX_PCODE_PATH_LINE);
    return params;
}

VXVolumeParams cylinderParams()
{
    VXVolumeParams params;
    params.setType(VX_PCODE_PROFILE_CIRCLE, VX_PCODE_PATH_LINE);
    return params;
}

// Counts the per-face material-id calls a subclass sees.
class RecordingPrimitive : public VXPrimitive
{
public:
    int32_t setTEMaterialID(uint8_t face, const VXMaterialID& id) override
    {
        ++mMaterialCalls;
        return VXPrimitive::setTEMaterialID(face, id);
    }
    int mMaterialCalls = 0;
};

class VXPrimitiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* manager = new VXVolumeMgr();
        manager->useMutex();
        VXPrimitive::setVolumeManager(manager);
    }
    void TearDown() override { VXPrimitive::cleanupVolumeManager(); }
};

TEST_F(VXPrimitiveTest, StartsEmpty)
{
    VXPrimitive prim;
    EXPECT_EQ(prim.getPCode(), 0);
    EXPECT_EQ(prim.getMaterial(), 0);
    EXPECT_EQ(prim.getNumTEs(), 0);
    EXPECT_EQ(prim.getVolume(), nullptr);
    EXPECT_EQ(prim.getTE(0), nullptr);
    EXPECT_EQ(prim.getScale(), VXVector3(1.f, 1.f, 1.f));
    EXPECT_EQ(prim.getChanged(), 0u);
    EXPECT_TRUE(prim.isRoot());
}

TEST_F(VXPrimitiveTest, SharedVolumeIsTakenOnceAndHandedBack)
{
    VXVolumeMgr* manager = VXPrimitive::getVolumeManager();
    {
        VXPrimitive prim;
        EXPECT_TRUE(prim.setVolume(boxParams(), 2));
        ASSERT_NE(prim.getVolume(), nullptr);
        VXVolume* first = prim.getVolume();
        const uint8_t faces = prim.getNumTEs();
        EXPECT_EQ(faces, first->getFaceCount());
        EXPECT_GT(faces, 0);
        EXPECT_TRUE(prim.getChanged() & VXPrimitive::GEOMETRY);
        EXPECT_EQ(manager->getGroupCount(), 1u);

        EXPECT_FALSE(prim.setVolume(boxParams(), 2));
        EXPECT_EQ(prim.getVolume(), first);
        EXPECT_EQ(prim.getNumTEs(), faces);

        VXPrimitive other;
        EXPECT_TRUE(other.setVolume(boxParams(), 2));
        EXPECT_EQ(other.getVolume(), first);
        EXPECT_EQ(manager->getGroup(boxParams())->getNumRefs(), 2);

        EXPECT_TRUE(prim.setVolume(cylinderParams(), 2));
        EXPECT_NE(prim.getVolume(), first);
        EXPECT_EQ(manager->getGroup(boxParams())->getNumRefs(), 1);
        EXPECT_EQ(manager->getGroupCount(), 2u);
    }
    // Both primitives handed their volumes back on destruction.
    EXPECT_EQ(manager->getGroupCount(), 0u);
    EXPECT_TRUE(VXPrimitive::cleanupVolumeManager());
    EXPECT_EQ(VXPrimitive::getVolumeManager(), nullptr);
    EXPECT_FALSE(VXPrimitive::cleanupVolumeManager());
    VXPrimitive::setVolumeManager(new VXVolumeMgr());
}

TEST_F(VXPrimitiveTest, UniqueAndSingleFaceVolumesStayOutOfTheManager)
{
    VXVolumeMgr* manager = VXPrimitive::getVolumeManager();
    VXPrimitive prim;
    EXPECT_TRUE(prim.setVolume(boxParams(), 1, true));
    ASSERT_NE(prim.getVolume(), nullptr);
    EXPECT_TRUE(prim.getVolume()->isUnique());
    EXPECT_EQ(prim.getVolume()->getDetail(), VXVolumeLODGroup::getVolumeScaleFromDetail(1));
    EXPECT_EQ(manager->getGroupCount(), 0u);
    EXPECT_FALSE(prim.setVolume(boxParams(), 1, true));

    VXVolume* before = prim.getVolume();
    EXPECT_FALSE(prim.setVolume(boxParams(), -1));
    ASSERT_NE(prim.getVolume(), nullptr);
    EXPECT_NE(prim.getVolume(), before);
    EXPECT_TRUE(prim.getVolume()->isUnique());
    EXPECT_EQ(prim.getVolume()->getDetail(), 1.f);
    EXPECT_EQ(prim.getNumTEs(), prim.getVolume()->getFaceCount());
    EXPECT_EQ(manager->getGroupCount(), 0u);
}

TEST_F(VXPrimitiveTest, LevelOutsideTheManagersRangeIsClamped)
{
    VXPrimitive prim;
    vxtest::LogCapture log;
    EXPECT_TRUE(prim.setVolume(boxParams(), 9));
    ASSERT_NE(prim.getVolume(), nullptr);
    EXPECT_EQ(prim.getVolume()->getDetail(), VXVolumeLODGroup::getVolumeScaleFromDetail(3));
    EXPECT_TRUE(log.contains("Level of detail 9 out of range")) << log.text();
}

TEST_F(VXPrimitiveTest, PerFaceSettersReportChangesAndIgnoreMissingFaces)
{
    VXPrimitive prim;
    prim.setNumTEs(6);
    EXPECT_EQ(prim.setTEScale(0, 1.f, 1.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEScale(0, 1.f, 3.f), TE_CHANGE_TEXTURE);
    EXPECT_EQ(prim.getTE(0)->getScaleS(), 1.f);
    EXPECT_EQ(prim.getTE(0)->getScaleT(), 3.f);
    EXPECT_EQ(prim.setTEColor(1, VXColor3(0.f, 0.f, 0.f)), TE_CHANGE_COLOR);
    EXPECT_EQ(prim.getTE(1)->getAlpha(), 1.f);
    EXPECT_EQ(prim.setTEColor(1, VXColor4(0.f, 0.f, 0.f, 1.f)), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEAlpha(1, 0.5f), TE_CHANGE_COLOR);
    EXPECT_EQ(prim.setTEOffsetS(2, 0.5f), TE_CHANGE_TEXTURE);
    EXPECT_EQ(prim.setTEOffsetT(2, 0.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTERotation(2, NAN), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEScaleS(2, 2.f), TE_CHANGE_TEXTURE);
    EXPECT_EQ(prim.setTEScaleT(2, 2.f), TE_CHANGE_TEXTURE);

    EXPECT_EQ(prim.setTEFullbright(3, 0), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEBumpShiny(3, 0xFF), TE_CHANGE_TEXTURE);
    EXPECT_EQ(prim.getTE(3)->getFullbright(), 0);
    EXPECT_EQ(prim.setTEShiny(3, 3), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEBumpmap(3, 0x1F), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTETexGen(3, 2), TE_CHANGE_TEXTURE);
    EXPECT_EQ(prim.setTEMediaFlags(3, 1), TE_CHANGE_MEDIA);
    EXPECT_EQ(prim.setTEMediaTexGen(4, 0x07), TE_CHANGE_TEXTURE | TE_CHANGE_MEDIA);
    EXPECT_EQ(prim.setTEGlow(4, 0.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEBumpShinyFullbright(4, 0x20), TE_CHANGE_TEXTURE);
    EXPECT_EQ(prim.setTEMaterialParams(5, new VXMaterial()), TE_CHANGE_TEXTURE);

    const VXUUID image("01234567-89ab-cdef-0123-456789abcdef");
    uint8_t bytes[16] = {9};
    const uint8_t missing = 200;
    EXPECT_EQ(prim.setTETexture(missing, image), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEColor(missing, VXColor4(0.f, 0.f, 0.f, 0.f)), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEColor(missing, VXColor3(0.f, 0.f, 0.f)), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEAlpha(missing, 0.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEScale(missing, 2.f, 2.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEOffset(missing, 2.f, 2.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTERotation(missing, 1.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEBumpShinyFullbright(missing, 1), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEBumpShiny(missing, 1), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEBumpmap(missing, 1), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEMediaTexGen(missing, 1), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTETexGen(missing, 2), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEShiny(missing, 1), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEFullbright(missing, 1), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEMediaFlags(missing, 1), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEGlow(missing, 1.f), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEMaterialID(missing, VXMaterialID(bytes)), TE_CHANGE_NONE);
    EXPECT_EQ(prim.setTEMaterialParams(missing, new VXMaterial()), TE_CHANGE_NONE);
    prim.setTESelected(missing, true);
    EXPECT_EQ(prim.getTE(missing), nullptr);

    prim.setAllTETextures(image);
    for (uint8_t face = 0; face < 6; ++face)
    {
        EXPECT_EQ(prim.getTE(face)->getID(), image);
    }
    EXPECT_TRUE(prim.setMaterial(3));
    EXPECT_FALSE(prim.setMaterial(3));
}

TEST_F(VXPrimitiveTest, DeselectingAppliesAPendingMaterial)
{
    RecordingPrimitive prim;
    prim.setNumTEs(2);
    prim.setAllTESelected(true);
    EXPECT_TRUE(prim.getTE(1)->isSelected());
    uint8_t bytes[16] = {7};
    EXPECT_EQ(prim.setTEMaterialID(0, VXMaterialID(bytes)), TE_CHANGE_TEXTURE);
    EXPECT_TRUE(prim.getTE(0)->getMaterialUpdatePending());
    prim.mMaterialCalls = 0;
    prim.setAllTESelected(false);
    EXPECT_EQ(prim.mMaterialCalls, 1);
    EXPECT_FALSE(prim.getTE(0)->getMaterialUpdatePending());
    EXPECT_EQ(prim.getTE(0)->getMaterialID(), VXMaterialID(bytes));
}

TEST_F(VXPrimitiveTest, SetTECopiesTheEntry)
{
    VXPrimitive prim;
    prim.setNumTEs(2);
    VXTextureEntry entry;
    entry.setGlow(0.75f);
    prim.setTE(1, entry);
    EXPECT_EQ(prim.getTE(1)->getGlow(), 0.75f);
    EXPECT_NE(prim.getTE(1), &entry);
    EXPECT_EQ(&prim.getTERef(1), prim.getTE(1));
}

TEST(VXPrimitiveCodeTest, PCodeNames)
{
    struct Case
    {
        uint8_t code;
        const char* name;
    } const cases[] = {
        {0x00, "null"},
        {0x2F, "avatar"},
        {0x5F, "grass"},
        {0x6F, "tree_new"},
        {0x8F, "particle system"},
        {0xEF, "text bubble"},
        {0xFF, "tree"},
        {0x3F, "unknown legacy pcode 63"},
        {0x09, "volume-0"},
        {0x19, "volume-hemi"},
        {0x1E, "app-10"},
        {0x01, "cube-0"},
        {0x27, "sphere-20"},
        {0x13, "tetrahedron-hemi"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXPrimitive::pCodeToString(c.code), c.name) << int(c.code);
    }
    vxtest::LogCapture log;
    EXPECT_EQ(VXPrimitive::pCodeToString(0x08), "-0");
    EXPECT_TRUE(log.contains("Unknown base mask for pcode: 8")) << log.text();
}

TEST(VXPrimitiveCodeTest, FaceTextureAxes)
{
    struct Case
    {
        uint8_t face;
        uint32_t s;
        uint32_t t;
    } const cases[] = {{0, 0, 1}, {1, 0, 2}, {2, 1, 2}, {3, 0, 2}, {4, 1, 2}, {5, 0, 1}, {200, 0, 1}};
    for (const Case& c : cases)
    {
        uint32_t s = 9;
        uint32_t t = 9;
        EXPECT_TRUE(VXPrimitive::getFaceTextureAxes(c.face, &s, &t));
        EXPECT_EQ(s, c.s) << int(c.face);
        EXPECT_EQ(t, c.t) << int(c.face);
    }
}

TEST(VXPrimitiveDeathTest, VolumeManagerMisuseIsFatal)
{
    EXPECT_DEATH(VXPrimitive::setVolumeManager(nullptr),
                 "VXPrimitive::sVolumeManager attempting to be set to NULL or it already has been set.");
    EXPECT_DEATH(
        {
            VXPrimitive::setVolumeManager(new VXVolumeMgr());
            VXPrimitive::setVolumeManager(new VXVolumeMgr());
        },
        "attempting to be set to NULL or it already has been set");
}
} // namespace
