// Tests of cached settings: shared caches per name and type, commit-driven updates, declared defaults.
#include "vxcontrolcache.h"

#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

TEST(VXCachedControlTest, HandleFollowsEveryChangeBeforeSetReturns)
{
    VXControlGroup group("CacheFollows");
    VXControlVariable* control = group.declareF32("DrawDistance", 64.f, "How far");
    VXCachedControl<float> distance(group, "DrawDistance");
    EXPECT_EQ(64.f, distance());
    control->setValue(VXSD(128.0));
    EXPECT_EQ(128.f, distance());
    control->setValue(VXSD(256.0), false);
    EXPECT_EQ(256.f, static_cast<const float&>(distance));
    control->resetToDefault(true);
    EXPECT_EQ(64.f, distance.get());
}

TEST(VXCachedControlTest, HandlesOfOneNameShareTheFirstBinding)
{
    VXControlGroup first("CacheFirst");
    VXControlGroup second("CacheSecond");
    first.declareBOOL("SharedFlag", true, "f");
    second.declareBOOL("SharedFlag", false, "f");
    VXCachedControl<bool> a(first, "SharedFlag");
    VXCachedControl<bool> b(second, "SharedFlag");
    EXPECT_EQ(&a.get(), &b.get());
    EXPECT_TRUE(b());
    second.setBOOL("SharedFlag", true);
    first.setBOOL("SharedFlag", false);
    EXPECT_FALSE(b());
}

TEST(VXCachedControlTest, DefaultDeclaresAnUnsavedSetting)
{
    vxtest::TempDir dir;
    VXControlGroup group("CacheDeclares");
    VXCachedControl<int32_t> limit(group, "InCodeLimit", 12);
    EXPECT_EQ(12, limit());
    VXControlVariablePtr control = group.getControl("InCodeLimit");
    ASSERT_TRUE(control.notNull());
    EXPECT_EQ("Declared In Code", control->getComment());
    EXPECT_EQ(VXControlVariable::PERSIST_NO, control->getPersist());
    control->setValue(VXSD(13));
    EXPECT_EQ(13, limit());
    EXPECT_EQ(0u, group.saveToFile(dir.file("user.xml"), false));
}

TEST(VXCachedControlTest, WrongTypeHoldsFallbackAndWarns)
{
    VXControlGroup group("CacheWrongType");
    group.declareS32("Mismatch", 3, "m");
    vxtest::LogCapture capture;
    VXCachedControl<std::string> text(group, "Mismatch");
    EXPECT_EQ("", text());
    EXPECT_TRUE(capture.contains("Invalid string value for Mismatch: S32"));
    group.setS32("Mismatch", 4);
    EXPECT_TRUE(capture.contains("Invalid string value for : S32"));
}

TEST(VXCachedControlTest, LastHandleReleasesTheCacheAndItsConnection)
{
    VXControlGroup group("CacheRelease");
    VXControlVariable* control = group.declareU32("Released", 1, "r");
    {
        VXCachedControl<uint32_t> handle(group, "Released");
        EXPECT_EQ(1u, control->getCommitSignal()->num_slots());
        EXPECT_NE(nullptr, VXControlCache<uint32_t>::getInstance("Released"));
    }
    EXPECT_EQ(0u, control->getCommitSignal()->num_slots());
    EXPECT_EQ(nullptr, VXControlCache<uint32_t>::getInstance("Released"));
    control->setValue(VXSD(5));
}

TEST(VXCachedControlDeathTest, HandleOfAMissingSettingWithoutDefaultIsFatal)
{
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            VXControlGroup group("MissingDeath");
            VXCachedControl<bool> handle(group, "NeverDeclared");
        },
        "Control named \"NeverDeclared\" not found.");
}
