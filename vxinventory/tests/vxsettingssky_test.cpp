// Sky settings: defaults, loading and saving with the older haze model, validation, blending, derived light
// values and legacy presets.
#include "vxsettingssky.h"

#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
// Skies are cloned only by the environment manager's class; tests use a plain one.
class TestSky : public VXSettingsSky
{
public:
    TestSky() = default;
    explicit TestSky(const VXSD& settings) : VXSettingsSky(settings) {}
    ptr_t buildClone() const override { return nullptr; }
};

std::shared_ptr<TestSky> skyFrom(const VXSD& map)
{
    return std::make_shared<TestSky>(map);
}

VXSD reals(std::initializer_list<double> values)
{
    VXSD array = VXSD::emptyArray();
    for (double v : values)
    {
        array.append(VXSD(v));
    }
    return array;
}

VXSD withoutLegacyAndAmbiance()
{
    VXSD map = VXSettingsSky::defaults();
    map.erase("reflection_probe_ambiance");
    return map;
}
} // namespace

TEST(VXSettingsSkyTest, DefaultsAreBuiltOnceAndValidateWithClamping)
{
    const VXSD first = VXSettingsSky::defaults(0.f);
    const VXSD later = VXSettingsSky::defaults(0.5f);
    EXPECT_EQ(first["sun_rotation"][0].asReal(), later["sun_rotation"][0].asReal());
    EXPECT_EQ(first["sun_rotation"][3].asReal(), later["sun_rotation"][3].asReal());
    EXPECT_EQ(first["type"].asString(), "sky");
    EXPECT_FALSE(first.has("sun_scale"));
    EXPECT_TRUE(first["sun_id"].asUUID().isNull());

    auto sky = std::make_shared<TestSky>();
    EXPECT_TRUE(sky->isDirty());
    EXPECT_TRUE(sky->isReplaced());
    EXPECT_TRUE(sky->validate());
    const VXSD validated = sky->getSettings();
    EXPECT_EQ(validated["dome_radius"].asReal(), 2000.0);
    EXPECT_EQ(sky->getDomeRadius(), 15000.f);
    EXPECT_EQ(validated["sun_scale"].asReal(), 1.0);
    EXPECT_EQ(sky->getSunScale(), 1.f);
}

TEST(VXSettingsSkyTest, MissingHazeValuesTakeLoadDefaultsUnderLegacyHaze)
{
    auto sky = skyFrom(withoutLegacyAndAmbiance());
    EXPECT_TRUE(sky->hasLegacyHaze());
    EXPECT_FLOAT_EQ(sky->getHazeDensity(), 0.7f);
    EXPECT_FLOAT_EQ(sky->getDensityMultiplier(), 0.0001f);
    EXPECT_FLOAT_EQ(sky->getBlueDensity().g, 0.4487f);
    sky->setSDDirty();
    const VXSD saved = sky->getSettings();
    ASSERT_TRUE(saved.has("legacy_haze"));
    EXPECT_EQ(saved["legacy_haze"].size(), 7u);
    EXPECT_FALSE(saved.has("haze_density"));
    // Without an ambiance of its own the sky adjusts itself, and the key stays absent.
    EXPECT_TRUE(sky->canAutoAdjust());
    EXPECT_FALSE(saved.has("reflection_probe_ambiance"));
    sky->setReflectionProbeAmbiance(0.5f);
    EXPECT_EQ(sky->getSettings()["reflection_probe_ambiance"].asReal(), 0.5);
}

TEST(VXSettingsSkyTest, TopLevelHazeStaysThereAndLegacyHazeWins)
{
    VXSD map = withoutLegacyAndAmbiance();
    map["haze_density"] = VXSD(1.5);
    map["haze_horizon"] = VXSD(0.5);
    map["legacy_haze"]["haze_horizon"] = VXSD(0.25);
    auto sky = skyFrom(map);
    EXPECT_FLOAT_EQ(sky->getHazeDensity(), 1.5f);
    EXPECT_FLOAT_EQ(sky->getHazeHorizon(), 0.25f);
    sky->setSDDirty();
    const VXSD saved = sky->getSettings();
    EXPECT_EQ(saved["haze_density"].asReal(), 1.5);
    EXPECT_FALSE(saved["legacy_haze"].has("haze_density"));
    EXPECT_EQ(saved["legacy_haze"]["haze_horizon"].asReal(), 0.25);

    // Validation strips the top-level copy.
    vxtest::LogCapture log;
    EXPECT_TRUE(sky->validate());
    EXPECT_FALSE(sky->getSettings().has("haze_density"));
}

TEST(VXSettingsSkyTest, ValidationOfRotationsAndProfiles)
{
    VXSD bad_rotation = VXSettingsSky::defaults();
    bad_rotation["sun_rotation"] = reals({0.0, 0.0, 1.0});
    vxtest::LogCapture log;
    EXPECT_FALSE(skyFrom(bad_rotation)->validate());
    EXPECT_TRUE(log.contains("Setting 'sun_rotation' fails validation."));

    VXSD single = VXSettingsSky::createDensityLayer(100.f, 1.f, -0.001f, 0.f, 0.f);
    EXPECT_TRUE(VXSettingsSky::validateRayleighLayers(single, 0));
    VXSD empty = VXSD::emptyArray();
    EXPECT_TRUE(VXSettingsSky::validateRayleighLayers(empty, 0));

    VXSD unknown = VXSettingsSky::createSingleLayerProfile(0.f, 1.f, -0.001f, 0.f, 0.f);
    unknown[0]["colour"] = VXSD(1.0);
    EXPECT_FALSE(VXSettingsSky::validateRayleighLayers(unknown, 0));
    EXPECT_TRUE(log.contains("Rayleigh Config Validation warnings: "));
    // Anisotropy belongs to Mie layers only.
    VXSD mie = VXSettingsSky::createSingleLayerProfile(0.f, 1.f, -0.001f, 0.f, 0.f, 0.8f);
    EXPECT_TRUE(VXSettingsSky::validateMieLayers(mie, 0));
    EXPECT_FALSE(VXSettingsSky::validateAbsorptionLayers(mie, 0));

    VXSD wide = VXSettingsSky::createSingleLayerProfile(0.f, 5.f, -0.001f, 0.f, 0.f);
    EXPECT_TRUE(VXSettingsSky::validateMieLayers(wide, 0));
    EXPECT_EQ(wide[0]["exp_term"].asReal(), 2.0);
}

TEST(VXSettingsSkyTest, RotationsFromAnglesAndDirections)
{
    const VXQuaternion flat = VXSettingsSky::rotationFromAzimuthAltitude(0.f, 0.f);
    EXPECT_EQ(flat, VXQuaternion());
    auto sky = std::make_shared<TestSky>();
    sky->setSunRotation(flat);
    const VXVector3 sun = sky->getSunDirection();
    EXPECT_FLOAT_EQ(sun.x, 1.f);
    EXPECT_TRUE(sky->getIsSunUp()); // on the horizon counts as up

    const float pi = 3.14159265f;
    struct Case
    {
        float sun_altitude, moon_altitude;
        bool light_is_moon, light_is_fallback;
        float glow;
    };
    const Case cases[] = {
        {0.5f, -0.5f, false, false, 1.f},
        {-0.5f, 0.5f, true, false, 0.125f},
        {-0.5f, -0.3f, false, true, 0.f},
    };
    for (const Case& c : cases)
    {
        sky->setSunRotation(VXSettingsSky::rotationFromAzimuthAltitude(0.3f, c.sun_altitude));
        sky->setMoonRotation(VXSettingsSky::rotationFromAzimuthAltitude(0.3f + pi / 8.f, c.moon_altitude));
        sky->setMoonBrightness(0.5f);
        const VXVector3 light = sky->getLightDirection();
        const VXVector3 expected = c.light_is_fallback ? VXVector3(0.f, 0.f, -1.f)
                                   : c.light_is_moon   ? sky->getMoonDirection()
                                                       : sky->getSunDirection();
        EXPECT_EQ(light, expected) << c.sun_altitude;
        EXPECT_FLOAT_EQ(sky->getSunMoonGlowFactor(), c.glow) << c.sun_altitude;
        EXPECT_NEAR(sky->getSunDirection().z, std::sin(c.sun_altitude), 1e-5f);
    }
}

TEST(VXSettingsSkyTest, LightOfAFlatSunIsBarelyAttenuated)
{
    auto sky = std::make_shared<TestSky>();
    sky->setSunRotation(VXQuaternion());
    const VXColor3 diffuse = sky->getSunDiffuse();
    const float k = sky->getDensityMultiplier() * sky->getMaxY();
    const float extinction = std::exp(-(sky->getHazeDensity() + sky->getBlueDensity().r) * k);
    EXPECT_NEAR(diffuse.r, sky->getSunlightColor().r * extinction, 1e-6f);
    EXPECT_EQ(sky->getTotalAmbient().a, 1.f);
    EXPECT_FLOAT_EQ(sky->getTotalAmbient().r, sky->getAmbientColor().r);
}

TEST(VXSettingsSkyTest, AutoAdjustGetters)
{
    auto adjusting = skyFrom(withoutLegacyAndAmbiance());
    VXSettingsSky::sAutoAdjustProbeAmbiance = 2.f;
    EXPECT_EQ(adjusting->getReflectionProbeAmbiance(false), 0.f);
    EXPECT_EQ(adjusting->getReflectionProbeAmbiance(true), 2.f);
    EXPECT_EQ(adjusting->getTonemapMix(false), 0.f);
    EXPECT_EQ(adjusting->getExposure(false), 1.f);
    EXPECT_EQ(adjusting->getExposureRangeUp(false), 0.f);
    EXPECT_EQ(adjusting->getExposureRangeDown(false), 0.f);
    EXPECT_EQ(adjusting->getExposureRangeUp(true), 2.f);

    auto fixed = std::make_shared<TestSky>(); // the default map holds an ambiance of 0
    EXPECT_FALSE(fixed->canAutoAdjust());
    EXPECT_EQ(fixed->getReflectionProbeAmbiance(true), 0.f);
    EXPECT_EQ(fixed->getTonemapMix(false), 1.f);
    EXPECT_EQ(fixed->getExposureRangeDown(false), 0.5f);
}

TEST(VXSettingsSkyTest, BlendAtTheEnds)
{
    VXSD start_map = withoutLegacyAndAmbiance();
    start_map["cloud_id"] = VXSD(VXUUID());
    start_map["legacy_haze"] = VXSD::emptyMap();
    start_map["haze_density"] = VXSD(1.0); // top level: not a legacy value of this sky
    auto start = skyFrom(start_map);
    VXSD end_map = VXSettingsSky::defaults();
    end_map["gamma"] = VXSD(2.0);
    end_map["legacy_haze"]["haze_density"] = VXSD(3.0);
    auto end = skyFrom(end_map);
    end->setSunRotation(VXSettingsSky::rotationFromAzimuthAltitude(1.f, 0.5f));

    auto at_zero = skyFrom(start_map);
    at_zero->blend(end, 0.0);
    EXPECT_EQ(at_zero->getGamma(), 1.f);
    EXPECT_EQ(at_zero->getSunRotation(), start->getSunRotation());
    // The clouds of the other sky are taken at once; the haze value only the other has starts at its default.
    EXPECT_EQ(at_zero->getCloudNoiseTextureId(), VXSettingsSky::getDefaultCloudNoiseTextureId());
    EXPECT_FLOAT_EQ(at_zero->getHazeDensity(), 0.7f);
    EXPECT_EQ(at_zero->getBlendFactor(), 0.0);

    auto at_one = skyFrom(start_map);
    at_one->blend(end, 1.0);
    EXPECT_EQ(at_one->getGamma(), 2.f);
    EXPECT_EQ(at_one->getSunRotation(), end->getSunRotation());
    EXPECT_FLOAT_EQ(at_one->getHazeDensity(), 3.f);
    EXPECT_EQ(at_one->getNextMoonTextureId(), end->getMoonTextureId());
    EXPECT_TRUE(at_one->isReplaced());

    vxtest::LogCapture log;
    at_one->blend(nullptr, 0.5);
    EXPECT_TRUE(log.contains("Could not cast end settings to sky. No blend performed."));
}

TEST(VXSettingsSkyTest, LegacyPresetsTranslate)
{
    EXPECT_EQ(VXSettingsSky::translateLegacySettings(VXSD::emptyMap()).type(), VXSD::TypeUndefined);

    VXSD haze_only = VXSD::emptyMap();
    haze_only["haze_density"] = reals({2.0, 0.0, 0.0, 1.0});
    const VXSD translated_haze = VXSettingsSky::translateLegacySettings(haze_only);
    EXPECT_EQ(translated_haze["legacy_haze"]["haze_density"].asReal(), 2.0);
    EXPECT_EQ(translated_haze["gamma"].asReal(), 1.0);

    struct ScrollCase
    {
        std::initializer_list<double> rate;
        bool enable_x, enable_y;
        double x, y;
    };
    const ScrollCase scrolls[] = {{{10.0, 10.0, 0.0, 1.0}, true, false, 0.0, 0.0},
                                  {{10.5, 9.5, 0.0, 1.0}, true, true, 0.5, -0.5}};
    for (const ScrollCase& c : scrolls)
    {
        VXSD preset = VXSD::emptyMap();
        preset["cloud_scroll_rate"] = reals(c.rate);
        preset["enable_cloud_scroll"].append(VXSD(c.enable_x));
        preset["enable_cloud_scroll"].append(VXSD(c.enable_y));
        const VXSD translated = VXSettingsSky::translateLegacySettings(preset);
        EXPECT_EQ(translated["cloud_scroll_rate"][0].asReal(), c.x);
        EXPECT_EQ(translated["cloud_scroll_rate"][1].asReal(), c.y);
    }

    VXSD preset = VXSD::emptyMap();
    preset["star_brightness"] = VXSD(1.0);
    preset["east_angle"] = VXSD(0.0);
    preset["sun_angle"] = VXSD(0.0);
    const VXSD translated = VXSettingsSky::translateLegacySettings(preset);
    EXPECT_EQ(translated["star_brightness"].asReal(), 250.0);
    auto sky = skyFrom(translated);
    EXPECT_FLOAT_EQ(sky->getSunDirection().x, 1.f);
}

// Sun and moon directions and blended rotations against an independent numpy reference.
TEST(VXSettingsSkyTest, DirectionsAndSlerpMatchAnIndependentReference)
{
    if (!vxtest::haveProgram("/usr/bin/python3"))
    {
        GTEST_SKIP() << "no /usr/bin/python3";
    }
    const std::pair<float, float> angles[] = {{0.f, 0.f}, {0.3f, 1.2f}, {2.5f, -0.4f}, {-1.f, 0.05f}, {3.f, 1.5f}};
    std::ostringstream input;
    input.precision(9);
    std::vector<VXVector3> ours;
    for (const auto& [azimuth, altitude] : angles)
    {
        auto sky = std::make_shared<TestSky>();
        sky->setSunRotation(VXSettingsSky::rotationFromAzimuthAltitude(azimuth, altitude));
        ours.push_back(sky->getSunDirection());
        input << "dir " << azimuth << " " << altitude << "\n";
    }
    const VXQuaternion a = VXSettingsSky::rotationFromAzimuthAltitude(0.2f, 0.4f);
    const VXQuaternion b = VXSettingsSky::rotationFromAzimuthAltitude(2.1f, -0.3f);
    const VXQuaternion blended = VXQuaternion::slerp(0.3f, a, b);
    input << "slerp 0.3 " << a.x << " " << a.y << " " << a.z << " " << a.w << " " << b.x << " " << b.y << " " << b.z
          << " " << b.w << "\n";

    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.file("in.txt"), input.str()));
    int status = -1;
    const std::string output = vxtest::runCommand(
        "/usr/bin/python3 '" + vx_test_data("sky_oracle.py").string() + "' < '" + dir.file("in.txt") + "'", &status);
    ASSERT_EQ(status, 0) << output;
    std::istringstream lines(output);
    for (const VXVector3& direction : ours)
    {
        float x, y, z;
        ASSERT_TRUE(lines >> x >> y >> z);
        EXPECT_NEAR(direction.x, x, 1e-5f);
        EXPECT_NEAR(direction.y, y, 1e-5f);
        EXPECT_NEAR(direction.z, z, 1e-5f);
    }
    float q[4];
    ASSERT_TRUE(lines >> q[0] >> q[1] >> q[2] >> q[3]);
    // q and -q are the same rotation.
    const float sign = (blended.x * q[0] + blended.y * q[1] + blended.z * q[2] + blended.w * q[3]) < 0.f ? -1.f : 1.f;
    EXPECT_NEAR(blended.x, sign * q[0], 1e-5f);
    EXPECT_NEAR(blended.y, sign * q[1], 1e-5f);
    EXPECT_NEAR(blended.z, sign * q[2], 1e-5f);
    EXPECT_NEAR(blended.w, sign * q[3], 1e-5f);
}
