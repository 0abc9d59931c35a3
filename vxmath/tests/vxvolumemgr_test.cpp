// The volume cache: shared volumes per parameter set and level, reference counts, clean-up and level tables.
#include "vxvolumemgr.h"

#include "vxlogcapture.h"
#include "vxvolume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
VXVolumeParams boxParams(uint8_t sculpt_type = VX_SCULPT_NONE)
{
    VXVolumeParams p;
    p.mProfileParams.mCurve = VX_PCODE_PROFILE_SQUARE;
    p.mPathParams.mCurve = VX_PCODE_PATH_LINE;
    p.mSculptType = sculpt_type;
    return p;
}
} // namespace

TEST(VXVolumeMgrTest, SecondReferenceSharesTheVolumeWithoutGeneratingAgain)
{
    VXVolumeMgr mgr;
    mgr.useMutex();
    const VXVolumeParams params = boxParams();
    VXVolume* first = mgr.refVolume(params, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getDetail(), 2.5f);
    // Marks the generated volume: a regenerated one would not carry it.
    first->mSurfaceArea = 42.f;
    const int32_t points = VXVolume::sMeshPointCount.load();
    VXVolume* second = mgr.refVolume(boxParams(), 2);
    EXPECT_EQ(second, first);
    // No new point grid was generated.
    EXPECT_EQ(VXVolume::sMeshPointCount.load(), points);
    EXPECT_EQ(second->mSurfaceArea, 42.f);
    VXVolumeLODGroup* group = mgr.getGroup(params);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getNumRefs(), 2);
    EXPECT_EQ(group->getNumLODRefs(2), 2);
    mgr.unrefVolume(first);
    mgr.unrefVolume(second);
    EXPECT_EQ(mgr.getGroupCount(), 0u);
}

TEST(VXVolumeMgrTest, LevelsKeepTheirVolumesUntilTheGroupGoes)
{
    VXVolumeMgr mgr;
    const VXVolumeParams params = boxParams();
    VXVolume* coarse = mgr.refVolume(params, 0);
    VXVolume* fine = mgr.refVolume(params, 3);
    EXPECT_EQ(coarse->getDetail(), 1.f);
    EXPECT_EQ(fine->getDetail(), 4.f);
    mgr.unrefVolume(coarse);
    VXVolumeLODGroup* group = mgr.getGroup(params);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getLODVolume(0), coarse);
    EXPECT_EQ(group->getNumLODRefs(0), 0);
    // Taking level 0 again gives the kept volume.
    EXPECT_EQ(mgr.refVolume(params, 0), coarse);
    mgr.unrefVolume(coarse);
    mgr.unrefVolume(fine);
    EXPECT_EQ(mgr.getGroup(params), nullptr);
    EXPECT_TRUE(mgr.cleanup());
}

TEST(VXVolumeMgrTest, GroupsAreKeyedByTheWholeParameterValue)
{
    VXVolumeMgr mgr;
    VXVolume* plain = mgr.refVolume(boxParams(), 1);
    VXVolume* mirrored = mgr.refVolume(boxParams(VX_SCULPT_MIRROR), 1);
    EXPECT_NE(plain, mirrored);
    EXPECT_EQ(mgr.getGroupCount(), 2u);
    mgr.unrefVolume(plain);
    mgr.unrefVolume(mirrored);
    EXPECT_EQ(mgr.getGroupCount(), 0u);
}

TEST(VXVolumeMgrTest, UniqueVolumesAndBadLevelsAreLeftAlone)
{
    VXVolumeMgr mgr;
    VXPointer<VXVolume> own(new VXVolume(boxParams(), 1.f, false, true));
    {
        vxtest::LogCapture log;
        mgr.unrefVolume(own);
        EXPECT_TRUE(log.text().empty()) << log.text();
    }
    vxtest::LogCapture log;
    EXPECT_EQ(mgr.refVolume(boxParams(), 4), nullptr);
    EXPECT_EQ(mgr.refVolume(boxParams(), -1), nullptr);
    EXPECT_TRUE(log.contains("Refusing volume level of detail 4"));
    EXPECT_EQ(mgr.getGroupCount(), 0u);
}

TEST(VXVolumeMgrTest, CleanupReportsLeftoverReferences)
{
    VXVolumeMgr mgr;
    const VXVolumeParams params = boxParams();
    mgr.refVolume(params, 1);
    mgr.refVolume(params, 1);
    vxtest::LogCapture log;
    EXPECT_FALSE(mgr.cleanup());
    EXPECT_TRUE(log.contains("Volume group has remaining refs:2"));
    EXPECT_TRUE(log.contains(" LOD 1 refs = 2"));
    EXPECT_EQ(mgr.getGroupCount(), 0u);
    EXPECT_TRUE(mgr.cleanup());
}

TEST(VXVolumeMgrTest, LevelTables)
{
    struct Case
    {
        float value;
        int32_t from_tan;
        int32_t from_scale;
    };
    const Case cases[] = {
        {0.f, 0, 0}, {0.03f, 0, 0}, {0.0301f, 1, 0}, {0.24f, 2, 0}, {0.25f, 3, 0},
        {1.f, 3, 0}, {1.5f, 3, 1},  {3.9f, 3, 2},    {4.f, 3, 3},   {NAN, 3, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXVolumeLODGroup::getDetailFromTan(c.value), c.from_tan) << c.value;
        EXPECT_EQ(VXVolumeLODGroup::getVolumeDetailFromScale(c.value), c.from_scale) << c.value;
    }
    const float scales[] = {1.f, 1.5f, 2.5f, 4.f};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(VXVolumeLODGroup::getVolumeScaleFromDetail(i), scales[i]);
    }
    EXPECT_EQ(VXVolumeLODGroup::getVolumeScaleFromDetail(9), 4.f);
}
