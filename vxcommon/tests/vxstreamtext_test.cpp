// Tests of consuming expected literals from streams and escaping text for one line.
#include "vxstreamtext.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(VXStreamTextTest, ConsumesExpectedLiteralsExactly)
{
    struct Case
    {
        std::string input;
        const char* expected;
        bool ok;
        std::string rest;
    };
    const Case cases[] = {
        {"{\nname", "{\n", true, "name"}, {"{ \n", "{\n", false, "\n"}, // fails at the blank, which is consumed
        {"abc", "", true, "abc"},         {"ab", "abc", false, ""},
        {"  x", "x", false, " x"}, // white space is not skipped
    };
    for (const Case& c : cases)
    {
        std::istringstream in(c.input);
        in >> c.expected;
        EXPECT_EQ(!in.fail(), c.ok) << c.input;
        in.clear();
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rest, c.rest) << c.input;
    }
    std::istringstream chained("v 1");
    int version = 0;
    EXPECT_TRUE(static_cast<bool>(chained >> "v " >> version));
    EXPECT_EQ(version, 1);
}

TEST(VXStreamTextTest, EscapesBackslashesAndLineFeeds)
{
    std::string text = "a\\b\nc";
    vx_escape_for_text_line(text);
    EXPECT_EQ(text, "a\\\\b\\nc");
    std::string plain = "plain";
    vx_escape_for_text_line(plain);
    EXPECT_EQ(plain, "plain");
    std::string both = "\\\n";
    vx_escape_for_text_line(both);
    EXPECT_EQ(both.size(), 4u);
}
