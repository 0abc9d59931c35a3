// Tests of the operating-system description, from recorded systems and from the running one.
#include "vxosinfo.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <sstream>

TEST(VXOSInfoTest, ParsesOsReleaseQuoting)
{
    const std::string text = "# comment line\n"
                             "NAME=\"Debian GNU/Linux\"\n"
                             "ID=debian\n"
                             "PRETTY_NAME='Single \"quoted\"'\n"
                             "VERSION=\"12 \\\"bookworm\\\" \\$HOME \\n\"\n"
                             "  SPACED = no\n"
                             "BAD-KEY=x\n"
                             "UNCLOSED=\"open\n"
                             "=novalue\n"
                             "EMPTY=\n"
                             "ESCAPED=a\\ b\n"
                             "HOME_URL=\"https://example.org/\"";
    const auto fields = vx_parse_os_release(text);
    const std::map<std::string, std::string> expected = {
        {"NAME", "Debian GNU/Linux"},
        {"ID", "debian"},
        {"PRETTY_NAME", "Single \"quoted\""},
        {"VERSION", "12 \"bookworm\" $HOME \\n"},
        {"EMPTY", ""},
        {"ESCAPED", "a b"},
        {"HOME_URL", "https://example.org/"},
    };
    EXPECT_EQ(fields, expected);
}

TEST(VXOSInfoTest, DescribesSystemsInOneShape)
{
    struct Case
    {
        const char* label;
        VXOSFacts facts;
        const char* shortName;
        const char* fullName;
        const char* versionText;
    };
    const Case cases[] = {
        {"distribution on x86-64",
         {"Linux", "6.1.0-18-amd64", "x86_64", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"},
         "Debian GNU/Linux 12 (bookworm) 64-bit",
         "Debian GNU/Linux 12 (bookworm) 64-bit (Kernel 6.1.0-18-amd64)",
         "6.1.0"},
        {"32-bit processor",
         {"Linux", "5.10.0", "i686", "PRETTY_NAME=\"Old Linux\"\n"},
         "Old Linux 32-bit",
         "Old Linux 32-bit (Kernel 5.10.0)",
         "5.10.0"},
        {"Arm machine: no architecture word",
         {"Linux", "6.8.0-1004-raspi", "aarch64", "PRETTY_NAME=\"Ubuntu 24.04 LTS\"\n"},
         "Ubuntu 24.04 LTS",
         "Ubuntu 24.04 LTS (Kernel 6.8.0-1004-raspi)",
         "6.8.0"},
        {"no pretty name",
         {"Linux", "6.6.7-arch1-1", "x86_64", "NAME=\"Arch Linux\"\nVERSION=\"rolling\"\n"},
         "Arch Linux rolling 64-bit",
         "Arch Linux rolling 64-bit (Kernel 6.6.7-arch1-1)",
         "6.6.7"},
        {"no os-release file", {"Linux", "4.19", "x86_64", ""}, "Linux 64-bit", "Linux 64-bit (Kernel 4.19)", "4.19.0"},
        {"nothing known", {"", "", "", ""}, "Unknown operating system", "Unknown operating system", "0.0.0"},
        {"control characters and an overflowing version",
         {"Linux", "99999999999.2.70000", "x86_64", "PRETTY_NAME=\"Bad\tName\x1b[31m\"\n"},
         "Bad Name [31m 64-bit",
         "Bad Name [31m 64-bit (Kernel 99999999999.2.70000)",
         "0.2.4464"},
    };
    for (const Case& c : cases)
    {
        const VXOSDescription description = VXOSDescription::describe(c.facts);
        EXPECT_EQ(description.mShortName, c.shortName) << c.label;
        EXPECT_EQ(description.mFullName, c.fullName) << c.label;
        EXPECT_EQ(description.mVersionText, c.versionText) << c.label;
        EXPECT_EQ(description.mBitness, 64) << c.label;
    }
}

TEST(VXOSInfoTest, CutsOverlongNamesOnCharacterBoundary)
{
    std::string longName;
    for (int i = 0; i < 150; ++i)
    {
        longName += "\xC3\xA9"; // two bytes each
    }
    const VXOSFacts facts{"Linux", "6.1.0", "x86_64", "PRETTY_NAME=\"" + longName + "\"\n"};
    const VXOSDescription description = VXOSDescription::describe(facts);
    EXPECT_EQ(description.mShortName, longName.substr(0, 200) + " 64-bit");
}

TEST(VXOSInfoTest, RunningSystemMatchesUname)
{
    const VXOSFacts facts = VXOSDescription::readFacts();
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(facts.release, names.release);
    const VXOSDescription description = VXOSDescription::describe(facts);
    EXPECT_NE(description.mFullName.find(std::string("(Kernel ") + names.release + ")"), std::string::npos);
    EXPECT_EQ(description.mFullName.rfind(description.mShortName, 0), 0u) << "full name starts with short name";
    int status = -1;
    const std::string kernel = vxtest::runCommand("uname -r", &status);
    EXPECT_EQ(kernel.rfind(description.mVersionText, 0), 0u) << kernel;
    const std::string prettyName =
        vxtest::runCommand("sh -c '. /etc/os-release 2>/dev/null && printf %s \"$PRETTY_NAME\"'", &status);
    if (!prettyName.empty())
    {
        EXPECT_EQ(description.mShortName.rfind(prettyName, 0), 0u) << prettyName;
    }
}

TEST(VXOSInfoTest, SingletonDescribesRunningSystem)
{
    const VXOSInfo* info = VXOSInfo::getInstance();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(VXOSInfo::getInstance(), info);
    const VXOSDescription expected = VXOSDescription::describe(VXOSDescription::readFacts());
    EXPECT_EQ(info->getFullName(), expected.mFullName);
    EXPECT_EQ(info->getShortName(), expected.mShortName);
    EXPECT_EQ(info->getVersionText(), expected.mVersionText);
    EXPECT_EQ(info->getBitness(), 64);
    std::ostringstream out;
    out << *info;
    EXPECT_EQ(out.str(), info->getFullName());
}
