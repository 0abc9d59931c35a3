// Tests of settings variables, groups and typed access: value stacks, signals, sanity, declarations, profile.
#include "vxcontrol.h"

#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Records every commit and sanity signal of one setting, in order.
struct SignalLog
{
    explicit SignalLog(VXControlVariable* control)
    {
        control->getCommitSignal()->connect(
            [this](VXControlVariable*, const VXSD& value, const VXSD& previous)
            { events.push_back("commit " + value.asString() + " from " + previous.asString()); });
        control->getSanitySignal()->connect([this](VXControlVariable*, const VXSD& sane)
                                            { events.push_back(sane.asBoolean() ? "sane" : "insane"); });
    }
    std::vector<std::string> events;
};

VXControlVariablePtr makeS32(int32_t value)
{
    return new VXControlVariable("Setting", TYPE_S32, VXSD(value), "A setting");
}

std::vector<int32_t> stack(const VXControlVariable& control)
{
    std::vector<int32_t> out;
    for (const VXSD& v : control.getValues())
    {
        out.push_back(v.asInteger());
    }
    return out;
}
} // namespace

TEST(VXControlVariableTest, SavedDefaultDropsSavedAndOverrideAndCommitsOnce)
{
    VXControlVariablePtr control = makeS32(1);
    control->setValue(VXSD(5), true);
    control->setValue(VXSD(9), false);
    SignalLog log(control.get());
    control->setValue(VXSD(1), true);
    EXPECT_THAT(stack(*control), testing::ElementsAre(1));
    EXPECT_THAT(log.events, testing::ElementsAre("commit 1 from 9", "sane"));
}

TEST(VXControlVariableTest, OverrideOnDefaultKeepsCopyOfDefaultAsSaved)
{
    VXControlVariablePtr control = makeS32(1);
    control->setValue(VXSD(7), false);
    EXPECT_THAT(stack(*control), testing::ElementsAre(1, 1, 7));
    EXPECT_EQ(1, control->getSaveValue().asInteger());
    SignalLog log(control.get());
    control->setValue(VXSD(7), false);
    EXPECT_THAT(stack(*control), testing::ElementsAre(1, 1, 7));
    EXPECT_TRUE(log.events.empty());
    control->setValue(VXSD(8), false);
    EXPECT_THAT(stack(*control), testing::ElementsAre(1, 1, 8));
}

TEST(VXControlVariableTest, BooleanTextConvertsByTheTextRule)
{
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {{" True ", true}, {"t", true}, {"1", true}, {"yes", false}, {"FALSE", false}, {"", false}};
    for (const auto& c : cases)
    {
        VXControlVariablePtr control = new VXControlVariable("Flag", TYPE_BOOLEAN, VXSD(!c.expected), "A flag");
        control->setValue(VXSD(c.text));
        EXPECT_EQ(VXSD::TypeBoolean, control->getValue().type()) << c.text;
        EXPECT_EQ(c.expected, control->getValue().asBoolean()) << c.text;
    }
}

TEST(VXControlVariableTest, OtherFormsAreStoredUnconverted)
{
    VXControlGroup group("StoredForms");
    group.declareS32("Count", 1, "A count");
    group.getControl("Count")->setValue(VXSD("5"));
    EXPECT_EQ(VXSD::TypeString, group.getControl("Count")->getValue().type());
    EXPECT_EQ(5, group.getS32("Count"));
}

TEST(VXControlVariableTest, StructuredSettingCommitsOnEveryAssignment)
{
    VXControlVariablePtr control = new VXControlVariable("Data", TYPE_VXSD, VXSD(1), "Data");
    int commits = 0;
    control->getCommitSignal()->connect([&](VXControlVariable*, const VXSD&, const VXSD&) { ++commits; });
    control->setValue(VXSD(1));
    control->setValue(VXSD(1));
    EXPECT_EQ(2, commits);
    EXPECT_EQ(2u, control->getValues().size());
}

TEST(VXControlVariableTest, SanityChecksTestOnlyTheSavedValue)
{
    auto pair = [](double a, double b)
    {
        VXSD sd = VXSD::emptyArray();
        sd.append(VXSD(a));
        sd.append(VXSD(b));
        return sd;
    };
    const struct
    {
        eSanityCheck check;
        VXSD bounds;
        double saved;
        bool sane;
    } cases[] = {
        {SANITY_TYPE_GREATER_THAN, pair(10, 0), 5, false},
        {SANITY_TYPE_GREATER_THAN, pair(10, 0), 0, true},
        {SANITY_TYPE_GREATER_THAN, pair(10, 0), 11, true},
        {SANITY_TYPE_LESS_THAN, pair(10, 0), 11, false},
        {SANITY_TYPE_LESS_THAN_EQUALS, pair(10, 0), 10, true},
        {SANITY_TYPE_GREATER_THAN_EQUALS, pair(10, 0), 9, false},
        {SANITY_TYPE_BETWEEN, pair(2, 4), 3, true},
        {SANITY_TYPE_BETWEEN, pair(2, 4), 5, false},
        {SANITY_TYPE_NOT_BETWEEN, pair(2, 4), 3, false},
        {SANITY_TYPE_NOT_BETWEEN, pair(2, 4), 4, true},
        {SANITY_TYPE_EQUALS, pair(3, 0), 3, true},
        {SANITY_TYPE_NOT_EQUALS, pair(3, 0), 3, false},
        {SANITY_TYPE_GREATER_THAN, VXSD(10), 5, true}, // not an array: both bounds read as 0
        {static_cast<eSanityCheck>(12), pair(0, 0), 5, false},
    };
    for (const auto& c : cases)
    {
        VXControlVariablePtr control =
            new VXControlVariable("Level", TYPE_F32, VXSD(1.0), "Level", c.check, c.bounds, "Level out of range");
        EXPECT_TRUE(control->isSane()) << "a setting at its default is sane";
        control->setValue(VXSD(c.saved));
        EXPECT_EQ(c.sane, control->isSane()) << VXControlGroup::sanityTypeEnumToString(c.check) << " " << c.saved;
    }

    VXControlVariablePtr control =
        new VXControlVariable("Level", TYPE_F32, VXSD(20.0), "Level", SANITY_TYPE_GREATER_THAN, pair(10, 0), "too low");
    bool lastSanity = true;
    control->getSanitySignal()->connect([&](VXControlVariable*, const VXSD& sane) { lastSanity = sane.asBoolean(); });
    control->setValue(VXSD(5.0), false);
    EXPECT_TRUE(control->isSane()) << "an override is never tested";
    control->setValue(VXSD(4.0), true);
    EXPECT_FALSE(lastSanity);
    EXPECT_FALSE(control->isSane());
}

TEST(VXControlVariableTest, ValidateSlotsAllRunAndAnyRefusalBlocks)
{
    VXControlVariablePtr control = makeS32(1);
    int calls = 0;
    control->getValidateSignal()->connect([&](VXControlVariable*, const VXSD&) { return ++calls, false; });
    control->getValidateSignal()->connect([&](VXControlVariable*, const VXSD&) { return ++calls, true; });
    SignalLog log(control.get());
    control->setValue(VXSD(4));
    EXPECT_EQ(2, calls);
    EXPECT_EQ(1, control->getValue().asInteger());
    EXPECT_TRUE(log.events.empty());
}

TEST(VXControlVariableTest, NewDefaultSignalsSanityBeforeCommit)
{
    VXControlVariablePtr control = makeS32(1);
    control->setValue(VXSD(4));
    SignalLog log(control.get());
    control->setDefaultValue(VXSD(6));
    EXPECT_THAT(stack(*control), testing::ElementsAre(6));
    EXPECT_THAT(log.events, testing::ElementsAre("sane", "commit 6 from 4"));

    log.events.clear();
    control->resetToDefault(true);
    EXPECT_THAT(log.events, testing::ElementsAre("commit 6 from 6"));
    control->setValue(VXSD(2));
    log.events.clear();
    control->resetToDefault(false);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(control->isDefault());
}

TEST(VXControlVariableTest, NotationTextOnlyForStructuredSettings)
{
    vxtest::LogCapture capture;
    VXControlVariablePtr data = new VXControlVariable("Data", TYPE_VXSD, VXSD(), "Data");
    EXPECT_TRUE(data->setValueFromNotation("{'a':i3}"));
    EXPECT_EQ(3, data->getValue()["a"].asInteger());
    EXPECT_FALSE(data->setValueFromNotation("{'a':"));
    EXPECT_TRUE(capture.contains("Failed to parse VXSD notation for control 'Data': {'a':"));
    EXPECT_EQ(3, data->getValue()["a"].asInteger());

    VXControlVariablePtr number = makeS32(1);
    EXPECT_FALSE(number->setValueFromNotation("i5"));
    EXPECT_TRUE(capture.contains("setValueFromNotation() called on non-VXSD control 'Setting' (type S32); ignoring."));
    EXPECT_EQ(1, number->getValue().asInteger());
}

TEST(VXControlGroupTest, RedeclarationKeepsLoadedValueUnderTheNewDefault)
{
    VXControlGroup group("Redeclare");
    VXControlVariable* control = group.declareF32("Level", 1.f, "Level");
    control->setValue(VXSD(2.0));
    std::vector<std::string> commits;
    control->getCommitSignal()->connect(
        [&](VXControlVariable*, const VXSD& v, const VXSD& p)
        { commits.push_back(std::to_string(v.asInteger()) + "<-" + std::to_string(p.asInteger())); });

    EXPECT_EQ(control, group.declareF32("Level", 3.f, "Other comment"));
    EXPECT_EQ(3.0, control->getDefault().asReal());
    EXPECT_EQ(2.0, control->getValue().asReal());
    EXPECT_EQ(2u, control->getValues().size());
    EXPECT_THAT(commits, testing::ElementsAre("3<-2", "2<-3"));
    EXPECT_EQ("Level", control->getComment());

    VXControlVariable* same = group.declareF32("Same", 1.f, "Same");
    same->setValue(VXSD(3.0));
    group.declareF32("Same", 3.f, "Same");
    EXPECT_TRUE(same->isDefault());

    vxtest::LogCapture capture;
    group.declareF32("Level", 5.f, "Level", VXControlVariable::PERSIST_NO);
    EXPECT_TRUE(capture.contains("Control named Level already exists, ignoring new declaration."));
    EXPECT_EQ(3.0, control->getDefault().asReal());
    group.declareBOOL("Level", true, "Level");
    EXPECT_EQ(TYPE_F32, control->type());
}

TEST(VXControlGroupTest, InvalidTypeDeclaresNothing)
{
    VXControlGroup group("InvalidType");
    vxtest::LogCapture capture;
    EXPECT_EQ(nullptr, group.declareControl("Bad", TYPE_COUNT, VXSD(1), "Bad", SANITY_TYPE_NONE, VXSD(), "",
                                            VXControlVariable::PERSIST_NONDEFAULT));
    EXPECT_TRUE(capture.contains("Invalid type for control Bad"));
    EXPECT_FALSE(group.controlExists("Bad"));
}

TEST(VXControlGroupTest, ListingLeavesOutTextAndOptionallyDefaults)
{
    VXControlGroup group("Listing");
    group.declareS32("Changed", 1, "c")->setValue(VXSD(2));
    group.declareS32("Untouched", 1, "u");
    group.declareString("Text", "x", "t")->setValue(VXSD("y"));
    VXSD all = group.asVXSD(false);
    EXPECT_EQ(2u, all.size());
    EXPECT_EQ(2, all["Changed"].asInteger());
    EXPECT_FALSE(all.has("Text"));
    VXSD diffs = group.asVXSD(true);
    EXPECT_EQ(1u, diffs.size());
    EXPECT_TRUE(diffs.has("Changed"));

    group.resetToDefaults();
    EXPECT_TRUE(group.asVXSD(true).size() == 0);
    struct Names : VXControlGroup::ApplyFunctor
    {
        std::vector<std::string> seen;
        void apply(const std::string& name, VXControlVariable*) override { seen.push_back(name); }
    } names;
    group.applyToAll(&names);
    EXPECT_THAT(names.seen, testing::UnorderedElementsAre("Changed", "Untouched", "Text"));
}

TEST(VXControlGroupTest, GroupsAreFoundByName)
{
    EXPECT_EQ(&gSavedSettings, VXControlGroup::getInstance("Global"));
    EXPECT_EQ(&gSavedPerAccountSettings, VXControlGroup::getInstance("PerAccount"));
    EXPECT_EQ(&gCrashSettings, VXControlGroup::getInstance("CrashSettings"));
    {
        VXControlGroup group("Renamed1");
        EXPECT_TRUE(group.setKey("Renamed2"));
        EXPECT_EQ(nullptr, VXControlGroup::getInstance("Renamed1"));
        EXPECT_EQ(&group, VXControlGroup::getInstance("Renamed2"));
        EXPECT_FALSE(group.setKey("Global"));
        EXPECT_EQ("Renamed2", group.getKey());
    }
    EXPECT_EQ(nullptr, VXControlGroup::getInstance("Renamed2"));
}

TEST(VXControlGroupTest, TypeNamesMatchExactly)
{
    for (int i = 0; i < TYPE_COUNT; ++i)
    {
        const auto type = static_cast<eSettingType>(i);
        EXPECT_EQ(type, VXControlGroup::typeStringToEnum(VXControlGroup::typeEnumToString(type)));
    }
    EXPECT_EQ(TYPE_COUNT, VXControlGroup::typeStringToEnum("u32"));
    EXPECT_EQ("Color3", VXControlGroup::typeEnumToString(TYPE_COL3));
    vxtest::LogCapture capture;
    EXPECT_EQ("", VXControlGroup::typeEnumToString(static_cast<eSettingType>(12)));
    EXPECT_TRUE(capture.contains("Invalid control type 12"));
    EXPECT_EQ("NotBetween", VXControlGroup::sanityTypeEnumToString(SANITY_TYPE_NOT_BETWEEN));
}

TEST(VXControlGroupTest, ProfileOfAShortRunHasHeaderAndNoRows)
{
    vxtest::TempDir dir;
    ::setenv("VX_SETTINGS_PROFILE", "1", 1);
    VXControlGroup group("Profiled");
    ::unsetenv("VX_SETTINGS_PROFILE");
    VXControlGroup::setProfileFolder(dir.path().string());
    group.declareS32("Counted", 1, "c");
    for (int i = 0; i < 100; ++i)
    {
        group.getS32("Counted");
    }
    group.cleanup();
    VXControlGroup::setProfileFolder("");
    const std::string text = vxtest::readFile(dir.path() / "settings_profile.log");
    EXPECT_THAT(text, testing::StartsWith("Runtime (seconds): 0\n\n No. accesses   Avg. accesses/sec  Name\n"));
    EXPECT_EQ(std::string::npos, text.find("Counted"));
    EXPECT_EQ(0u, group.size());
}

TEST(VXControlGroupTest, ProfileRowsNeedTwoReadsASecond)
{
    VXSD counts = VXSD::emptyMap();
    counts["Rare"] = VXSD(59);
    counts["Often"] = VXSD(60);
    counts["Hot"] = VXSD(3000);
    const std::string text = VXControlGroup::profileText(counts, 30);
    EXPECT_EQ("Runtime (seconds): 30\n\n No. accesses   Avg. accesses/sec  Name\n"
              "         3000            100       Hot\n"
              "           60              2       Often\n",
              text);
}

TEST(VXControlTypedTest, ReadsOfAnotherTypeWarnAndFallBack)
{
    VXControlGroup group("TypedReads");
    group.declareS32("Count", 5, "c");
    group.declareControl("Tint", TYPE_COL3, VXColor3(0.5f, 0.5f, 0.5f).getValue(), "t", SANITY_TYPE_NONE, VXSD(), "",
                         VXControlVariable::PERSIST_NONDEFAULT);
    group.declareControl("Glow", TYPE_COL4, VXColor4(1.5f, -1.f, 0.f, 1.f).getValue(), "g", SANITY_TYPE_NONE, VXSD(),
                         "", VXControlVariable::PERSIST_NONDEFAULT);
    vxtest::LogCapture capture;
    EXPECT_EQ(0u, group.getU32("Count"));
    EXPECT_TRUE(capture.contains("Invalid U32 value for Count: S32 i5"));
    EXPECT_FALSE(group.getBOOL("Count"));
    EXPECT_TRUE(capture.contains("Invalid bool value for Count: S32"));
    EXPECT_EQ(VXColor3(1.f, 1.f, 1.f), group.getColor3("Count"));
    EXPECT_EQ(VXQuaternion(), group.getQuaternion("Count"));

    EXPECT_EQ(VXColor4(0.f, 0.f, 0.f, 1.f), group.getColor4("Missing"));
    EXPECT_TRUE(capture.contains("Control Missing not found."));
    EXPECT_EQ(VXColor4(1.f, 1.f, 1.f, 1.f), group.getColor4("Tint"));
    EXPECT_TRUE(capture.contains("Control Tint not a color"));
    EXPECT_EQ(VXColor4(1.5f, -1.f, 0.f, 1.f), group.getColor4("Glow"));
    EXPECT_TRUE(capture.contains("Color Glow red value out of range"));
    EXPECT_FALSE(capture.contains("green value out of range"));
}

TEST(VXControlTypedTest, WritesOfAnotherTypeChangeNothing)
{
    VXControlGroup group("TypedWrites");
    group.declareS32("Count", 5, "c");
    vxtest::LogCapture capture;
    group.setU32("Count", 9);
    group.setS32("Missing", 9);
    EXPECT_TRUE(capture.contains("Invalid control Count"));
    EXPECT_TRUE(capture.contains("Invalid control Missing"));
    EXPECT_EQ(5, group.getS32("Count"));
    EXPECT_FALSE(group.controlExists("Missing"));
}

TEST(VXControlTypedTest, TypedWriteDropsOverride)
{
    VXControlGroup group("TypedOverride");
    VXControlVariable* flag = group.declareBOOL("Flag", false, "f");
    flag->setValue(VXSD(true), false);
    group.setBOOL("Flag", false);
    EXPECT_EQ(1u, flag->getValues().size());
    flag->setValue(VXSD(true), false);
    group.setBOOL("Flag", true);
    EXPECT_EQ(2u, flag->getValues().size());
}

TEST(VXControlTypedTest, EveryTypeRoundTripsThroughItsSetting)
{
    VXControlGroup group("RoundTrip");
    auto declare = [&](const char* name, eSettingType type) {
        group.declareControl(name, type, VXSD(), "x", SANITY_TYPE_NONE, VXSD(), "",
                             VXControlVariable::PERSIST_NONDEFAULT);
    };
    declare("B", TYPE_BOOLEAN);
    declare("S", TYPE_S32);
    declare("U", TYPE_U32);
    declare("F", TYPE_F32);
    declare("T", TYPE_STRING);
    declare("V", TYPE_VEC3);
    declare("D", TYPE_VEC3D);
    declare("Q", TYPE_QUAT);
    declare("R", TYPE_RECT);
    declare("C", TYPE_COL4);
    declare("X", TYPE_VXSD);
    group.setBOOL("B", true);
    group.setS32("S", -7);
    group.setU32("U", 0xfffffffeu);
    group.setF32("F", 0.25f);
    group.setString("T", "text");
    group.setVector3("V", VXVector3(1, 2, 3));
    group.setVector3d("D", VXVector3d(1e-12, 2, 3));
    group.setQuaternion("Q", VXQuaternion(0, 0, 1, 0));
    group.setRect("R", VXRect(1, 20, 30, 4));
    group.setColor4("C", VXColor4(0.1f, 0.2f, 0.3f, 0.4f));
    group.setVXSD("X", VXSD("any"));
    EXPECT_TRUE(group.getBOOL("B"));
    EXPECT_EQ(-7, group.getS32("S"));
    EXPECT_EQ(0xfffffffeu, group.getU32("U"));
    EXPECT_EQ(-2, group.getControl("U")->getValue().asInteger());
    EXPECT_EQ(0.25f, group.getF32("F"));
    EXPECT_EQ("text", group.getString("T"));
    EXPECT_EQ(VXVector3(1, 2, 3), group.getVector3("V"));
    EXPECT_EQ(VXVector3d(1e-12, 2, 3), group.getVector3d("D"));
    EXPECT_EQ(VXQuaternion(0, 0, 1, 0), group.getQuaternion("Q"));
    EXPECT_EQ(VXRect(1, 20, 30, 4), group.getRect("R"));
    EXPECT_EQ(VXColor4(0.1f, 0.2f, 0.3f, 0.4f), group.getColor4("C"));
    EXPECT_EQ("any", group.getVXSD("X").asString());
}

TEST(VXControlDeathTest, PersistedSettingWithoutCommentIsFatal)
{
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            VXControlGroup group("NoCommentDeath");
            group.declareS32("Uncommented", 1, "");
        },
        "Must supply a comment for control Uncommented");
}
