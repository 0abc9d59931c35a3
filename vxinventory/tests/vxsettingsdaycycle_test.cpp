// Day cycles: tracks and keyframes, lookups near a position, the map form with its validation, keyframe
// spacing, the default day; and the money transfer flags.
#include "vxmoneytransferflags.h"
#include "vxsettingsdaycycle.h"

#include "vxlogcapture.h"
#include "vxsdserialize.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace
{
class TestSky : public VXSettingsSky
{
public:
    explicit TestSky(const VXSD& settings) : VXSettingsSky(settings) {}
    TestSky() = default;
    ptr_t buildClone() const override { return std::make_shared<TestSky>(mSettings); }
};

class TestWater : public VXSettingsWater
{
public:
    explicit TestWater(const VXSD& settings) : VXSettingsWater(settings) {}
    TestWater() = default;
};

// The least concrete day: frames become plain skies and waters when they validate.
class TestDay : public VXSettingsDay
{
public:
    explicit TestDay(const VXSD& settings) : VXSettingsDay(settings) {}

    ptr_t buildClone() const override
    {
        auto day = std::make_shared<TestDay>(const_cast<TestDay*>(this)->getSettings());
        return day->initialize() ? day : nullptr;
    }
    ptr_t buildDeepClone() const override { return nullptr; }
    VXSettingsSky::ptr_t getDefaultSky() const override { return std::make_shared<TestSky>(); }
    VXSettingsWater::ptr_t getDefaultWater() const override { return std::make_shared<TestWater>(); }
    VXSettingsSky::ptr_t buildSky(const VXSD& settings) const override
    {
        auto sky = std::make_shared<TestSky>(settings);
        return sky->validate() ? sky : nullptr;
    }
    VXSettingsWater::ptr_t buildWater(const VXSD& settings) const override
    {
        auto water = std::make_shared<TestWater>(settings);
        return water->validate() ? water : nullptr;
    }

    void clearFlagsForTest()
    {
        mDirty = false;
        mSDDirty = false;
        mAssetId = VXUUID("00000000-0000-0000-0000-0000000000aa");
    }
    bool dirtyForTest() const { return mDirty; }
};

std::shared_ptr<TestDay> emptyDay()
{
    return std::make_shared<TestDay>(VXSD::emptyMap());
}

VXSettingsSky::ptr_t sky()
{
    return std::make_shared<TestSky>();
}

VXSD entry(double keyframe, const std::string& name)
{
    VXSD e = VXSD::emptyMap();
    e["key_keyframe"] = VXSD(keyframe);
    e["key_name"] = name;
    return e;
}

// A day map with one water frame "w" and one sky frame "s", and the given tracks.
VXSD dayMap(const VXSD& tracks)
{
    VXSD map = VXSD::emptyMap();
    map["type"] = "daycycle";
    map["frames"]["w"] = VXSettingsWater::defaults();
    map["frames"]["s"] = VXSettingsSky::defaults();
    map["tracks"] = tracks;
    return map;
}

std::vector<float> positions(const VXSettingsDay::CycleTrack& track)
{
    std::vector<float> out;
    for (const auto& [position, settings] : track)
    {
        out.push_back(position);
    }
    return out;
}
} // namespace

TEST(VXSettingsDayTest, OutOfRangeTracksAreRefused)
{
    auto day = emptyDay();
    for (int32_t track : {-1, 5})
    {
        vxtest::LogCapture log;
        const std::string index = std::to_string(track);
        EXPECT_TRUE(day->isTrackEmpty(track));
        EXPECT_TRUE(log.contains("Attempt to test track (#" + index + ") out of range!"));
        EXPECT_FALSE(day->clearCycleTrack(track));
        EXPECT_TRUE(log.contains("Attempt to clear track (#" + index + ") out of range!"));
        day->setSettingsAtKeyframe(sky(), 0.5f, track);
        EXPECT_TRUE(log.contains("Attempt to set track (#" + index + ") out of range!"));
        EXPECT_FALSE(day->moveTrackKeyframe(track, 0.1f, 0.2f));
        EXPECT_FALSE(day->removeTrackKeyframe(track, 0.1f));
        EXPECT_TRUE(log.contains("Attempt get track (#" + index + ") out of range!"));
        EXPECT_EQ(day->getSettingsNearKeyframe(0.5f, track, 0.1f).first, VXSettingsDay::INVALID_POSITION);
        EXPECT_TRUE(log.contains("Attempt to get track (#" + index + ") out of range!"));
    }
    vxtest::LogCapture quiet;
    EXPECT_TRUE(day->getCycleTrack(7).empty());
    EXPECT_TRUE(quiet.text().empty());
}

TEST(VXSettingsDayTest, KeyframesAreCheckedClampedAndReplaced)
{
    auto day = emptyDay();
    vxtest::LogCapture log;
    day->setSkyAtKeyframe(std::dynamic_pointer_cast<VXSettingsSky>(sky()), 0.5f, 0);
    EXPECT_TRUE(log.contains("Attempt to set sky track (#0) out of range!"));
    day->setSettingsAtKeyframe(std::make_shared<TestWater>(), 0.5f, 3);
    EXPECT_TRUE(log.contains("Attempt to add frame of type 'water' to sky track!"));
    day->setSettingsAtKeyframe(sky(), 0.5f, 0);
    EXPECT_TRUE(log.contains("Attempt to add frame of type 'sky' to water track!"));
    EXPECT_TRUE(day->isTrackEmpty(0));
    EXPECT_TRUE(day->isTrackEmpty(3));

    auto first = sky();
    auto second = sky();
    day->setSettingsAtKeyframe(first, -0.2f, 1);
    day->setSettingsAtKeyframe(first, 1.7f, 1);
    day->setSettingsAtKeyframe(second, 0.f, 1);
    EXPECT_EQ(positions(day->getCycleTrack(1)), (std::vector<float>{0.f, 1.f}));
    EXPECT_EQ(day->getCycleTrack(1).at(0.f), second);

    // Storing and clearing change the day; moving and removing do not.
    day->clearFlagsForTest();
    day->setSettingsAtKeyframe(first, 0.5f, 1);
    EXPECT_TRUE(day->dirtyForTest());
    EXPECT_TRUE(day->getAssetId().isNull());
    day->clearFlagsForTest();
    EXPECT_TRUE(day->moveTrackKeyframe(1, 0.5f, 1.5f));
    EXPECT_TRUE(day->removeTrackKeyframe(1, 0.f));
    EXPECT_FALSE(day->dirtyForTest());
    EXPECT_FALSE(day->getAssetId().isNull());
    EXPECT_EQ(positions(day->getCycleTrack(1)), (std::vector<float>{1.f}));

    day->setSettingsAtKeyframe(first, 0.5f, 2);
    EXPECT_FALSE(day->moveTrackKeyframe(2, 0.5f, 0.500005f));
    EXPECT_FALSE(day->moveTrackKeyframe(2, 0.25f, 0.75f));
    EXPECT_EQ(positions(day->getCycleTrack(2)), (std::vector<float>{0.5f}));
}

TEST(VXSettingsDayTest, TracksAreReplacedOnlyByTracksOfTheirKind)
{
    auto day = emptyDay();
    auto shared_sky = sky();
    day->setSettingsAtKeyframe(shared_sky, 0.5f, 1);
    day->setWaterAtKeyframe(std::make_shared<TestWater>(), 0.5f);
    vxtest::LogCapture log;
    EXPECT_FALSE(day->replaceCycleTrack(0, day->getCycleTrack(1)));
    EXPECT_FALSE(day->replaceCycleTrack(2, day->getCycleTrack(0)));
    EXPECT_TRUE(log.contains("Attempt to copy track missmatch"));
    EXPECT_FALSE(day->replaceCycleTrack(2, VXSettingsDay::CycleTrack()));
    EXPECT_TRUE(log.contains("Attempt to copy an empty track."));
    EXPECT_TRUE(day->replaceCycleTrack(2, day->getCycleTrack(1)));
    EXPECT_EQ(day->getCycleTrack(2).at(0.5f), shared_sky);
}

TEST(VXSettingsDayTest, LookupsNearAPositionWrapAroundTheDay)
{
    auto day = emptyDay();
    day->setSettingsAtKeyframe(sky(), 0.2f, 1);
    day->setSettingsAtKeyframe(sky(), 0.5f, 1);
    struct Case
    {
        float position;
        float expected;
    };
    const Case cases[] = {{0.21f, 0.2f}, {0.225f, 0.5f}, {0.3f, VXSettingsDay::INVALID_POSITION}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(day->getSettingsNearKeyframe(c.position, 1, 0.02501f).first, c.expected) << c.position;
    }
    day->setSettingsAtKeyframe(sky(), 0.01f, 3);
    EXPECT_EQ(day->getSettingsNearKeyframe(0.99f, 3, 0.02501f).first, 0.01f);
    vxtest::LogCapture log;
    EXPECT_FALSE(day->getSettingsNearKeyframe(0.5f, 4, 0.02501f).second);
    EXPECT_TRUE(log.contains("Empty track"));

    day->clearCycleTrack(2);
    day->setSettingsAtKeyframe(sky(), 0.25f, 2);
    day->setSettingsAtKeyframe(sky(), 0.75f, 2);
    EXPECT_EQ(day->getKeyframeAtOrBefore(2, 0.5f), 0.25f);
    EXPECT_EQ(day->getKeyframeAtOrBefore(2, 0.1f), 0.75f);
    EXPECT_EQ(day->getKeyframeAtOrBefore(2, 0.75f), 0.75f);
    EXPECT_EQ(day->getKeyframeAfter(2, 0.5f), 0.75f);
    EXPECT_EQ(day->getKeyframeAfter(2, 0.75f), 0.25f);
    EXPECT_EQ(day->getKeyframeAfter(2, 0.8f), 0.25f);
}

TEST(VXSettingsDayTest, TrackValidationCorrectsAndReports)
{
    VXSD tracks = VXSD::emptyArray();
    for (int t = 0; t < 7; ++t)
    {
        VXSD track = VXSD::emptyArray();
        for (int k = 0; k < (t == 1 ? 60 : 1); ++k)
        {
            track.append(entry(0.01 * k, "s"));
        }
        tracks.append(track);
    }
    VXSD integer = VXSD::emptyMap();
    integer["key_keyframe"] = VXSD(int32_t(1));
    integer["key_name"] = "s";
    tracks[2].append(integer);
    VXSD by_id = VXSD::emptyMap();
    by_id["key_keyframe"] = VXSD(1.4);
    by_id["key_id"] = VXSD(VXUUID());
    tracks[3].append(by_id);
    EXPECT_TRUE(VXSettingsDay::validateDayCycleTrack(tracks, 0));
    EXPECT_EQ(tracks.size(), 5u);
    EXPECT_EQ(tracks[1].size(), 56u);
    EXPECT_EQ(tracks[2].size(), 1u);
    EXPECT_EQ(tracks[3][1]["key_keyframe"].asReal(), 1.0);

    struct Case
    {
        std::vector<int> entries; // entries per track; -1 is a track of invalid entries
        const char* message;
    };
    const Case cases[] = {{{0, 1}, "Missing water track"}, {{1, 0, 0}, "Missing sky tracks"},
                          {{1, -1}, "Missing sky tracks"}};
    for (const Case& c : cases)
    {
        VXSD value = VXSD::emptyArray();
        for (int n : c.entries)
        {
            VXSD track = VXSD::emptyArray();
            if (n < 0)
            {
                track.append(VXSD::emptyMap());
            }
            for (int k = 0; k < n; ++k)
            {
                track.append(entry(0.5, "x"));
            }
            value.append(track);
        }
        vxtest::LogCapture log;
        EXPECT_FALSE(VXSettingsDay::validateDayCycleTrack(value, 0)) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
}

TEST(VXSettingsDayTest, FrameValidationNeedsSkiesAndWaters)
{
    VXSD frames = VXSD::emptyMap();
    frames["a"] = VXSettingsSky::defaults();
    EXPECT_TRUE(VXSettingsDay::validateDayCycleFrames(frames, VXSettingsBase::VALIDATION_PARTIAL));
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(VXSettingsDay::validateDayCycleFrames(frames, 0));
        EXPECT_TRUE(log.contains("No waters defined."));
    }
    frames["b"]["type"] = "daycycle";
    vxtest::LogCapture log;
    EXPECT_FALSE(VXSettingsDay::validateDayCycleFrames(frames, VXSettingsBase::VALIDATION_PARTIAL));
    EXPECT_TRUE(log.contains("Unknown settings block of type 'daycycle' named 'b'"));
    // Frames are checked on copies.
    EXPECT_FALSE(frames["a"].has("sun_scale"));
}

TEST(VXSettingsDayTest, InitializeBuildsTracksAndSkipsWhatItCannotUse)
{
    VXSD tracks = VXSD::emptyArray();
    tracks[0].append(entry(0.5, "w"));
    tracks[1].append(entry(0.25, "s"));
    tracks[1].append(entry(0.5, "missing"));
    VXSD map = dayMap(tracks);
    map["asset_id"] = VXSD(VXUUID("00000000-0000-0000-0000-000000000042"));
    ASSERT_TRUE(VXSettingsBase::settingValidation(map, VXSettingsDay::validationList())["success"].asBoolean());
    auto day = std::make_shared<TestDay>(map);
    ASSERT_TRUE(day->initialize());
    EXPECT_EQ(positions(day->getCycleTrack(1)), (std::vector<float>{0.25f}));
    EXPECT_EQ(day->getAssetId(), VXUUID("00000000-0000-0000-0000-000000000042"));

    VXSD wrong = VXSD::emptyArray();
    wrong[0].append(entry(0.5, "s"));
    wrong[1].append(entry(0.25, "s"));
    auto bad = std::make_shared<TestDay>(dayMap(wrong));
    vxtest::LogCapture log;
    EXPECT_FALSE(bad->initialize());
    EXPECT_TRUE(log.contains("Water track referencing sky frame at 0.5."));
    EXPECT_TRUE(log.contains("Must have at least one water and one sky frame!"));
}

TEST(VXSettingsDayTest, SpacingMovesNewKeyframesAwayFromTheirNeighbours)
{
    struct Case
    {
        std::vector<double> existing;
        double added;
        float expected;
        bool gives_up;
    };
    const Case cases[] = {
        {{0.25, 0.5}, 0.24, 0.21999f, false},
        {{0.25, 0.5}, 0.26, 0.28001f, false},
        {{0.25, 0.5, 0.28}, 0.26, 0.26f, true},
    };
    for (const Case& c : cases)
    {
        VXSD tracks = VXSD::emptyArray();
        tracks[0].append(entry(0.0, "w"));
        for (double k : c.existing)
        {
            tracks[1].append(entry(k, "s"));
        }
        tracks[1].append(entry(c.added, "s"));
        auto day = std::make_shared<TestDay>(dayMap(tracks));
        vxtest::LogCapture log;
        ASSERT_TRUE(day->initialize(true));
        const auto& track = day->getCycleTrack(1);
        EXPECT_EQ(track.size(), c.existing.size() + 1) << c.added;
        const auto near = track.lower_bound(c.expected - 1e-6f);
        ASSERT_NE(near, track.end()) << c.added;
        EXPECT_NEAR(near->first, c.expected, 1e-6f) << c.added;
        EXPECT_EQ(log.contains("Could not fix frame position, adding as is to position: "), c.gives_up) << c.added;
    }
}

TEST(VXSettingsDayTest, MapFormNamesFramesByHashAndReadsBack)
{
    auto day = emptyDay();
    auto shared_sky = sky();
    day->setSettingsAtKeyframe(shared_sky, 0.5f, 1);
    day->setSettingsAtKeyframe(shared_sky, 0.5f, 2);
    auto water = std::make_shared<TestWater>();
    day->setWaterAtKeyframe(water, 0.25f);
    const VXSD form = day->getSettings();
    EXPECT_EQ(form["type"].asString(), "daycycle");
    EXPECT_FALSE(form.has("flags"));
    ASSERT_EQ(form["tracks"].size(), 5u);
    EXPECT_EQ(form["tracks"][3].size(), 0u);
    EXPECT_EQ(form["frames"].size(), 2u);
    const std::string sky_name = std::to_string(shared_sky->getHash());
    EXPECT_EQ(form["tracks"][1][0]["key_name"].asString(), sky_name);
    EXPECT_EQ(form["tracks"][2][0]["key_name"].asString(), sky_name);
    EXPECT_FALSE(form["frames"][sky_name].has("name"));

    VXSD copy = form;
    ASSERT_TRUE(VXSettingsBase::settingValidation(copy, VXSettingsDay::validationList())["success"].asBoolean());
    auto again = std::make_shared<TestDay>(copy);
    ASSERT_TRUE(again->initialize());
    EXPECT_EQ(positions(again->getCycleTrack(2)), (std::vector<float>{0.5f}));
    const auto reloaded = std::dynamic_pointer_cast<VXSettingsWater>(again->getCycleTrack(0).at(0.25f));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->getWaterFogDensity(), water->getWaterFogDensity());
    EXPECT_EQ(reloaded->getNormalMapID(), water->getNormalMapID());
}

TEST(VXSettingsDayTest, DefaultDayHasEightWaterAndSkyKeyframes)
{
    const VXSD dflt = VXSettingsDay::defaults();
    EXPECT_EQ(dflt["name"].asString(), "_default_");
    ASSERT_EQ(dflt["tracks"].size(), 2u);
    EXPECT_EQ(dflt["tracks"][0].size(), 8u);
    EXPECT_EQ(dflt["tracks"][0][7]["key_name"].asString(), "water:_default_h");
    EXPECT_EQ(dflt["tracks"][1][0]["key_name"].asString(), "sky:_default_a");
    EXPECT_EQ(dflt["tracks"][1][7]["key_keyframe"].asReal(), 0.875);
    EXPECT_EQ(dflt["frames"].size(), 16u);
    EXPECT_EQ(VXSettingsDay::getDefaultAssetId(), VXUUID("5646d39e-d3d7-6aff-ed71-30fc87d64a91"));

    VXSD map = dflt;
    EXPECT_TRUE(VXSettingsBase::settingValidation(map, VXSettingsDay::validationList())["success"].asBoolean());
    auto day = std::make_shared<TestDay>(map);
    EXPECT_TRUE(day->initialize());
    EXPECT_EQ(day->getCycleTrack(1).size(), 8u);
}

TEST(VXSettingsDayDeathTest, DayCyclesDoNotBlend)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(emptyDay()->blend(emptyDay(), 0.5), "");
}

TEST(VXMoneyTransferFlagsTest, GroupPaymentsSetTheSecondBit)
{
    EXPECT_EQ(makeMoneyTransferFlags(0, false), 0);
    EXPECT_EQ(makeMoneyTransferFlags(0, true), 2);
    EXPECT_EQ(makeMoneyTransferFlags(1, true), 3);
    EXPECT_EQ(makeMoneyTransferFlags(2, true), 2);
}

// Seeds of the environment settings fuzz target, written with VX_WRITE_SETTINGS_SEEDS=<folder>: a kind byte
// (0 sky, 1 water, 2 day) and a map in notation form, from our own writers.
TEST(VXSettingsSeedTest, WritesFuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("VX_WRITE_SETTINGS_SEEDS");
    if (!folder)
    {
        GTEST_SKIP() << "set VX_WRITE_SETTINGS_SEEDS to write the seeds";
    }
    auto write = [folder](const std::string& name, char kind, const VXSD& map)
    {
        std::ostringstream out;
        out << kind;
        VXSDSerialize::toNotation(map, out);
        ASSERT_TRUE(vxtest::writeFile(std::string(folder) + "/" + name, out.str()));
    };
    write("sky-default", '\0', VXSettingsSky::defaults());
    write("water-default", '\1', VXSettingsWater::defaults());
    write("day-default", '\2', VXSettingsDay::defaults());
    VXSD legacy = VXSD::emptyMap();
    legacy["haze_density"].append(VXSD(2.0));
    legacy["east_angle"] = VXSD(0.5);
    legacy["sun_angle"] = VXSD(0.25);
    legacy["waterFogColor"] = VXSettingsWater::defaults()["water_fog_color"];
    write("sky-legacy", '\0', legacy);
    write("water-legacy", '\1', legacy);
}
