// Linux directory service: XDG folders and their fall-backs, the read-only data folder, the application
// folders, enumeration and counting of folder entries, plugin paths.
#include "vxdir_linux.h"

#include "vxdirtestutil.h"
#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Changes the working folder for the life of the object.
class ScopedCwd
{
public:
    explicit ScopedCwd(const fs::path& path) : mOld(fs::current_path()) { fs::current_path(path); }
    ~ScopedCwd() { fs::current_path(mOld); }

private:
    fs::path mOld;
};
} // namespace

TEST(VXDirLinuxTest, XdgVariablesNamingFoldersAreUsed)
{
    vxtest::TempDir tmp;
    fs::create_directories(tmp.path() / "data");
    fs::create_directories(tmp.path() / "cache");
    ScopedEnv data("XDG_DATA_HOME", tmp.file("data"));
    ScopedEnv cache("XDG_CACHE_HOME", tmp.file("cache"));
    VXDir_Linux dir;
    EXPECT_EQ(dir.getOSUserDir(), tmp.file("data"));
    EXPECT_EQ(dir.getOSCacheDir(), tmp.file("cache"));
    EXPECT_EQ(dir.getCacheDir(), tmp.file("cache") + "/OrrelisOS_x64");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "cache" / "OrrelisOS_x64"));
}

TEST(VXDirLinuxTest, MissingOrRelativeXdgFoldersFallBackUnderHome)
{
    vxtest::TempDir tmp;
    ScopedEnv home("HOME", tmp.file("home"));
    ScopedEnv data("XDG_DATA_HOME", tmp.file("missing"));
    ScopedEnv cache("XDG_CACHE_HOME", std::string("relative/cache"));
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    VXDir_Linux dir;
    EXPECT_EQ(dir.getOSUserDir(), tmp.file("home") + "/.local/share");
    EXPECT_EQ(dir.getOSCacheDir(), tmp.file("home") + "/.cache");
    EXPECT_EQ(dir.getOSConfigDir(), tmp.file("home") + "/.config");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "home" / ".local" / "share"));
    // Child programs see the folders we settled on.
    EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), dir.getOSUserDir());
    EXPECT_EQ(std::string(std::getenv("XDG_CACHE_HOME")), dir.getOSCacheDir());
}

TEST(VXDirLinuxTest, NoUsableUserFoldersMeansTheTemporaryFolder)
{
    vxtest::TempDir tmp;
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "notafolder", "x"));
    // A home below a plain file can never be made.
    ScopedEnv home("HOME", tmp.file("notafolder") + "/home");
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    VXDir_Linux dir;
    EXPECT_EQ(dir.getTempDir(), VXDir_Linux().getTempDir());
    EXPECT_EQ(dir.getOSUserDir(), dir.getTempDir());
    EXPECT_EQ(dir.getOSCacheDir(), dir.getTempDir());
    EXPECT_EQ(dir.getCacheDir(), dir.getTempDir() + "/OrrelisOS_x64");
}

TEST(VXDirLinuxTest, ExecutableComesFromTheProcess)
{
    VXDir_Linux dir;
    EXPECT_EQ(dir.getExecutablePathAndName(), fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(dir.getExecutableDir() + "/" + dir.getExecutableFilename(), dir.getExecutablePathAndName());
    EXPECT_EQ(dir.getWorkingDir(), fs::current_path().string());
    EXPECT_EQ(dir.getCurPath(), fs::current_path().string());
    EXPECT_EQ(dir.getPluginDir(), dir.getExecutableDir() + "/vxplugin");
    EXPECT_EQ(dir.getPluginFilename("media"), dir.getExecutableDir() + "/vxplugin/media.so");
    EXPECT_EQ(dir.getPluginLauncher(), dir.getExecutableDir() + "/VEDedazu");
}

TEST(VXDirLinuxTest, WorkingFolderWithSkinsAndSettingsHoldsTheReadOnlyData)
{
    vxtest::TempDir tmp;
    fs::create_directories(tmp.path() / "both" / "skins");
    fs::create_directories(tmp.path() / "both" / "app_settings");
    fs::create_directories(tmp.path() / "one" / "skins");
    {
        ScopedCwd cwd(tmp.path() / "both");
        VXDir_Linux dir;
        EXPECT_EQ(dir.getAppRODataDir(), fs::current_path().string());
        EXPECT_EQ(dir.getSkinBaseDir(), fs::current_path().string() + "/skins");
    }
    {
        ScopedCwd cwd(tmp.path() / "one");
        VXDir_Linux dir;
        EXPECT_EQ(dir.getAppRODataDir(), dir.getExecutableDir());
    }
}

TEST(VXDirLinuxTest, InitAppDirsMakesTheUserFolders)
{
    vxtest::TempDir tmp;
    fs::create_directories(tmp.path() / "data");
    fs::create_directories(tmp.path() / "cache");
    ScopedEnv data("XDG_DATA_HOME", tmp.file("data"));
    ScopedEnv cache("XDG_CACHE_HOME", tmp.file("cache"));
    VXDir_Linux dir;
    dir.initAppDirs("MyApp", tmp.file("ro"));
    EXPECT_EQ(dir.getAppName(), "MyApp");
    EXPECT_EQ(dir.getOSUserAppDir(), tmp.file("data") + "/MyApp");
    EXPECT_EQ(dir.getAppRODataDir(), tmp.file("ro"));
    EXPECT_EQ(dir.getSkinBaseDir(), tmp.file("ro") + "/skins");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "data" / "MyApp" / "logs"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "data" / "MyApp" / "user_settings"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "cache" / "OrrelisOS_x64"));
    EXPECT_EQ(dir.getCAFile(), dir.getExecutableDir() + "/ca-bundle.crt");
}

TEST(VXDirLinuxTest, UnmakeableAppFolderFallsBackToTheUserFolder)
{
    vxtest::TempDir tmp;
    fs::create_directories(tmp.path() / "data");
    // A plain file in the way of the application folder.
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "data" / "MyApp", "x"));
    ScopedEnv data("XDG_DATA_HOME", tmp.file("data"));
    VXDir_Linux dir;
    vxtest::LogCapture log;
    dir.initAppDirs("MyApp");
    EXPECT_TRUE(log.contains("Couldn't create app user dir " + tmp.file("data") + "/MyApp"));
    EXPECT_TRUE(log.contains("Default to base dir" + tmp.file("data")));
    EXPECT_EQ(dir.getOSUserAppDir(), tmp.file("data"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "data" / "logs"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "data" / "user_settings"));
}

TEST(VXDirLinuxTest, CountingIncludesDotEntriesThatEnumerationSkips)
{
    vxtest::TempDir tmp;
    for (const char* name : {"a.txt", "b.txt", "c.log"})
    {
        ASSERT_TRUE(vxtest::writeFile(tmp.path() / name, "x"));
    }
    const std::string folder = tmp.path().string() + "/";
    VXDir_Linux dir;
    EXPECT_EQ(dir.countFilesInDir(folder, "*"), 5u);
    EXPECT_EQ(dir.countFilesInDir(folder, "*.txt"), 2u);
    EXPECT_EQ(dir.countFilesInDir(tmp.path().string(), "/*.log"), 1u);
    EXPECT_EQ(dir.countFilesInDir(folder, "*.none"), 0u);
    EXPECT_EQ(dir.countFilesInDir(tmp.file("missing") + "/", "*"), 0u);

    std::vector<std::string> names;
    std::string name;
    while (dir.getNextFileInDir(folder, "*", name))
    {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));
    // Ran out: the next call starts over.
    EXPECT_TRUE(dir.getNextFileInDir(folder, "*", name));
}

TEST(VXDirLinuxTest, AnotherPatternRestartsTheEnumeration)
{
    vxtest::TempDir tmp;
    for (const char* name : {"a.txt", "b.txt", "c.log"})
    {
        ASSERT_TRUE(vxtest::writeFile(tmp.path() / name, "x"));
    }
    const std::string folder = tmp.path().string() + "/";
    VXDir_Linux dir;
    std::string name;
    ASSERT_TRUE(dir.getNextFileInDir(folder, "*.txt", name));
    const std::string first = name;
    ASSERT_TRUE(dir.getNextFileInDir(folder, "*.log", name));
    EXPECT_EQ(name, "c.log");
    ASSERT_TRUE(dir.getNextFileInDir(folder, "*.txt", name));
    EXPECT_EQ(name, first);
}

TEST(VXDirLinuxTest, PatternMatchingNothingKeepsAnsweringFalse)
{
    vxtest::TempDir tmp;
    const std::string folder = tmp.path().string() + "/";
    VXDir_Linux dir;
    std::string name = "stale";
    EXPECT_FALSE(dir.getNextFileInDir(folder, "*.xml", name));
    EXPECT_TRUE(name.empty());
    // A file that appears later is not seen until another pattern was asked for.
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "new.xml", "x"));
    EXPECT_FALSE(dir.getNextFileInDir(folder, "*.xml", name));
    EXPECT_FALSE(dir.getNextFileInDir(folder, "*.none", name));
    EXPECT_TRUE(dir.getNextFileInDir(folder, "*.xml", name));
    EXPECT_EQ(name, "new.xml");
}

TEST(VXDirLinuxTest, PrelogWritesWhenAsked)
{
    // The start-up log opens once per process, so a child process shows it.
    vxtest::TempDir tmp;
    const std::string log = tmp.file("prelog.txt");
    ScopedEnv prelog("PRELOG", log);
    ScopedEnv filter("GTEST_FILTER", std::nullopt);
    int status = -1;
    vxtest::runCommand("'" + fs::read_symlink("/proc/self/exe").string() +
                           "' --gtest_filter=VXDirLinuxTest.ExecutableComesFromTheProcess >/dev/null 2>&1",
                       &status);
    EXPECT_EQ(status, 0);
    const std::string text = vxtest::readFile(log);
    EXPECT_EQ(text.rfind(std::string(72, '=') + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("XDG_DATA_HOME='"), std::string::npos);
    EXPECT_NE(text.find("mOSUserDir='"), std::string::npos);
}
