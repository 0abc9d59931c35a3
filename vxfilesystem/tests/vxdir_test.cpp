// Directory service: joining, location prefixes, name helpers, listings and deletion, account folders,
// the cache folder choice and the dump folder.
#include "vxdir.h"

#include "vxdirtestutil.h"
#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST(VXDirTest, JoiningLeavesOneDelimiterBetweenParts)
{
    TestDir dir;
    struct Case
    {
        const char* base;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},  {"", "b", "b"},          {"a", "", "a"},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"a//", "//b", "a///b"}, {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dir.add(c.base, c.name), c.joined) << c.base << " + " << c.name;
        std::string path = c.base;
        dir.append(path, c.name);
        EXPECT_EQ(path, c.joined);
    }
    EXPECT_EQ(dir.add("a", "b/", "/c"), "a/b/c");
}

TEST(VXDirTest, ExpandedFilenamesJoinPrefixSubfoldersAndName)
{
    TestDir dir;
    dir.mOSUserAppDir = "/home/u/app";
    dir.mAppRODataDir = "/opt/app";
    dir.mTempDir = "/tmp";

    struct Case
    {
        EVXPath location;
        const char* subdir1;
        const char* subdir2;
        const char* filename;
        const char* expected;
    };
    const Case cases[] = {
        {VX_PATH_LOGS, "", "", "", "/home/u/app/logs/"},
        {VX_PATH_LOGS, "", "", "viewer.log", "/home/u/app/logs/viewer.log"},
        {VX_PATH_USER_SETTINGS, "", "sub", "s.xml", "/home/u/app/user_settings/sub/s.xml"},
        {VX_PATH_APP_SETTINGS, "a", "b", "c", "/opt/app/app_settings/a/b/c"},
        {VX_PATH_HY_RESOURCES, "", "", "r", "/opt/app/hy_resources/r"},
        {VX_PATH_HELP, "", "", "h.html", "help/h.html"},
        {VX_PATH_TEMP, "", "", "t", "/tmp/t"},
        {VX_PATH_NONE, "", "", "", ""},
        {VX_PATH_NONE, "", "", "file", "/file"},
        {VX_PATH_PER_KW_ACCOUNT, "", "", "settings.xml", ""},
        {VX_PATH_PER_ACCOUNT_CHAT_LOGS, "", "", "chat.txt", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dir.getExpandedFilename(c.location, c.subdir1, c.subdir2, c.filename), c.expected)
            << VXDir::getLocationName(c.location) << " " << c.filename;
    }
    EXPECT_EQ(dir.getExpandedFilename(VX_PATH_APP_SETTINGS, "sub", "f"), "/opt/app/app_settings/sub/f");
}

TEST(VXDirTest, LocationWithoutPrefixWarnsAndStaysRelativeToRoot)
{
    TestDir dir;
    vxtest::LogCapture log;
    EXPECT_EQ(dir.getExpandedFilename(static_cast<EVXPath>(13), "file"), "/file");
    EXPECT_TRUE(log.contains("Invalid EVXPath value 13, '', '', 'file': prefix is empty, possible bad filename"))
        << log.text();
    EXPECT_EQ(dir.getExpandedFilename(VX_PATH_LAST, "x"), "/x");
    EXPECT_TRUE(log.contains("VX_PATH_LAST, '', '', 'x': prefix is empty"));
}

TEST(VXDirTest, LocationNamesCoverTheTableOnly)
{
    EXPECT_EQ(VXDir::getLocationName(VX_PATH_NONE), "VX_PATH_NONE");
    EXPECT_EQ(VXDir::getLocationName(VX_PATH_TOP_SKINTHEME), "VX_PATH_TOP_SKINTHEME");
    EXPECT_EQ(VXDir::getLocationName(VX_PATH_LAST), "VX_PATH_LAST");
    for (int code : {13, 19, 21, 22, -1, 24})
    {
        EXPECT_EQ(VXDir::getLocationName(code), "Invalid EVXPath value " + std::to_string(code));
    }
}

TEST(VXDirTest, NamePartsFollowTheLastDelimiterAndDot)
{
    TestDir dir;
    struct Case
    {
        const char* path;
        const char* base;
        const char* stripped;
        const char* folder;
        const char* extension;
    };
    const Case cases[] = {
        {"/a/b/file.txt", "file.txt", "file", "/a/b", "txt"},
        {"/a/b/.hidden", ".hidden", ".hidden", "/a/b", ""},
        {"/a/b/two.dots.PNG", "two.dots.PNG", "two.dots", "/a/b", "png"},
        {"/a.dir/noext", "noext", "noext", "/a.dir", ""},
        {"plain", "plain", "plain", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dir.baseFileName(c.path), c.base) << c.path;
        EXPECT_EQ(dir.baseFileName(c.path, true), c.stripped) << c.path;
        EXPECT_EQ(dir.dirName(c.path), c.folder) << c.path;
        EXPECT_EQ(dir.getExtension(c.path), c.extension) << c.path;
    }
}

TEST(VXDirTest, ScrubbingReplacesOnlyTheNineReservedCharacters)
{
    EXPECT_EQ(VXDir::scrubFileName("a:b/c?d"), "a_b_c_d");
    EXPECT_EQ(VXDir::scrubFileName("\\/:*?\"<>|"), "_________");
    EXPECT_EQ(VXDir::scrubFileName("ok name.txt"), "ok name.txt");
}

TEST(VXDirTest, TempFilenamesAreFreshAndNotCreated)
{
    TestDir dir;
    dir.mTempDir = "/tmp/x";
    const std::string a = dir.getTempFilename();
    const std::string b = dir.getTempFilename();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), std::string("/tmp/x/").size() + 36 + 4);
    EXPECT_EQ(a.rfind("/tmp/x/", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
    EXPECT_FALSE(dir.fileExists(a));
}

TEST(VXDirTest, FindFileReturnsTheFirstFolderHoldingTheFile)
{
    vxtest::TempDir tmp;
    TestDir dir;
    fs::create_directories(tmp.path() / "one");
    fs::create_directories(tmp.path() / "two");
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "two" / "f", "x"));
    const std::string one = (tmp.path() / "one").string();
    const std::string two = (tmp.path() / "two").string();
    EXPECT_EQ(dir.findFile("f", "", one, two), two + "/f");
    EXPECT_EQ(dir.findFile("missing", one, two), "");
    EXPECT_EQ(dir.findFile("", std::vector<std::string>{"", one}), one);
}

TEST(VXDirTest, ListingsSeparateFilesFromFolders)
{
    vxtest::TempDir tmp;
    TestDir dir;
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "a.txt", "x"));
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "b", "x"));
    fs::create_directories(tmp.path() / "sub" / "deeper");
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "sub" / "inner", "x"));
    const std::string folder = tmp.path().string();

    EXPECT_EQ(sorted(dir.listFilesInDirectory(folder)), (std::vector<std::string>{"a.txt", "b"}));
    EXPECT_EQ(dir.listSubdirectories(folder), std::vector<std::string>{"sub"});
    EXPECT_TRUE(dir.listFilesInDirectory(tmp.file("missing")).empty());
    EXPECT_TRUE(dir.listFilesInDirectory(tmp.file("a.txt")).empty());
    EXPECT_TRUE(dir.listSubdirectories(tmp.file("missing")).empty());
}

TEST(VXDirTest, DeleteFilesInDirRemovesMatchingFilesAndCountsFolders)
{
    vxtest::TempDir tmp;
    TestDir dir;
    EXPECT_EQ(dir.deleteFilesInDir(tmp.file("missing"), "*"), 0u);

    for (const char* name : {"1.log", "2.log", "3.txt"})
    {
        ASSERT_TRUE(vxtest::writeFile(tmp.path() / name, "x"));
    }
    fs::create_directory(tmp.path() / "sub");
    EXPECT_EQ(dir.deleteFilesInDir(tmp.path().string(), "*"), 4u);
    EXPECT_EQ(dir.listFilesInDirectory(tmp.path().string()).size(), 0u);
    EXPECT_TRUE(fs::is_directory(tmp.path() / "sub"));

    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "keep.txt", "x"));
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "go.log", "x"));
    EXPECT_EQ(dir.deleteFilesInDir(tmp.path().string(), "*.log"), 1u);
    EXPECT_TRUE(fs::exists(tmp.path() / "keep.txt"));

    vxtest::LogCapture log;
    dir.deleteFilesInDir(tmp.path().string(), "/*.none");
    EXPECT_TRUE(log.contains("Invalid file mask: /*.none"));
}

TEST(VXDirTest, FileThatCannotBeRemovedIsRetriedThenEndsTheDeletion)
{
    if (!vxtest::haveProgram("chattr"))
    {
        GTEST_SKIP() << "chattr is needed to make a file that cannot be removed";
    }
    vxtest::TempDir tmp;
    TestDir dir;
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "stuck.log", "x"));
    int status = -1;
    vxtest::runCommand("chattr +i '" + tmp.file("stuck.log") + "' 2>/dev/null", &status);
    if (status != 0)
    {
        GTEST_SKIP() << "the file system does not take the immutable flag";
    }
    vxtest::LogCapture log;
    EXPECT_EQ(dir.deleteFilesInDir(tmp.path().string(), "*.log"), 0u);
    vxtest::runCommand("chattr -i '" + tmp.file("stuck.log") + "'", &status);
    EXPECT_TRUE(log.contains("Problem removing " + tmp.file("stuck.log") + " - errorcode: " + std::to_string(EPERM) +
                             " attempt 5"))
        << log.text();
    EXPECT_TRUE(log.contains("Failed to remove " + tmp.file("stuck.log")));
    EXPECT_TRUE(fs::exists(tmp.path() / "stuck.log"));
}

TEST(VXDirTest, DeleteDirAndContentsCountsWhatWentAndLeavesFiles)
{
    vxtest::TempDir tmp;
    TestDir dir;
    fs::create_directory(tmp.path() / "empty");
    EXPECT_EQ(dir.deleteDirAndContents((tmp.path() / "empty").string()), 0u);
    EXPECT_FALSE(fs::exists(tmp.path() / "empty"));

    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "plain", "x"));
    EXPECT_EQ(dir.deleteDirAndContents(tmp.file("plain")), 0u);
    EXPECT_TRUE(fs::exists(tmp.path() / "plain"));
    EXPECT_EQ(dir.deleteDirAndContents(tmp.file("missing")), 0u);

    fs::create_directories(tmp.path() / "full" / "sub");
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "full" / "sub" / "f", "x"));
    // The folder itself, its sub-folder and the file.
    EXPECT_EQ(dir.deleteDirAndContents((tmp.path() / "full").string()), 3u);
    EXPECT_FALSE(fs::exists(tmp.path() / "full"));
}

TEST(VXDirTest, AccountFoldersAreNormalisedAndSuffixedOffTheMainGrid)
{
    TestDir dir;
    dir.mOSUserAppDir = "/home/u/app";
    dir.mChatLogsDir = "/chat";

    struct Case
    {
        const char* user;
        const char* grid;
        const char* userDir;
        const char* chatDir;
    };
    const Case cases[] = {
        {"Some Body", "Aervale", "/home/u/app/some_body", "/chat/some_body"},
        {"Some Body", "AERVALE", "/home/u/app/some_body", "/chat/some_body"},
        {"Some Body", "", "/home/u/app/some_body", "/chat/some_body"},
        {"Some Body", "Other Grid", "/home/u/app/some_body.other_grid", "/chat/some_body.other_grid"},
        // Names from outside never reach another folder.
        {"../../etc", "a/b", "/home/u/app/.._.._etc.a_b", "/chat/.._.._etc.a_b"},
        {"..", "", "/home/u/app/__", "/chat/__"},
    };
    for (const Case& c : cases)
    {
        dir.setVarrowUserDir(c.user, c.grid);
        dir.setPerAccountChatLogsDir(c.user, c.grid);
        EXPECT_EQ(dir.getVarrowUserDir(), c.userDir) << c.user << "@" << c.grid;
        EXPECT_EQ(dir.getPerAccountChatLogsDir(), c.chatDir) << c.user << "@" << c.grid;
    }
    EXPECT_EQ(dir.getExpandedFilename(VX_PATH_PER_KW_ACCOUNT, "s.xml"), "/home/u/app/__/s.xml");
    EXPECT_EQ(dir.getExpandedFilename(VX_PATH_PER_ACCOUNT_CHAT_LOGS, "c.txt"), "/chat/__/c.txt");
}

TEST(VXDirTest, ChatLogsFolderIgnoresAnEmptyPath)
{
    TestDir dir;
    dir.setChatLogsDir("/chat");
    vxtest::LogCapture log;
    dir.setChatLogsDir("");
    EXPECT_EQ(dir.getChatLogsDir(), "/chat");
    EXPECT_TRUE(log.contains("Invalid name for VXDir::setChatLogsDir"));
}

TEST(VXDirTest, EmptyAccountNameIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestDir dir;
            dir.setVarrowUserDir("", "grid");
        },
        "NULL name for VXDir::setVarrowUserDir");
}

TEST(VXDirTest, CacheFolderChoiceNeedsAWritableFolder)
{
    vxtest::TempDir tmp;
    TestDir dir;
    dir.mDefaultCacheDir = tmp.file("default");
    const std::string chosen = tmp.file("chosen");
    // A file of the user's that happens to carry the probe's old name stays untouched.
    fs::create_directory(chosen);
    ASSERT_TRUE(vxtest::writeFile(fs::path(chosen) / "temp", "precious"));

    EXPECT_TRUE(dir.setCacheDir(chosen));
    EXPECT_EQ(dir.getCacheDir(), chosen);
    EXPECT_EQ(dir.getCacheDir(true), tmp.file("default"));
    EXPECT_EQ(vxtest::readFile(fs::path(chosen) / "temp"), "precious");
    EXPECT_EQ(dir.listFilesInDirectory(chosen), std::vector<std::string>{"temp"});

    // Below a plain file no folder can be made.
    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "file", "x"));
    EXPECT_FALSE(dir.setCacheDir(tmp.file("file") + "/cache"));
    EXPECT_EQ(dir.getCacheDir(), chosen);

    EXPECT_TRUE(dir.setCacheDir(""));
    EXPECT_EQ(dir.getExpandedFilename(VX_PATH_CACHE, ""), tmp.file("default") + "/");
}

TEST(VXDirTest, SoundCacheFollowsTheCacheUnlessAWritableFolderIsGiven)
{
    vxtest::TempDir tmp;
    TestDir dir;
    dir.mDefaultCacheDir = tmp.file("cache");
    vxtest::LogCapture log;
    EXPECT_TRUE(dir.setSoundCacheDir(""));
    EXPECT_EQ(dir.getSoundCacheDir(), tmp.file("cache"));
    EXPECT_TRUE(log.contains("Setting sound cache directory: " + tmp.file("cache")));

    EXPECT_TRUE(dir.setSoundCacheDir(tmp.file("sounds")));
    EXPECT_EQ(dir.getExpandedFilename(VX_PATH_SOUND_CACHE, "s.ogg"), tmp.file("sounds") + "/s.ogg");

    ASSERT_TRUE(vxtest::writeFile(tmp.path() / "file", "x"));
    EXPECT_FALSE(dir.setSoundCacheDir(tmp.file("file") + "/sounds"));
    EXPECT_EQ(dir.getSoundCacheDir(), tmp.file("cache"));
}

TEST(VXDirTest, DefaultCacheFolderFallsBackThroughTheUserFolders)
{
    TestDir dir;
    dir.mOSCacheDir = "/c";
    EXPECT_EQ(dir.buildDefaultCacheDir(), "/c/OrrelisOS_x64");
    dir.mOSCacheDir.clear();
    dir.mOSUserAppDir.clear();
    EXPECT_EQ(dir.buildDefaultCacheDir(), "data");
    dir.mOSUserAppDir = "/u/app";
    EXPECT_EQ(dir.buildDefaultCacheDir(), "/u/app/cache");
}

TEST(VXDirTest, DumpFolderIsMadeOncePerRun)
{
    vxtest::TempDir tmp;
    TestDir dir;
    dir.mOSUserAppDir = tmp.path().string();
    fs::create_directory(tmp.path() / "logs");
    ScopedDirService service(&dir);

    // One folder per process: when an earlier test of this run made it, it stays that one.
    const bool madeHere = !VXDir::dumpDirExists();
    const std::string first = VXDir::getDumpDir();
    EXPECT_TRUE(VXDir::dumpDirExists());
    EXPECT_EQ(VXDir::getDumpDir(), first);
    if (madeHere)
    {
        EXPECT_EQ(first.rfind(tmp.path().string() + "/logs/dump-", 0), 0u) << first;
        EXPECT_TRUE(fs::is_directory(first));
    }
    EXPECT_EQ(dir.getExpandedFilename(VX_PATH_DUMP, "d"), first + "/d");
    EXPECT_EQ(dir.getDumpLogsFilename("x.log"), tmp.path().string() + "/logs/dump_logs/x.log");
}

TEST(VXDirTest, DumpOfCurrentDirectoriesListsEachFolder)
{
    TestDir dir;
    dir.mAppRODataDir = "/opt/ro";
    vxtest::LogCapture log;
    dir.dumpCurrentDirectories(1);
    EXPECT_TRUE(log.contains("Current Directories:"));
    EXPECT_TRUE(log.contains("  AppRODataDir:          /opt/ro"));
    EXPECT_TRUE(log.contains("  SkinThemeDir:          "));
    // A level that would end the program is written as a warning.
    dir.dumpCurrentDirectories(7);
    EXPECT_TRUE(log.contains("WARNING"));
}
