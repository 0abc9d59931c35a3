// Tests of the text-stream helpers.
#include "vxstreamtools.h"

#include <gtest/gtest.h>

TEST(VXStreamToolsTest, UnescapeUndoesBackslashAndLineFeedOnly)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a\\nb", "a\nb"},
        {"a\\\\b", "a\\b"},
        {"\\\\n", "\\n"},     // the produced backslash does not start a new pair
        {"\\\\\\n", "\\\n"},  // backslash pair, then an escaped line feed
        {"tab\\t", "tab\\t"}, // other escapes stay as two characters
        {"end\\", "end\\"},   // a lone backslash at the end stays
        {"\\n\\n", "\n\n"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.in;
        vx_unescape_string(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}
