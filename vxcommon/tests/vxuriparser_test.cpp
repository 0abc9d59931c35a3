// Tests of VXUriParser: scheme defaulting, parts, normalising and refusal of bad addresses.
#include "vxuriparser.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

TEST(VXUriParserTest, ReadsPartsDecoded)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* host;
        const char* port;
        const char* path;
        const char* query;
        const char* fragment;
    };
    const Case cases[] = {
        {"http://Example.com:8080/a%20b?x=1+2&y=%3D#frag%21", "http", "Example.com", "8080", "/a b",
         "x=1+2&y==", "frag!"},
        {"example.com/path", "", "example.com", "", "/path", "", ""},
        {"ab", "", "ab", "", "", "", ""},
        {"https://user:pw@h/p", "https", "h", "", "/p", "", ""},
        {"ftp://[::1]:21/", "ftp", "[::1]", "21", "/", "", ""},
    };
    for (const Case& c : cases)
    {
        VXUriParser parser(c.text);
        ASSERT_TRUE(parser.parsed()) << c.text;
        parser.extractParts();
        EXPECT_EQ(parser.scheme(), c.scheme) << c.text;
        EXPECT_EQ(parser.host(), c.host) << c.text;
        EXPECT_EQ(parser.port(), c.port) << c.text;
        EXPECT_EQ(parser.path(), c.path) << c.text;
        EXPECT_EQ(parser.query(), c.query) << c.text;
        EXPECT_EQ(parser.fragment(), c.fragment) << c.text;
    }
}

TEST(VXUriParserTest, SchemeAndHostJoin)
{
    VXUriParser full("HTTPS://WWW.Example.COM/Path");
    ASSERT_TRUE(full.normalize());
    EXPECT_EQ(full.normalizedUri(), "https://www.example.com/Path");
    full.extractParts();
    std::string out = "stale";
    full.schemeAndHost(out, true);
    EXPECT_EQ(out, "https://www.example.com");
    full.joinSchemeAndHost(out, false);
    EXPECT_EQ(out, "www.example.com");

    VXUriParser bare("Host.Example/x");
    ASSERT_TRUE(bare.normalize());
    bare.extractParts();
    bare.schemeAndHost(out, true);
    EXPECT_EQ(out, "host.example");
    EXPECT_TRUE(bare.schemeAdded());
}

TEST(VXUriParserTest, NormalizeKeepsEscapes)
{
    VXUriParser parser("http://My%2Ahost/A");
    ASSERT_TRUE(parser.normalize());
    EXPECT_EQ(parser.normalizedUri(), "http://my%2Ahost/A");
}

TEST(VXUriParserTest, BadAddressIsNotParsed)
{
    for (const char* text : {"http://exa mple.com/", "http://[::1/", "ht tp://x"})
    {
        VXUriParser parser(text);
        EXPECT_FALSE(parser.parsed()) << text;
        EXPECT_FALSE(parser.normalize()) << text;
        parser.extractParts();
        EXPECT_EQ(parser.host(), "") << text;
        std::string out = "stale";
        parser.schemeAndHost(out, true);
        EXPECT_EQ(out, "") << text;
    }
}
