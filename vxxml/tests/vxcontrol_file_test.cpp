// Tests of settings files: defining and user files, the older form, safe saving and unreadable files.
#include "vxcontrol.h"

#include "vxsdserialize.h"
#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace
{
std::string userFile(const std::string& entries)
{
    return "<?xml version=\"1.0\" ?>\n<vxsd><map>" + entries + "</map></vxsd>\n";
}

std::string entry(const std::string& name, const std::string& type, const std::string& value,
                  const std::string& comment)
{
    std::string text =
        "<key>" + name + "</key><map><key>Type</key><string>" + type + "</string><key>Value</key>" + value;
    if (!comment.empty())
    {
        text += "<key>Comment</key><string>" + comment + "</string>";
    }
    return text + "</map>";
}

VXSD readSettings(const std::string& path)
{
    VXSD sd;
    std::istringstream in(vxtest::readFile(path));
    VXSDSerialize::fromXML(sd, in, -1);
    return sd;
}
} // namespace

TEST(VXControlFileTest, DefiningFileDeclaresSettingsWithTheirFlags)
{
    VXControlGroup group("DefiningFile");
    vxtest::LogCapture capture;
    EXPECT_EQ(5u, group.loadFromFile(vx_test_data("settings_defaults.xml").string(), true));
    EXPECT_TRUE(capture.contains("Skipping control NotAType with invalid Type in "));

    VXControlVariablePtr level = group.getControl("AudioLevelMaster");
    ASSERT_TRUE(level.notNull());
    EXPECT_EQ(TYPE_F32, level->type());
    EXPECT_EQ(VXControlVariable::PERSIST_NONDEFAULT, level->getPersist()) << "a file never forces persistence";
    EXPECT_EQ(SANITY_TYPE_BETWEEN, level->getSanityType());
    EXPECT_EQ(1.0, level->getSanityValues()[1].asReal());
    EXPECT_EQ("Volume must be between 0 and 1", level->getSanityComment());

    VXControlVariablePtr debug = group.getControl("DebugOnlyFlag");
    EXPECT_EQ(VXControlVariable::PERSIST_NO, debug->getPersist());
    EXPECT_TRUE(debug->isHiddenFromSettingsEditor());
    EXPECT_FALSE(debug->isBackupable());
    EXPECT_EQ(VXRect(0, 100, 200, 0), group.getRect("FloaterRect"));
    EXPECT_EQ("Home", group.getString("HomeLabel"));

    // Loading definitions again replaces defaults and flags but keeps the sanity check.
    group.getControl("ChatFontSize")->setPersist(VXControlVariable::PERSIST_NO);
    EXPECT_EQ(5u, group.loadFromFile(vx_test_data("settings_defaults.xml").string(), true));
    EXPECT_EQ(VXControlVariable::PERSIST_NONDEFAULT, group.getControl("ChatFontSize")->getPersist());
}

TEST(VXControlFileTest, UserFileAppliesKnownPersistedValues)
{
    vxtest::TempDir dir;
    VXControlGroup group("UserValues");
    group.loadFromFile(vx_test_data("settings_defaults.xml").string(), true);
    const std::string path = dir.file("user.xml");
    vxtest::writeFile(path, userFile(entry("ChatFontSize", "S32", "<integer>4</integer>", "") +
                                     entry("DebugOnlyFlag", "Boolean", "<boolean>1</boolean>", "")));
    EXPECT_EQ(2u, group.loadFromFile(path, false, true));
    EXPECT_EQ(4, group.getS32("ChatFontSize"));
    EXPECT_EQ(2u, group.getControl("ChatFontSize")->getValues().size());
    EXPECT_FALSE(group.getBOOL("DebugOnlyFlag")) << "not persisted: counted, not applied";

    vxtest::writeFile(path, userFile(entry("ChatFontSize", "S32", "<integer>6</integer>", "")));
    EXPECT_EQ(1u, group.loadFromFile(path, false, false));
    EXPECT_EQ(3u, group.getControl("ChatFontSize")->getValues().size()) << "loaded as an override";
}

TEST(VXControlFileTest, UnrecognizedUserSettingsArePreservedOrDropped)
{
    vxtest::TempDir dir;
    VXControlGroup group("Unrecognized");
    const std::string path = dir.file("user.xml");
    vxtest::writeFile(path, userFile(entry("FutureFeature", "F32", "<real>2.5</real>", "From a newer build") +
                                     entry("NoComment", "S32", "<integer>2</integer>", "")));
    vxtest::LogCapture capture;
    EXPECT_EQ(2u, group.loadFromFile(path, false, true, false));
    EXPECT_TRUE(capture.contains("Control NoComment is missing a comment value. Setting will be marked as PERSIST_NO"));
    EXPECT_EQ(VXControlVariable::PERSIST_FORCED, group.getControl("FutureFeature")->getPersist());
    EXPECT_TRUE(group.getControl("FutureFeature")->isDefault());
    EXPECT_EQ(VXControlVariable::PERSIST_NO, group.getControl("NoComment")->getPersist());
    EXPECT_EQ("Comment not provided, setting won't persist", group.getControl("NoComment")->getComment());

    const std::string out = dir.file("out.xml");
    EXPECT_EQ(1u, group.saveToFile(out, true));
    VXSD saved = readSettings(out);
    EXPECT_TRUE(saved.has("FutureFeature"));
    EXPECT_FALSE(saved.has("NoComment"));
}

TEST(VXControlFileTest, UserEntryWithoutCommentUnderStrictCommentsIsSkipped)
{
    vxtest::TempDir dir;
    VXControlGroup group("StrictComments");
    const std::string path = dir.file("user.xml");
    vxtest::writeFile(path, userFile(entry("NoComment", "S32", "<integer>2</integer>", "")));
    vxtest::LogCapture capture;
    EXPECT_EQ(0u, group.loadFromFile(path, false, true, true));
    EXPECT_FALSE(group.controlExists("NoComment"));
    EXPECT_TRUE(capture.contains("Skipping control NoComment without a comment in " + path));
}

TEST(VXControlFileTest, UnrecognizedGlobalSettingIsAnnounced)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("user.xml");
    vxtest::writeFile(path, userFile(entry("CfgTestUnknown", "S32", "<integer>2</integer>", "kept")));
    vxtest::LogCapture capture;
    EXPECT_EQ(1u, gSavedSettings.loadFromFile(path, false));
    EXPECT_TRUE(capture.contains("preserving unrecognized Global settings variable CfgTestUnknown"));
    gSavedSettings.cleanup();
}

TEST(VXControlFileTest, SavedFileReloadsAsSavedValues)
{
    vxtest::TempDir dir;
    VXControlGroup group("RoundTripFile");
    group.loadFromFile(vx_test_data("settings_defaults.xml").string(), true);
    group.setF32("AudioLevelMaster", 0.5f);
    group.setRect("FloaterRect", VXRect(5, 6, 7, 8));
    group.setString("HomeLabel", "Maison & <jardin>");
    group.getControl("ChatFontSize")->setValue(VXSD(9), false); // an override is never written
    group.declareVXSD("Layout", VXSD(), "Layout")->setValue(VXSD("panel"));

    const std::string path = dir.file("settings.xml");
    EXPECT_EQ(4u, group.saveToFile(path, true));
    VXSD saved = readSettings(path);
    EXPECT_THAT(std::vector<std::string>({"Backup", "Comment", "Type", "Value"}),
                testing::ElementsAreArray(
                    [&]
                    {
                        std::vector<std::string> keys;
                        for (auto it = saved["HomeLabel"].beginMap(); it != saved["HomeLabel"].endMap(); ++it)
                        {
                            keys.push_back(it->first);
                        }
                        return keys;
                    }()));
    EXPECT_FALSE(saved.has("ChatFontSize")) << "saved value equals the default";
    EXPECT_FALSE(saved.has("DebugOnlyFlag"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    {
        EXPECT_EQ("settings.xml", entry.path().filename().string()) << "no temporary file is left behind";
    }

    VXControlGroup reloaded("RoundTripFile2");
    reloaded.loadFromFile(vx_test_data("settings_defaults.xml").string(), true);
    reloaded.declareVXSD("Layout", VXSD(), "Layout");
    EXPECT_EQ(4u, reloaded.loadFromFile(path, false, true));
    EXPECT_EQ(0.5f, reloaded.getF32("AudioLevelMaster"));
    EXPECT_EQ(VXRect(5, 6, 7, 8), reloaded.getRect("FloaterRect"));
    EXPECT_EQ("Maison & <jardin>", reloaded.getString("HomeLabel"));
    EXPECT_EQ("panel", reloaded.getVXSD("Layout").asString());
    EXPECT_EQ(2u, reloaded.getControl("HomeLabel")->getValues().size());

    EXPECT_EQ(5u, group.saveToFile(path, false)) << "all persisted settings";
}

TEST(VXControlFileTest, UnwritablePathFailsAndChangesNothing)
{
    vxtest::TempDir dir;
    VXControlGroup group("Unwritable");
    group.declareS32("Count", 1, "c")->setValue(VXSD(2));
    vxtest::LogCapture capture;
    const std::string path = dir.file("missing-folder/settings.xml");
    EXPECT_EQ(0u, group.saveToFile(path, false));
    EXPECT_TRUE(capture.contains("Unable to open settings file: " + path));
    EXPECT_EQ(2, group.getS32("Count"));
}

TEST(VXControlFileTest, MissingFileLoadsNothing)
{
    vxtest::TempDir dir;
    VXControlGroup group("MissingFile");
    vxtest::LogCapture capture;
    EXPECT_EQ(0u, group.loadFromFile(dir.file("nope.xml"), false));
    EXPECT_TRUE(capture.contains("Cannot find file " + dir.file("nope.xml") + " to load."));

    // An empty file is no damage: it loads nothing and a later save replaces it.
    const std::string empty = dir.file("empty.xml");
    vxtest::writeFile(empty, "\n");
    group.declareS32("Count", 1, "c");
    EXPECT_EQ(0u, group.loadFromFile(empty, false));
    group.setS32("Count", 2);
    EXPECT_EQ(1u, group.saveToFile(empty, true));
    EXPECT_FALSE(std::filesystem::exists(empty + ".unreadable"));
}

TEST(VXControlFileTest, UnreadableFileKeepsDefaultsAndIsNeverReplacedByEmptyContent)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("settings.xml");
    const std::string broken = vxtest::readFile(vx_test_data("settings_broken.xml"));
    vxtest::writeFile(path, broken);
    VXControlGroup group("Unreadable");
    group.declareS32("ChatFontSize", 1, "size");
    {
        vxtest::LogCapture capture;
        EXPECT_EQ(0u, group.loadFromFile(path, false));
        EXPECT_TRUE(capture.contains("Unable to parse VXSD control file " + path + ". Trying Legacy Method."));
        EXPECT_TRUE(capture.contains("Unable to open control file " + path + " (line 7"));
    }
    EXPECT_EQ(1, group.getS32("ChatFontSize"));

    EXPECT_EQ(0u, group.saveToFile(path, true));
    EXPECT_EQ(broken, vxtest::readFile(path));

    group.setS32("ChatFontSize", 2);
    EXPECT_EQ(1u, group.saveToFile(path, true));
    EXPECT_EQ(broken, vxtest::readFile(path + ".unreadable"));
    EXPECT_EQ(2, readSettings(path)["ChatFontSize"]["Value"].asInteger());
}

TEST(VXControlFileTest, OlderFormSetsDeclaredSettings)
{
    VXControlGroup group("Legacy");
    group.declareS32("ChatFontSize", 1, "c");
    group.declareU32("MaxBandwidth", 1, "c");
    group.declareF32("AudioLevelMaster", 1.f, "c");
    group.declareBOOL("ShowChat", false, "c");
    group.declareString("HomeLabel", "", "c");
    group.declareVector3("CameraOffset", VXVector3(), "c");
    group.declareRect("FloaterRect", VXRect(), "c");
    group.declareControl("ChatColor", TYPE_COL4, VXColor4::white.getValue(), "c", SANITY_TYPE_NONE, VXSD(), "",
                         VXControlVariable::PERSIST_NONDEFAULT);
    group.declareVXSD("ExtraData", VXSD(), "c");
    group.declareControl("Rotation", TYPE_QUAT, VXQuaternion().getValue(), "c", SANITY_TYPE_NONE, VXSD(), "",
                         VXControlVariable::PERSIST_NONDEFAULT);
    vxtest::LogCapture capture;
    const std::string path = vx_test_data("settings_legacy.xml").string();
    EXPECT_EQ(9u, group.loadFromFile(path, false));
    EXPECT_TRUE(capture.contains("VXControlGroup::loadFromFile() : Trying to set \"UnknownSetting\", setting "
                                 "doesn't exist."));
    EXPECT_EQ(3, group.getS32("ChatFontSize"));
    EXPECT_EQ(1500u, group.getU32("MaxBandwidth"));
    EXPECT_EQ(0.5f, group.getF32("AudioLevelMaster"));
    EXPECT_TRUE(group.getBOOL("ShowChat"));
    EXPECT_EQ("Start & go", group.getString("HomeLabel"));
    EXPECT_EQ(VXVector3(1.5f, -2.f, 3.25f), group.getVector3("CameraOffset"));
    EXPECT_EQ(VXRect(10, 60, 40, 20), group.getRect("FloaterRect"));
    EXPECT_EQ(VXColor4(0.5f, 0.25f, 1.f, 1.f), group.getColor4("ChatColor"));
    EXPECT_EQ(VXQuaternion(0.f, 0.f, 1.f, 0.f), group.getQuaternion("Rotation")) << "normalised";
    EXPECT_FALSE(group.getVXSD("ExtraData").asBoolean());
}

TEST(VXControlFileTest, OlderFormDeclaresUndeclaredWhenAllowed)
{
    VXControlGroup group("LegacyDeclare");
    EXPECT_EQ(11u, group.loadFromFileLegacy(vx_test_data("settings_legacy.xml").string(), false, TYPE_COL4));
    EXPECT_EQ(TYPE_COL4, group.getControl("FloaterRect")->type());
    EXPECT_EQ(VXColor4(0.5f, 0.25f, 1.f, 1.f), group.getColor4("ChatColor"));
    EXPECT_EQ(VXControlVariable::PERSIST_NO, group.getControl("ChatColor")->getPersist());
}

TEST(VXControlFileTest, OlderFormHeadersAreChecked)
{
    vxtest::TempDir dir;
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"<settings version=\"100\"><A value=\"1\"/></settings>", "does not appear to be a version 101 controls file"},
        {"<settings version=\"x101\"><A value=\"1\"/></settings>", "does not appear to be a version 101 controls file"},
        {"<settings><A value=\"1\"/></settings>", "No valid settings header found in control file "},
    };
    for (const auto& c : cases)
    {
        VXControlGroup group("LegacyHeader");
        group.declareS32("A", 0, "a");
        const std::string path = dir.file("legacy.xml");
        vxtest::writeFile(path, c.text);
        vxtest::LogCapture capture;
        EXPECT_EQ(0u, group.loadFromFileLegacy(path, true, TYPE_STRING)) << c.text;
        EXPECT_TRUE(capture.contains(c.message)) << c.text;
        EXPECT_EQ(0, group.getS32("A"));
    }
}

TEST(VXControlFileDeathTest, DefiningFileOfAnotherTypeIsFatal)
{
    EXPECT_DEATH(
        {
            VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
            VXControlGroup group("MismatchDeath");
            group.declareBOOL("ChatFontSize", false, "c");
            group.loadFromFile(vx_test_data("settings_defaults.xml").string(), true);
        },
        "Mismatched type of control variable 'ChatFontSize' found while loading '.*settings_defaults.xml'.");
}
