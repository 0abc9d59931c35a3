// The string table: reading a strings file, substitutions, and what a missing name or a bad file gives.
#include "vxtrans.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(VXTransTest, ReadsNamedTextsAndSubstitutes)
{
    VXTrans::clear();
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.file("strings.xml"),
                                  "<?xml version=\"1.0\" ?>\n<strings>\n"
                                  "  <string name=\"Plain\">Lost the region.</string>\n"
                                  "  <string name=\"Greeting\">Hello [NAME], [NAME]!</string>\n"
                                  "  <string>nameless</string>\n"
                                  "</strings>\n"));
    ASSERT_TRUE(VXTrans::parseStrings(dir.file("strings.xml")));
    EXPECT_EQ(VXTrans::getString("Plain"), "Lost the region.");
    EXPECT_EQ(VXTrans::getString("Greeting", {{"[NAME]", "[NAME]x"}}), "Hello [NAME]x, [NAME]x!");
    EXPECT_EQ(VXTrans::getString("Absent"), "MissingString(Absent)");

    // A file that is no strings file leaves the table as it was.
    ASSERT_TRUE(vxtest::writeFile(dir.file("other.xml"), "<?xml version=\"1.0\" ?>\n<panel/>\n"));
    EXPECT_FALSE(VXTrans::parseStrings(dir.file("other.xml")));
    EXPECT_FALSE(VXTrans::parseStrings(dir.file("missing.xml")));
    EXPECT_EQ(VXTrans::getString("Plain"), "Lost the region.");
    VXTrans::clear();
}

TEST(VXTransTest, TheApplicationStringsFileReads)
{
    VXTrans::clear();
    const std::string path =
        (std::filesystem::path(VX_TEST_DATA_DIR) / "../../../newview/skins/default/xui/en/strings.xml").lexically_normal();
    ASSERT_TRUE(VXTrans::parseStrings(path));
    std::string text;
    EXPECT_TRUE(VXTrans::findString(text, "AgentLostConnection"));
    EXPECT_FALSE(text.empty());
    VXTrans::clear();
}
