// Tests of VXRegex and vx_regex_match / vx_regex_search.
#include "vxregex.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

namespace
{
struct MatchCase
{
    const char* expression;
    unsigned flags;
    const char* text;
    bool match;
    bool search;
};

TEST(VXRegexTest, MatchNeedsWholeTextSearchDoesNot)
{
    const MatchCase cases[] = {
        {"abc", VXRegex::PERL, "abc", true, true},           {"abc", VXRegex::PERL, "xabcx", false, true},
        {"abc", VXRegex::PERL, "ABC", false, false},         {"abc", VXRegex::ICASE, "ABC", true, true},
        {"a.*c", VXRegex::PERL, "a-long-way-c", true, true}, {"\\.", VXRegex::PERL, "x", false, false},
        {"\\d+", VXRegex::PERL, "v12", false, true},         {"", VXRegex::PERL, "", true, true},
    };
    for (const MatchCase& c : cases)
    {
        VXRegex regex(c.expression, c.flags);
        ASSERT_TRUE(regex.isValid()) << c.expression;
        EXPECT_EQ(vx_regex_match(c.text, regex), c.match) << c.expression << " / " << c.text;
        EXPECT_EQ(vx_regex_search(c.text, regex), c.search) << c.expression << " / " << c.text;
    }
}

TEST(VXRegexTest, BadExpressionIsInvalidAndMatchesNothingWithWarning)
{
    VXRegex regex("(unclosed");
    EXPECT_FALSE(regex.isValid());
    EXPECT_FALSE(regex.getError().empty());
    vxtest::LogCapture log;
    EXPECT_FALSE(vx_regex_match("(unclosed", regex));
    EXPECT_TRUE(log.contains("error matching with '(unclosed': ")) << log.text();
    EXPECT_TRUE(log.contains("'(unclosed'")) << log.text();
}

TEST(VXRegexTest, DefaultRegexMatchesNothing)
{
    VXRegex regex;
    EXPECT_FALSE(regex.isValid());
    vxtest::LogCapture log;
    EXPECT_FALSE(vx_regex_match("", regex));
}

TEST(VXRegexTest, RunawayBacktrackingIsNoMatchWithWarning)
{
    // Nested stars against a long near-miss make the engine give up instead of running for ages.
    VXRegex regex("(.*a){30}b", VXRegex::ICASE);
    ASSERT_TRUE(regex.isValid());
    vxtest::LogCapture log;
    EXPECT_FALSE(vx_regex_match(std::string(200, 'a'), regex));
    EXPECT_TRUE(log.contains("error matching with '(.*a){30}b': ")) << log.text();
}

TEST(VXRegexTest, CopiesMatchIndependently)
{
    VXRegex original("h.llo", VXRegex::ICASE);
    VXRegex copy(original);
    VXRegex assigned;
    assigned = original;
    original = VXRegex("other");
    EXPECT_TRUE(vx_regex_match("HELLO", copy));
    EXPECT_TRUE(vx_regex_match("hallo", assigned));
    EXPECT_FALSE(vx_regex_match("hello", original));
    EXPECT_EQ(copy.getExpression(), "h.llo");
}
} // namespace
