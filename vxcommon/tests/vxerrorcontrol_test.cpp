// Tests of levels by name from structured data, logging start-up and the watched log-control file.
#include "vxerrorcontrol.h"

#include "vxsd.h"
#include "vxsdserialize.h"
#include "vxtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using ::testing::HasSubstr;

namespace
{
std::string noTime()
{
    return "";
}

VXSD names(std::initializer_list<const char*> list)
{
    VXSD array = VXSD::emptyArray();
    for (const char* name : list)
    {
        array.append(VXSD(name));
    }
    return array;
}

VXSD setting(const char* level, const char* key, std::initializer_list<const char*> list)
{
    VXSD entry = VXSD::emptyMap();
    entry["level"] = level;
    entry[key] = names(list);
    return entry;
}

std::string asXML(const VXSD& value)
{
    std::ostringstream out;
    VXSDSerialize::toPrettyXML(value, out);
    return out.str();
}

// Statements of this class and the free probe below are the subjects of the levels.
} // namespace

class ControlProbe
{
    VX_LOG_CLASS(ControlProbe);

public:
    static bool debugFromMember()
    {
        bool logged = false;
        VX_DEBUGS("ControlTag") << "member" << (logged = true, "") << VX_ENDL;
        return logged;
    }
    static bool debugFromOther()
    {
        bool logged = false;
        VX_DEBUGS() << "other" << (logged = true, "") << VX_ENDL;
        return logged;
    }
};

namespace
{
bool debugTagged()
{
    bool logged = false;
    VX_DEBUGS("OnlyTag") << "tagged" << (logged = true, "") << VX_ENDL;
    return logged;
}

class VXErrorControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VXError::resetSettings();
        VXError::setTimeFunction(&noTime);
        mRecorder = std::make_shared<VXError::GenericRecorder>([this](VXError::ELevel, const std::string& line)
                                                               { mLines.push_back(line); });
        VXError::addRecorder(mRecorder);
    }
    void TearDown() override
    {
        VXError::resetSettings();
        VXError::setDefaultLevel(VXError::LEVEL_INFO);
        VXError::addRecorder(std::make_shared<VXError::RecordToStderr>(false));
    }
    bool logged(const std::string& text) const
    {
        for (const std::string& line : mLines)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<VXError::GenericRecorder> mRecorder;
    std::vector<std::string> mLines;
    vxtest::TempDir mDir;
};
} // namespace

TEST_F(VXErrorControlTest, ConfigureSetsLevelsByName)
{
    VXSD config = VXSD::emptyMap();
    config["default-level"] = "NONE";
    VXSD settings = VXSD::emptyArray();
    settings.append(setting("DEBUG", "functions", {"ControlProbe::debugFromMember"}));
    settings.append(setting("debug", "tags", {"OnlyTag"}));
    settings.append(VXSD("not a map"));
    settings.append(VXSD::emptyMap());
    VXSD notAList = VXSD::emptyMap();
    notAList["level"] = "DEBUG";
    notAList["classes"] = "ControlProbe"; // a list that is not an array is ignored
    settings.append(notAList);
    config["settings"] = settings;
    VXError::configure(config);

    EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_NONE);
    EXPECT_TRUE(ControlProbe::debugFromMember());
    EXPECT_FALSE(ControlProbe::debugFromOther());
    EXPECT_TRUE(debugTagged());
    EXPECT_TRUE(mLines.size() == 2);
}

TEST_F(VXErrorControlTest, LaterSettingWinsForTheSameName)
{
    VXSD config = VXSD::emptyMap();
    config["default-level"] = "INFO";
    config["settings"].append(setting("DEBUG", "classes", {"ControlProbe"}));
    config["settings"].append(setting("WARN", "classes", {"ControlProbe"}));
    VXError::configure(config);
    EXPECT_FALSE(ControlProbe::debugFromOther());

    config["settings"] = VXSD::emptyArray();
    config["settings"].append(setting("WARN", "classes", {"ControlProbe"}));
    config["settings"].append(setting("DEBUG", "classes", {"ControlProbe"}));
    VXError::configure(config);
    EXPECT_TRUE(ControlProbe::debugFromOther());
}

TEST_F(VXErrorControlTest, FilesAreNamedBelowTheSourceRoot)
{
    VXSD config = VXSD::emptyMap();
    config["default-level"] = "WARN";
    config["settings"].append(setting("DEBUG", "files", {"vxcommon/tests/vxerrorcontrol_test.cpp"}));
    VXError::configure(config);
    EXPECT_TRUE(debugTagged());
}

TEST_F(VXErrorControlTest, MissingDefaultLevelReadsAsInfoWithAWarning)
{
    VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
    VXSD config = VXSD::emptyMap();
    config["settings"] = VXSD::emptyArray();
    VXError::configure(config);
    EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_INFO);
    EXPECT_TRUE(logged("unrecognized logging level: ''"));
}

TEST_F(VXErrorControlTest, FlushAndMaskChangeOnlyWhenPresent)
{
    VXError::setAlwaysFlush(false);
    VXError::setEnabledLogTypesMask(7);
    VXSD config = VXSD::emptyMap();
    config["default-level"] = "INFO";
    VXError::configure(config);
    EXPECT_FALSE(VXError::getAlwaysFlush());
    EXPECT_EQ(VXError::getEnabledLogTypesMask(), 7);

    config["log-always-flush"] = true;
    config["enabled-log-types-mask"] = 16;
    VXError::configure(config);
    EXPECT_TRUE(VXError::getAlwaysFlush());
    EXPECT_EQ(VXError::getEnabledLogTypesMask(), 16);
}

TEST_F(VXErrorControlTest, ConfigureStartsPrintOnceCountsAgain)
{
    VXSD config = VXSD::emptyMap();
    config["default-level"] = "INFO";
    for (int i = 0; i < 2; ++i)
    {
        VX_INFOS_ONCE() << "seen before" << VX_ENDL;
        VX_INFOS_ONCE() << "seen before" << VX_ENDL;
        VXError::configure(config);
    }
    ASSERT_EQ(mLines.size(), 2u);
    EXPECT_THAT(mLines[1], ::testing::EndsWith(" : ONCE: seen before"));
}

TEST_F(VXErrorControlTest, UnusableFilesAreReportedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* content; // null: no file
        const char* warning;
    };
    const Case cases[] = {
        {"absent", nullptr, " failed to open file; not changing configuration"},
        {"malformed", "<vxsd><map><key>default-level</key><string>NONE", " parcing error; not changing configuration"},
        {"not xml", "default-level = NONE", " parcing error; not changing configuration"},
        {"empty map", "<vxsd><map /></vxsd>",
         " missing, ill-formed, or simply undefined content; not changing configuration"},
        {"array", "<vxsd><array><string>NONE</string></array></vxsd>",
         " missing, ill-formed, or simply undefined content; not changing configuration"},
        {"string", "<vxsd><string>NONE</string></vxsd>",
         " missing, ill-formed, or simply undefined content; not changing configuration"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
        const std::string path = mDir.file(std::string(c.name) + ".xml");
        if (c.content)
        {
            vxtest::writeFile(path, c.content);
        }
        mLines.clear();
        LogControlFile file(path);
        EXPECT_FALSE(file.loadFile());
        EXPECT_TRUE(logged(" WARNING ")) << ::testing::PrintToString(mLines);
        EXPECT_TRUE(logged(" LogControlFile::loadFile : " + path + c.warning)) << ::testing::PrintToString(mLines);
        EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_DEBUG);
    }
}

TEST_F(VXErrorControlTest, FileIsAppliedAndReportedWithItsTag)
{
    const std::string path = mDir.file("logcontrol.xml");
    vxtest::writeFile(path,
                      "<?xml version=\"1.0\" ?>\n<vxsd>\n<map>\n  <key>default-level</key><string>info</string>\n"
                      "  <key>settings</key>\n  <array>\n    <map>\n      <key>level</key><string>DEBUG</string>\n"
                      "      <key>tags</key><array><string>OnlyTag</string></array>\n    </map>\n  </array>\n"
                      "</map>\n</vxsd>\n");
    LogControlFile file(path);
    EXPECT_TRUE(file.loadFile());
    EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_INFO);
    EXPECT_TRUE(debugTagged());
    EXPECT_TRUE(logged(" INFO #LogControlFile# "));
    EXPECT_TRUE(logged("LogControlFile::loadFile : logging reconfigured from " + path));
}

TEST_F(VXErrorControlTest, WatcherReloadsChangesAndTriesADeletionOnce)
{
    const std::string path = mDir.file("watched.xml");
    LogControlFile file(path, 0.0);
    EXPECT_FALSE(file.checkAndReload()); // no file, nothing to say
    EXPECT_TRUE(mLines.empty());

    VXSD config = VXSD::emptyMap();
    config["default-level"] = "INFO";
    config["settings"].append(setting("DEBUG", "tags", {"OnlyTag"}));
    vxtest::writeFile(path, asXML(config));
    EXPECT_TRUE(file.checkAndReload());
    EXPECT_TRUE(debugTagged());
    EXPECT_FALSE(file.checkAndReload()); // unchanged

    // The name is removed and the file saved: the level goes and the statement decides again.
    config["settings"] = VXSD::emptyArray();
    vxtest::writeFile(path, asXML(config));
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    EXPECT_TRUE(file.checkAndReload());
    EXPECT_FALSE(debugTagged());

    // A broken save is retried at every look until it is repaired.
    vxtest::writeFile(path, "<vxsd><map>");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(4));
    mLines.clear();
    EXPECT_FALSE(file.checkAndReload());
    EXPECT_FALSE(file.checkAndReload());
    EXPECT_EQ(std::count_if(mLines.begin(), mLines.end(),
                            [](const std::string& line) { return line.find("parcing error") != std::string::npos; }),
              2);

    std::filesystem::remove(path);
    mLines.clear();
    EXPECT_FALSE(file.checkAndReload());
    EXPECT_FALSE(file.checkAndReload());
    EXPECT_EQ(std::count_if(mLines.begin(), mLines.end(),
                            [](const std::string& line)
                            { return line.find("failed to open file") != std::string::npos; }),
              1);
}

TEST_F(VXErrorControlTest, WatcherLooksAtMostOncePerPeriod)
{
    const std::string path = mDir.file("slow.xml");
    LogControlFile file(path, 3600.0);
    EXPECT_FALSE(file.checkAndReload()); // the first look, unconditional
    VXSD config = VXSD::emptyMap();
    config["default-level"] = "WARN";
    vxtest::writeFile(path, asXML(config));
    EXPECT_FALSE(file.checkAndReload()); // within the period
}

TEST_F(VXErrorControlTest, StartUpPrefersTheDevelopmentFileWhenItIsARegularFile)
{
    const std::filesystem::path user = mDir.path() / "user";
    const std::filesystem::path app = mDir.path() / "app";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(app);
    VXSD appConfig = VXSD::emptyMap();
    appConfig["default-level"] = "WARN";
    VXSD devConfig = VXSD::emptyMap();
    devConfig["default-level"] = "DEBUG";
    vxtest::writeFile(app / "logcontrol.xml", asXML(appConfig));

    VXError::initForApplication(user.string(), app.string(), false);
    EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_WARN);
    EXPECT_EQ(VXError::getEnabledLogTypesMask(), -1);
    EXPECT_TRUE(VXError::getAlwaysFlush());
    EXPECT_TRUE(VXError::findRecorder<VXError::RecordToWinDebug>());
    EXPECT_FALSE(VXError::findRecorder<VXError::RecordToStderr>());

    std::filesystem::create_directories(user / "logcontrol-dev.xml"); // a folder: not taken
    VXError::initForApplication(user.string(), app.string(), true);
    EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_WARN);
    EXPECT_TRUE(VXError::findRecorder<VXError::RecordToStderr>());

    std::filesystem::remove(user / "logcontrol-dev.xml");
    vxtest::writeFile(user / "logcontrol-dev.xml", asXML(devConfig));
    VXError::initForApplication(user.string(), app.string(), false);
    EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_DEBUG);
}

TEST_F(VXErrorControlTest, StartUpWithoutControlFileKeepsTheDefaultsQuietly)
{
    ::testing::internal::CaptureStderr();
    VXError::initForApplication(mDir.file("none"), mDir.file("none"), true);
    VX_DEBUGS() << "below the default level" << VX_ENDL;
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "");
    EXPECT_EQ(VXError::getDefaultLevel(), VXError::LEVEL_INFO);
    EXPECT_EQ(VXError::recorderCount(), 2u); // standard error and the debugger
}
