// Water settings, the settings blenders and the settings-kind dictionary.
#include "vxsettingsblender.h"
#include "vxsettingstype.h"
#include "vxsettingswater.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
VXSD reals(std::initializer_list<double> values)
{
    VXSD array = VXSD::emptyArray();
    for (double v : values)
    {
        array.append(VXSD(v));
    }
    return array;
}

class Translator : public VXTranslationBridge
{
public:
    std::string getString(const std::string& key) override { return key == "New Water" ? "Neues Wasser" : ""; }
};
} // namespace

TEST(VXSettingsWaterTest, DefaultsAreFixedByTheFirstCall)
{
    const VXSD first = VXSettingsWater::defaults(0.f);
    const VXSD later = VXSettingsWater::defaults(0.5f);
    EXPECT_EQ(first["normal_scale"][0].asReal(), 1.75);
    EXPECT_EQ(later["normal_scale"][0].asReal(), 1.75);
    EXPECT_EQ(first["blur_multiplier"].asReal(), double(0.04f));
    EXPECT_EQ(first["fresnel_scale"].asReal(), 0.3999);
    EXPECT_EQ(first["type"].asString(), "water");

    // A copy changed by its caller leaves the defaults as they were.
    VXSD changed = VXSettingsWater::defaults();
    changed["normal_scale"][0] = VXSD(9.0);
    EXPECT_EQ(VXSettingsWater::defaults()["normal_scale"][0].asReal(), 1.75);

    auto water = std::make_shared<VXSettingsWater>();
    EXPECT_TRUE(water->isDirty());
    EXPECT_TRUE(water->isReplaced());
    EXPECT_FLOAT_EQ(water->getWaterFogDensity(), 2.f);
    EXPECT_EQ(water->getNormalMapID(), VXSettingsWater::getDefaultWaterNormalAssetId());
}

TEST(VXSettingsWaterTest, ValidationClampsAndStripsTheTransparentTexture)
{
    VXSD map = VXSettingsWater::defaults();
    map["water_fog_density"] = VXSD(500.0);
    map["water_fog_color"] = reals({1.5, -0.2, 0.3, 0.4});
    map["wave1_direction"] = reals({25.0, -30.0});
    auto water = std::make_shared<VXSettingsWater>(map);
    vxtest::LogCapture log;
    EXPECT_TRUE(water->validate());
    EXPECT_FLOAT_EQ(water->getWaterFogDensity(), 100.f);
    EXPECT_EQ(water->getWaterFogColor().mV[0], 1.f);
    EXPECT_EQ(water->getWaterFogColor().mV[1], 0.f);
    EXPECT_FLOAT_EQ(water->getWaterFogColor().mV[2], 0.3f);
    EXPECT_EQ(water->getSettings()["water_fog_color"][3].asReal(), 1.0);
    EXPECT_EQ(water->getWave1Dir().mV[0], 20.f);
    EXPECT_EQ(water->getWave1Dir().mV[1], -20.f);
    // Not in the validation list: stripped, so the renderer falls back to its default texture.
    EXPECT_TRUE(water->getTransparentTextureID().isNull());

    VXSD low = VXSettingsWater::defaults();
    low["water_fog_density"] = VXSD(0.0);
    auto thin = std::make_shared<VXSettingsWater>(low);
    EXPECT_TRUE(thin->validate());
    EXPECT_FLOAT_EQ(thin->getWaterFogDensity(), 0.001f);

    VXSD missing = VXSettingsWater::defaults();
    missing.erase("scale_below");
    auto incomplete = std::make_shared<VXSettingsWater>(missing);
    EXPECT_FALSE(incomplete->validate());
    EXPECT_TRUE(log.contains("Missing required setting 'scale_below' with no default."));
}

TEST(VXSettingsWaterTest, LegacyPresetsTranslate)
{
    VXSD legacy = VXSD::emptyMap();
    legacy["waterFogColor"] = reals({0.1, 0.2, 0.3, 1.0});
    const VXSD translated = VXSettingsWater::translateLegacySettings(legacy);
    ASSERT_EQ(translated["water_fog_color"].size(), 3u);
    EXPECT_EQ(translated["water_fog_color"][0].asReal(), double(0.1f));
    EXPECT_EQ(translated["water_fog_density"].asReal(), 2.0);
    EXPECT_TRUE(translated.has("transparent_texture"));
    EXPECT_EQ(VXSettingsWater::translateLegacySettings(VXSD::emptyMap()).type(), VXSD::TypeUndefined);
}

TEST(VXSettingsWaterTest, ModifiedFogDensity)
{
    struct Case
    {
        float density, modifier;
        bool underwater;
        float expected;
    };
    const Case cases[] = {
        {2.f, 0.25f, true, std::pow(2.f, 0.25f)},
        {-2.f, 0.5f, true, 1.f},
        {-2.f, 3.f, true, -8.f},
        {2.f, 15.f, true, 1024.f},
        {2.f, 0.25f, false, 2.f},
        {2.f, 0.f, true, 2.f},
    };
    for (const Case& c : cases)
    {
        auto water = std::make_shared<VXSettingsWater>();
        water->setWaterFogDensity(c.density);
        water->setFogMod(c.modifier);
        EXPECT_FLOAT_EQ(water->getModifiedWaterFogDensity(c.underwater), c.expected)
            << c.density << " " << c.modifier << " " << c.underwater;
    }
}

TEST(VXSettingsWaterTest, BlendMovesValuesOrsFlagsAndNamesTheNextTextures)
{
    auto start = std::make_shared<VXSettingsWater>();
    start->setBlurMultiplier(0.f);
    start->setFlags(1);
    auto end = std::make_shared<VXSettingsWater>();
    end->setBlurMultiplier(0.2f);
    end->setFlags(2);
    const VXUUID other_map("00000000-0000-0000-0000-00000000000a");
    end->setNormalMapID(other_map);
    start->setAssetId(VXUUID("00000000-0000-0000-0000-00000000000b"));
    start->blend(end, 0.5);
    EXPECT_FLOAT_EQ(start->getBlurMultiplier(), 0.1f);
    EXPECT_EQ(start->getFlags(), 3u);
    EXPECT_TRUE(start->getAssetId().isNull());
    EXPECT_EQ(start->getNextNormalMapID(), other_map);
    EXPECT_EQ(start->getNormalMapID(), VXSettingsWater::getDefaultWaterNormalAssetId());
    EXPECT_EQ(start->getBlendFactor(), 0.5);
    EXPECT_FLOAT_EQ(float(start->getSettings()["blur_multiplier"].asReal()), 0.1f);

    vxtest::LogCapture log;
    start->blend(nullptr, 0.25);
    EXPECT_TRUE(log.contains("Could not cast end settings to water. No blend performed."));
    EXPECT_EQ(start->getBlendFactor(), 0.25);
}

TEST(VXSettingsBlenderTest, FactorsAreClampedAndCompletionFiresOnce)
{
    auto initial = std::make_shared<VXSettingsWater>();
    initial->setBlurMultiplier(0.f);
    auto final_settings = std::make_shared<VXSettingsWater>();
    final_settings->setBlurMultiplier(0.4f);
    auto target = std::make_shared<VXSettingsWater>();
    auto blender = std::make_shared<VXSettingsBlender>(target, initial, final_settings);
    int finished = 0;
    blender->setOnFinished([&](const VXSettingsBlender::ptr_t&) { ++finished; });

    blender->setBlendFactor(-0.2);
    EXPECT_EQ(target->getBlurMultiplier(), 0.f);
    blender->setBlendFactor(0.5);
    EXPECT_FLOAT_EQ(target->getBlurMultiplier(), 0.2f);
    blender->setBlendFactor(1.5);
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(target->getBlurMultiplier(), 0.4f);
    blender->update(0.25);
    EXPECT_FALSE(target->isDirty());
    EXPECT_FALSE(target->isReplaced());

    // A factor of nothing blends nothing in.
    blender->setBlendFactor(std::nan(""));
    EXPECT_EQ(target->getBlurMultiplier(), 0.f);
}

TEST(VXSettingsBlenderTest, TimeDeltaBlendsOverTheSpan)
{
    auto initial = std::make_shared<VXSettingsWater>();
    initial->setBlurMultiplier(0.f);
    auto final_settings = std::make_shared<VXSettingsWater>();
    final_settings->setBlurMultiplier(0.1f);
    auto target = std::make_shared<VXSettingsWater>();
    auto blender = std::make_shared<VXSettingsBlenderTimeDelta>(target, initial, final_settings, 10.0);
    int finished = 0;
    blender->setOnFinished([&](const VXSettingsBlender::ptr_t&) { ++finished; });

    EXPECT_TRUE(blender->applyTimeDelta(4.0));
    EXPECT_FLOAT_EQ(target->getBlurMultiplier(), 0.04f);
    EXPECT_FALSE(blender->applyTimeDelta(1e-9)); // too small a change to apply
    EXPECT_TRUE(blender->applyTimeDelta(4.0));
    EXPECT_FLOAT_EQ(target->getBlurMultiplier(), 0.08f);
    EXPECT_FALSE(blender->applyTimeDelta(4.0));
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(target->getBlurMultiplier(), 0.1f);

    // Exactly the span wraps the factor to 0; the next positive step completes.
    blender->reset(initial, final_settings, 2.f);
    EXPECT_TRUE(blender->applyTimeDelta(2.0));
    EXPECT_EQ(target->getBlurMultiplier(), 0.f);
    EXPECT_FALSE(blender->applyTimeDelta(0.5));
    EXPECT_EQ(finished, 2);

    // A blend of no length completes at once instead of dividing by zero.
    blender->reset(initial, final_settings, 0.f);
    EXPECT_FALSE(blender->applyTimeDelta(0.0));
    EXPECT_EQ(finished, 3);
}

TEST(VXSettingsBlenderTest, WithoutFinalSettingsBlendsTowardTheInitialOnes)
{
    auto initial = std::make_shared<VXSettingsWater>();
    initial->setBlurMultiplier(0.3f);
    auto target = std::make_shared<VXSettingsWater>();
    auto blender = std::make_shared<VXSettingsBlender>(target, initial, nullptr);
    bool finished = false;
    blender->setOnFinished([&](const VXSettingsBlender::ptr_t&) { finished = true; });
    blender->setBlendFactor(0.5);
    EXPECT_FLOAT_EQ(target->getBlurMultiplier(), 0.3f);
    blender->setBlendFactor(1.0);
    EXPECT_TRUE(finished);

    vxtest::LogCapture log;
    auto untargeted = std::make_shared<VXSettingsBlender>(nullptr, initial, initial);
    untargeted->setBlendFactor(0.5);
    EXPECT_TRUE(log.contains("No target for settings blender."));
    untargeted->reset(nullptr, nullptr);
    EXPECT_TRUE(log.contains("Reseting blender with empty initial setting. Expect badness in the future."));
}

TEST(VXSettingsTypeTest, KindsHaveNamesAndIcons)
{
    VXSettingsType::initParamSingleton(std::make_shared<Translator>());
    EXPECT_EQ(VXSettingsType::getDefaultName(VXSettingsType::TYPE_WATER), "Neues Wasser");
    EXPECT_EQ(VXSettingsType::getDefaultName(VXSettingsType::TYPE_SKY), "New Sky");
    EXPECT_EQ(VXSettingsType::getDefaultIcon(VXSettingsType::type_e(7)), 35);
    EXPECT_EQ(VXSettingsType::getDefaultIcon(VXSettingsType::TYPE_NONE), 35);
    EXPECT_EQ(VXSettingsType::getDefaultIcon(VXSettingsType::TYPE_DAY), 38);
    EXPECT_EQ(VXSettingsType::fromInventoryFlags(0x0102), VXSettingsType::TYPE_DAY);
    EXPECT_EQ(VXSettingsDictionary::getInstance()->lookup(std::string("water")), VXSettingsType::TYPE_WATER);
    EXPECT_EQ(VXSettingsDictionary::getInstance()->lookup(VXSettingsType::TYPE_INVALID)->mLabel, "invalid");
}
