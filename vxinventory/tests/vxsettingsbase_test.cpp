// Settings maps: validation, interpolation, copies and hashes, and the two forms kept in step.
#include "vxsettingsbase.h"

#include "vxlogcapture.h"
#include "vxsdserialize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{
VXSD notation(const std::string& text)
{
    VXSD value;
    std::istringstream in(text);
    EXPECT_GT(VXSDSerialize::fromNotation(value, in, int64_t(text.size())), 0) << text;
    return value;
}

std::string text(const VXSD& value)
{
    std::ostringstream out;
    VXSDSerialize::toNotation(value, out);
    return out.str();
}

// The least settings kind: one required real in [0, 1] and one required key without a default.
class TestSettings : public VXSettingsBase
{
public:
    explicit TestSettings(const VXSD& settings) : VXSettingsBase(settings) { loadValuesFromSD(); }

    std::string getSettingsType() const override { return "test"; }
    VXSettingsType::type_e getSettingsTypeValue() const override { return VXSettingsType::TYPE_NONE; }
    void blend(const ptr_t&, double blendf) override { mBlendedFactor = blendf; }
    ptr_t buildBaseClone() const override { return nullptr; }
    validation_list_t getValidationList() const override
    {
        VXSD range = VXSD::emptyArray();
        range.append(VXSD(0.0));
        range.append(VXSD(1.0));
        return {Validator("level", false, VXSD::TypeReal,
                          [range](VXSD& value, uint32_t flags) { return Validator::verifyFloatRange(value, flags, range); }),
                Validator("needed", true, VXSD::TypeString)};
    }
    void setNameForTest(const std::string& name) { setName(name); }
};

VXSettingsBase::validation_list_t listWithNeeded()
{
    return TestSettings(VXSD::emptyMap()).getValidationList();
}

bool contains(const VXSD& array, const std::string& text)
{
    for (auto it = array.beginArray(); it != array.endArray(); ++it)
    {
        if (it->asString() == text)
        {
            return true;
        }
    }
    return false;
}
} // namespace

TEST(VXSettingsBaseTest, ValidationCorrectsReportsAndStrips)
{
    struct Case
    {
        const char* input;
        bool partial;
        bool success;
        const char* error;   // an expected entry of "errors", or empty
        const char* warning; // an expected entry of "warnings", or empty
        const char* key;     // a key whose value is checked afterwards, or empty
        const char* value;   // its expected value in notation, or empty for "absent"
    };
    const std::string long_name(70, 'n');
    const Case cases[] = {
        {"{'needed':'x','level':r0.5}", false, true, "", "", "level", "r0.5"},
        {"{'needed':'x','level':r3.0}", false, true, "", "", "level", "r1"},
        {"{'needed':'x','hash':r1.5}", false, false, "Unable to validate 'hash'.", "", "hash", "r1.5"},
        {"{'needed':'x','asset_id':'not an id'}", false, false, "Invalid asset Id", "", "", ""},
        {"{'needed':'x','foo':i1}", false, true, "", "Stripping setting 'foo'", "foo", ""},
        {"{'level':r0.5}", false, false,
         "Settings VXSD fails validation and could not be corrected for 'needed'!\n", "", "", ""},
        {"{'level':r0.5}", true, true, "", "", "needed", ""},
        {"{'needed':i5}", false, false, "Settings VXSD fails validation and could not be corrected for 'needed'!\n", "",
         "needed", "i5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        VXSD settings = notation(c.input);
        const VXSD result = VXSettingsBase::settingValidation(settings, listWithNeeded(), c.partial);
        EXPECT_EQ(result["success"].asBoolean(), c.success);
        if (*c.error)
        {
            EXPECT_TRUE(contains(result["errors"], c.error)) << result["errors"];
        }
        else
        {
            EXPECT_EQ(result["errors"].size(), 0u) << result["errors"];
        }
        if (*c.warning)
        {
            EXPECT_TRUE(contains(result["warnings"], c.warning)) << result["warnings"];
        }
        if (*c.key && *c.value)
        {
            EXPECT_EQ(text(settings[c.key]), c.value);
        }
        else if (*c.key)
        {
            EXPECT_FALSE(settings.has(c.key));
        }
    }
}

TEST(VXSettingsBaseTest, ValidateAddsTheTypeCutsTheNameAndLoadsCorrectedValues)
{
    VXSD settings = notation("{'needed':'x'}");
    settings["name"] = std::string(70, 'n');
    auto object = std::make_shared<TestSettings>(settings);
    EXPECT_TRUE(object->validate());
    const VXSD after = object->getSettings();
    EXPECT_EQ(after["type"].asString(), "test");
    EXPECT_EQ(after["name"].asString(), std::string(63, 'n'));
    EXPECT_EQ(object->getName(), std::string(63, 'n'));
}

TEST(VXSettingsBaseTest, MissingRequiredKeyWarnsOnlyInFullValidation)
{
    VXSD full = notation("{}");
    vxtest::LogCapture log;
    EXPECT_FALSE(VXSettingsBase::settingValidation(full, listWithNeeded(), false)["success"].asBoolean());
    EXPECT_TRUE(log.contains("Missing required setting 'needed' with no default."));
    VXSD partial = notation("{}");
    EXPECT_TRUE(VXSettingsBase::settingValidation(partial, listWithNeeded(), true)["success"].asBoolean());
    EXPECT_FALSE(partial.has("needed"));
}

TEST(VXSettingsBaseTest, VerifyFunctionsCorrectInPlace)
{
    VXSD vector = notation("[r5.0,r-5.0]");
    VXSettingsBase::Validator::verifyVectorMinMax(vector, 0, notation("['*',r0.0]"), notation("[r10.0,'*']"));
    EXPECT_EQ(text(vector), "[r5,r0]");
    VXSD high = notation("[r50.0,r50.0]");
    VXSettingsBase::Validator::verifyVectorMinMax(high, 0, notation("['*',r0.0]"), notation("[r10.0,'*']"));
    EXPECT_EQ(text(high), "[r10,r50]");
    // An index beyond the bounds reads as a bound of 0.
    VXSD longer = notation("[r1.0,r1.0,r-1.0]");
    VXSettingsBase::Validator::verifyVectorMinMax(longer, 0, notation("[r0.0]"), notation("[r5.0]"));
    EXPECT_EQ(longer[2].asReal(), 0.0);

    VXSD quaternion = notation("[r0.0,r0.0,r0.0,r2.0]");
    EXPECT_TRUE(VXSettingsBase::Validator::verifyQuaternionNormal(quaternion, 0));
    EXPECT_EQ(quaternion[3].asReal(), 1.0);
    VXSD zero = notation("[r0.0,r0.0,r0.0,r0.0]");
    EXPECT_TRUE(VXSettingsBase::Validator::verifyQuaternionNormal(zero, 0));
    EXPECT_EQ(zero[3].asReal(), 1.0);
    VXSD three = notation("[r0.0,r0.0,r1.0]");
    EXPECT_FALSE(VXSettingsBase::Validator::verifyQuaternionNormal(three, 0));

    VXSD nan = VXSD(std::nan(""));
    VXSettingsBase::Validator::verifyFloatRange(nan, 0, notation("[r0.0,r1.0]"));
    EXPECT_TRUE(std::isnan(nan.asReal()));
}

TEST(VXSettingsBaseTest, InterpolationFollowsEachValueKind)
{
    const VXSettingsBase::parammapping_t none;
    const VXSettingsBase::stringset_t skip = {"flags", "hash"};
    const VXSettingsBase::stringset_t slerp;
    auto mix = [&](const char* a, const char* b, double t)
    { return VXSettingsBase::interpolateSDValue("k", notation(a), notation(b), none, t, skip, slerp); };

    EXPECT_EQ(mix("'start'", "'end'", 0.5).asString(), "start");
    EXPECT_EQ(mix("'start'", "'end'", 0.5000001).asString(), "end");
    EXPECT_EQ(mix("i1", "i2", 0.5).asInteger(), 2);
    EXPECT_EQ(mix("i-1", "i-2", 0.5).asInteger(), -2);
    EXPECT_FLOAT_EQ(float(mix("r1.0", "r3.0", 0.25).asReal()), 1.5f);
    EXPECT_EQ(mix("u00000000-0000-0000-0000-000000000001", "u00000000-0000-0000-0000-000000000002", 1.0).asUUID(),
              VXUUID("00000000-0000-0000-0000-000000000001"));

    vxtest::LogCapture log;
    const VXSD longer = mix("[r1.0,r1.0,r1.0]", "[r2.0,r2.0]", 0.5);
    ASSERT_EQ(longer.size(), 3u);
    EXPECT_FLOAT_EQ(float(longer[2].asReal()), 0.5f);
    EXPECT_TRUE(log.contains("Setting lerp between mismatched types for 'k'."));
    EXPECT_EQ(mix("[r1.0,r1.0]", "[r2.0,r2.0,r4.0]", 0.5)[2].type(), VXSD::TypeUndefined);
    EXPECT_EQ(mix("[r1.0,r1.0]", "[r2.0,r2.0,r4.0]", 0.75)[2].asReal(), 4.0);
}

TEST(VXSettingsBaseTest, MapInterpolationCarriesFlagsAndSkipsHashes)
{
    const VXSettingsBase::parammapping_t none;
    const VXSettingsBase::stringset_t skip = {"flags", "hash"};
    const VXSettingsBase::stringset_t slerp;
    EXPECT_EQ(VXSettingsBase::interpolateSDMap(notation("{'flags':i1}"), notation("{'flags':i2}"), none, 0.3, skip,
                                               slerp)["flags"]
                  .asInteger(),
              2);
    EXPECT_EQ(VXSettingsBase::interpolateSDMap(notation("{'flags':i1}"), notation("{}"), none, 0.3, skip, slerp)["flags"]
                  .asInteger(),
              1);
    const VXSD result = VXSettingsBase::interpolateSDMap(notation("{'hash':i1,'a':r0.0,'only':'x'}"),
                                                         notation("{'a':r2.0,'m':{'b':r4.0},'s':'y'}"), none, 0.5,
                                                         skip, slerp);
    EXPECT_FALSE(result.has("hash"));
    EXPECT_EQ(result["a"].asReal(), 1.0);
    EXPECT_EQ(result["only"].asString(), "x");
    // A map only the end has is interpolated from an empty map (whose own end-only reals are not carried
    // over); other end-only values are not carried over at all.
    EXPECT_EQ(result["m"].type(), VXSD::TypeMap);
    EXPECT_EQ(result["m"].size(), 0u);
    EXPECT_FALSE(result.has("s"));

    VXSettingsBase::parammapping_t defaults;
    defaults["d"].mDefaultValue = VXSD(10.0);
    EXPECT_EQ(VXSettingsBase::interpolateSDMap(notation("{}"), notation("{'d':r20.0}"), defaults, 0.5, skip,
                                               slerp)["d"]
                  .asReal(),
              15.0);
}

TEST(VXSettingsBaseTest, HashIgnoresNameIdAndHashOnly)
{
    auto a = std::make_shared<TestSettings>(notation("{'needed':'x','name':'a','id':u00000000-0000-0000-0000-000000000001,"
                                                     "'hash':i5,'level':r0.5}"));
    auto b = std::make_shared<TestSettings>(notation("{'needed':'x','name':'b','id':u00000000-0000-0000-0000-000000000002,"
                                                     "'hash':i9,'level':r0.5}"));
    auto c = std::make_shared<TestSettings>(notation("{'needed':'x','name':'a','level':r0.25}"));
    EXPECT_EQ(a->getHash(), b->getHash());
    EXPECT_NE(a->getHash(), c->getHash());
    EXPECT_EQ(VXSettingsBase::hashSD(notation("r0.0")), VXSettingsBase::hashSD(notation("r-0.0")));
}

TEST(VXSettingsBaseTest, SavingWritesMembersButNeverTheId)
{
    auto object = std::make_shared<TestSettings>(
        notation("{'needed':'x','id':u00000000-0000-0000-0000-000000000001,"
                 "'asset_id':u00000000-0000-0000-0000-000000000003,'flags':i4}"));
    EXPECT_EQ(object->getAssetId(), VXUUID("00000000-0000-0000-0000-000000000003"));
    EXPECT_EQ(object->getFlags(), 4u);
    object->setAssetId(VXUUID());
    object->setNameForTest("renamed");
    const VXSD saved = object->getSettings();
    EXPECT_FALSE(saved.has("asset_id"));
    EXPECT_EQ(saved["id"].asUUID(), VXUUID("00000000-0000-0000-0000-000000000001"));
    EXPECT_EQ(saved["name"].asString(), "renamed");
    EXPECT_EQ(saved["flags"].asInteger(), 4);
}

TEST(VXSettingsBaseTest, CopiesAreDeepAndCarryFlags)
{
    auto object = std::make_shared<TestSettings>(notation("{'needed':'x','m':{'a':[r1.0]}}"));
    object->setFlags(8);
    VXSD clone = object->cloneSettings();
    EXPECT_EQ(clone["flags"].asInteger(), 8);
    clone["m"]["a"][0] = VXSD(2.0);
    EXPECT_EQ(object->getSettings()["m"]["a"][0].asReal(), 1.0);

    const VXSD combined = VXSettingsBase::combineSDMaps(notation("{'a':i1,'b':i2}"), notation("{'b':i3,'c':i4}"));
    EXPECT_EQ(text(combined), "{'a':i1,'b':i3,'c':i4}");
}
