// Glob masks: their translation, which names they list, and iterators on folders that cannot be listed.
#include "vxdiriterator.h"

#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
std::set<std::string> listMatches(const std::string& dir, const std::string& mask)
{
    VXDirIterator iter(dir, mask);
    std::set<std::string> names;
    std::string name;
    while (iter.next(name))
    {
        names.insert(name);
    }
    EXPECT_TRUE(name.empty());
    return names;
}
} // namespace

TEST(VXDirIteratorTest, GlobTranslationFollowsShellRules)
{
    struct Case
    {
        const char* glob;
        const char* regex;
    };
    const Case cases[] = {
        {"*.xml", "[^.].*\\.xml"},
        {"a{b,c}?", "a(b|c)."},
        {"x\\?", "x\\?"},
        {"a,b.txt", "a,b\\.txt"},
        {"[!x]*", "[^x].*"},
        {"a!b", "a!b"},
        {"f(1)+$^|", "f\\(1\\)\\+\\$\\^\\|"},
        {"a\\*", "a\\*"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(glob_to_regex(c.glob), c.regex) << c.glob;
    }
}

TEST(VXDirIteratorTest, UnbalancedBracesWarnAndStillTranslate)
{
    vxtest::LogCapture log;
    EXPECT_EQ(glob_to_regex("a}"), "a)");
    EXPECT_TRUE(log.contains("glob_to_regex: Closing brace without an equivalent opening brace: a}"));
    EXPECT_EQ(glob_to_regex("{a"), "(a");
    EXPECT_TRUE(log.contains("glob_to_regex: Unterminated brace expression: {a"));
}

TEST(VXDirIteratorTest, MasksSelectTheMatchingNames)
{
    vxtest::TempDir dir;
    for (const char* name :
         {"a.xml", ".hidden.xml", "a.XML", "a.xml.bak", "gpu_table.txt", ".gpu.txt", "gpu.log", "screen_last.png",
          "screen_last", "screen_lastxpng", "a.txt", "b.txt", "c.txt", "a,b.txt", "q?.txt", "qx.txt", "x1.txt"})
    {
        ASSERT_TRUE(vxtest::writeFile(dir.path() / name, "x"));
    }
    std::filesystem::create_directory(dir.path() / "b.xml");
    const std::string folder = dir.path().string();

    struct Case
    {
        const char* mask;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"*.xml", {"a.xml", "b.xml"}},
        {"gpu*.txt", {"gpu_table.txt"}},
        {"screen_last*.*", {"screen_last.png"}},
        {"{a,b}.txt", {"a.txt", "b.txt"}},
        {"a,b.txt", {"a,b.txt"}},
        {"q\\?.txt", {"q?.txt"}},
        {"[!abcgqs.]*.txt", {"x1.txt"}},
        {"nothing*", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(listMatches(folder, c.mask), c.expected) << c.mask;
    }
}

TEST(VXDirIteratorTest, EachMatchIsHandedOutOnce)
{
    vxtest::TempDir dir;
    for (const char* name : {"1.log", "2.log", "3.log", "4.txt"})
    {
        ASSERT_TRUE(vxtest::writeFile(dir.path() / name, ""));
    }
    VXDirIterator iter(dir.path().string(), "*.log");
    std::vector<std::string> names;
    std::string name;
    while (iter.next(name))
    {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.log", "2.log", "3.log"}));
    EXPECT_FALSE(iter.next(name));
    EXPECT_FALSE(iter.next(name));
}

TEST(VXDirIteratorTest, FolderThatCannotBeListedMakesAnInvalidIterator)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.path() / "file", "x"));
    for (const std::string& path : {dir.file("missing"), dir.file("file")})
    {
        vxtest::LogCapture log;
        VXDirIterator iter(path, "*");
        EXPECT_TRUE(log.contains("Invalid path: \"" + path + "\"")) << log.text();
        std::string name = "stale";
        EXPECT_FALSE(iter.next(name));
        EXPECT_TRUE(name.empty());
        EXPECT_TRUE(log.contains("The iterator is not correctly initialized."));
    }
}

TEST(VXDirIteratorTest, MaskThatIsNoRegularExpressionMakesAnInvalidIterator)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.path() / "a)", "x"));
    vxtest::LogCapture log;
    VXDirIterator iter(dir.path().string(), "a}");
    EXPECT_TRUE(log.contains("\"a)\" is not a valid regular expression: ")) << log.text();
    std::string name;
    EXPECT_FALSE(iter.next(name));
}
