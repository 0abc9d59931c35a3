// Tests of VXURI splitting, accessors, percent-decoding and escaping.
#include "vxuri.h"

#include "vxsd.h"

#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

TEST(VXURITest, SplitsSchemeAuthorityPathAndQuery)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* authority;
        const char* path;
        const char* query;
    };
    const Case cases[] = {
        {"http://h:8080/a/b%20c?x=1&y", "http", "h:8080", "/a/b c", "x=1&y"},
        {"http://h?x=1", "http", "h", "", "x=1"},
        {"http://h", "http", "h", "", ""},
        {"https://h/p?q=/x", "https", "h", "/p", "q=/x"},
        {"http://h?q=/x", "http", "h", "", "q=/x"},
        {"http:h/p?x", "http", "", "", ""},
        {"HTTP://h/p", "HTTP", "", "", ""},
        {"about:blank?x", "about", "", "blank", "x"},
        {"mailto:someone@example.com?subject=hi", "mailto", "", "", ""},
        {"no colon here", "", "", "", ""},
        {"x-grid-location-info://grid/region/1/2/3", "x-grid-location-info", "grid", "/region/1/2/3", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        const VXURI uri(c.text);
        EXPECT_EQ(uri.scheme(), c.scheme) << c.text;
        EXPECT_EQ(uri.authority(), c.authority) << c.text;
        EXPECT_EQ(uri.path(), c.path) << c.text;
        EXPECT_EQ(uri.query(), c.query) << c.text;
        EXPECT_EQ(uri.asString(), c.text) << c.text;
    }
    EXPECT_EQ(VXURI("http:h/p?x").escapedOpaque(), "h/p?x");
    EXPECT_EQ(VXURI("no colon here").escapedOpaque(), "no colon here");
}

TEST(VXURITest, HostAndPortSkipUserPart)
{
    struct Case
    {
        const char* text;
        const char* host;
        const char* hostAndPort;
    };
    const Case cases[] = {
        {"http://u:p@h:1/x", "h", "h:1"}, {"http://h:8080/a", "h", "h:8080"},           {"http://h/a", "h", "h"},
        {"http://h:/a", "h", "h"},        {"http://my%20host/a", "my host", "my host"}, {"mailto:u@h", "", ""},
    };
    for (const Case& c : cases)
    {
        const VXURI uri(c.text);
        EXPECT_EQ(uri.hostName(), c.host) << c.text;
        EXPECT_EQ(uri.host(), c.host) << c.text;
        EXPECT_EQ(uri.hostNameAndPort(), c.hostAndPort) << c.text;
    }
}

TEST(VXURITest, EqualityIsOnTextIncludingSchemeCase)
{
    EXPECT_NE(VXURI("http://h/a"), VXURI("HTTP://h/a"));
    EXPECT_EQ(VXURI("http://h/a"), VXURI("http://h/a"));
    EXPECT_FALSE(VXURI("http://h/a") != VXURI("http://h/a"));
}

TEST(VXURITest, UnescapeIsLenientAndStaysInBounds)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a%20b", "a b"}, {"%zz", "%zz"},   {"%4G", "@G"},    {"abc%", "abc"},    {"abc%4", "abc"},
        {"%", ""},        {"%%41", "%%41"}, {"%4a%4A", "JJ"}, {"plain", "plain"}, {"%C3%A9", "\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXURI::unescape(c.in), c.out) << c.in;
    }
    EXPECT_EQ(VXURI::unescape("%00x"), std::string("\0x", 2));
}

// Escaping of the unreserved set agrees with Python's urllib.parse.quote(safe='~') byte for byte.
TEST(VXURITest, EscapeMatchesPythonQuote)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    std::string all;
    for (int c = 1; c < 256; ++c)
    {
        all.push_back(static_cast<char>(c));
    }
    int status = -1;
    std::string expected = vxtest::runCommand(
        "python3 -c \"import urllib.parse; print(urllib.parse.quote(bytes(range(1,256)), safe='~'))\"", &status);
    ASSERT_EQ(status, 0);
    while (!expected.empty() && expected.back() == '\n')
    {
        expected.pop_back();
    }
    EXPECT_EQ(VXURI::escape(all), expected);
    EXPECT_EQ(VXURI::unescape(VXURI::escape(all)), all);
}

TEST(VXURITest, EscapeSetsPerPart)
{
    EXPECT_EQ(VXURI::escape(" "), "%20");
    EXPECT_EQ(VXURI::escape("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(VXURI::escape("A-z_0.9~"), "A-z_0.9~");
    EXPECT_EQ(VXURI::escapePathSegment("a:b@c&d/e?f"), "a:b@c&d%2Fe%3Ff");
    EXPECT_EQ(VXURI::escapeForQueryKey("k=v&w"), "k%3Dv%26w");
    EXPECT_EQ(VXURI::escapeForQueryValue("k=v&w"), "k=v%26w");
    EXPECT_EQ(VXURI::escapeAuthority("u:p@h"), "u:p%40h");
    EXPECT_EQ(VXURI::escape("abc/def ghi", "/abcdefghi", false), "abc/def%20ghi");
    EXPECT_EQ(VXURI::escape("abc/def ghi", "/abcdefghi", true), "abc/def%20ghi");
    EXPECT_EQ(VXURI::escape("", ""), "");
}

TEST(VXURITest, EscapeForBrowserKeepsExistingEscapes)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"data:image/png;base64,AAAA ==", "data:image/png;base64,AAAA =="},
        {"data:text/plain,a b%20c", "data:text/plain,a%20b%20c"},
        {"data:text/plain", "data:text/plain"},
        {"http://h/a b?q=<x>&y=%20#frag ment", "http://h/a%20b?q=%3Cx%3E&y=%20#frag%20ment"},
        {"http://h/p;x=(1)", "http://h/p;x=%281%29"},
        {"http://h/a#f?q=[1]", "http://h/a#f?q=%5B1%5D"},
        {"http://h/\"quoted\" path", "http://h/%22quoted%22%20path"},
        {"http://h/(ok)[ok]", "http://h/(ok)[ok]"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXURI::escapeForBrowser(c.in), c.out) << c.in;
        EXPECT_EQ(VXURI::escapeURL(c.in), c.out) << c.in;
    }
}

TEST(VXURIBuildTest, BareHostWithPathArrayAndQuery)
{
    VXSD path = VXSD::emptyArray();
    path.append(VXSD("cap"));
    path.append(VXSD("a b"));
    VXSD query = VXSD::emptyMap();
    query["x"] = "1";
    query["flag"] = VXSD();
    const VXURI uri = VXURI::buildHTTP("h:12043", path, query);
    EXPECT_EQ(uri.scheme(), "http");
    EXPECT_EQ(uri.escapedPath(), "/cap/a%20b");
    EXPECT_EQ(uri.escapedQuery(), "flag&x=1");
    EXPECT_EQ(uri.escapedOpaque(), "//h:12043/cap/a%20b?flag&x=1");
    EXPECT_EQ(uri.asString(), "http://h:12043/cap/a%20b?flag&x=1");
    // The text reads back to the same parts.
    const VXURI reread(uri.asString());
    EXPECT_EQ(reread.hostNameAndPort(), "h:12043");
    EXPECT_EQ(reread.path(), "/cap/a b");
    EXPECT_EQ(reread.query(), "flag&x=1");
}

TEST(VXURIBuildTest, PathKinds)
{
    struct Case
    {
        VXSD path;
        const char* text;
    };
    const Case cases[] = {
        {VXSD("/a//b/"), "http://h/a/b/"},
        {VXSD("a/b"), "http://h/a/b"},
        {VXSD("x?y/z w"), "http://h/x%3Fy/z%20w"},
        {VXSD(""), "http://h"},
        {VXSD(), "http://h"},
        {VXSD::emptyArray(), "http://h"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXURI::buildHTTP("h", c.path).asString(), c.text) << c.path.asString();
    }
    vxtest::LogCapture log;
    EXPECT_EQ(VXURI::buildHTTP("h", VXSD(int32_t(5))).asString(), "http://h");
    EXPECT_TRUE(log.contains("Valid path arguments to buildHTTP are array, string, or undef, you passed type2"))
        << log.text();
}

TEST(VXURIBuildTest, FullPrefixKeepsSchemeAndPath)
{
    VXSD path = VXSD::emptyArray();
    path.append(VXSD("x"));
    VXSD query = VXSD::emptyMap();
    query["k"] = "a&b=c";
    const VXURI uri = VXURI::buildHTTP("https://u@host:9/base?old=1", path, query);
    EXPECT_EQ(uri.asString(), "https://u@host:9/base/x?k=a%26b=c");
    EXPECT_EQ(uri.hostName(), "host");
    EXPECT_EQ(uri.queryMap()["k"].asString(), "a&b=c");
    // The two-argument form drops the prefix's query from the text.
    EXPECT_EQ(VXURI::buildHTTP("https://host/base?old=1", VXSD()).asString(), "https://host/base");
    // An empty map adds no "?".
    EXPECT_EQ(VXURI::buildHTTP("h", VXSD(), VXSD::emptyMap()).asString(), "http://h");
}

TEST(VXURIBuildTest, QueryStringFromMap)
{
    EXPECT_EQ(VXURI::queryStringFromMap(VXSD::emptyMap()), "");
    EXPECT_EQ(VXURI::queryStringFromMap(VXSD("a=b")), "");
    EXPECT_EQ(VXURI::queryStringFromMap(VXSD()), "");
    VXSD map = VXSD::emptyMap();
    map["b key"] = int32_t(2);
    map["a=k"] = "v=1 ";
    map["c"] = true;
    EXPECT_EQ(VXURI::queryStringFromMap(map), "?a%3Dk=v=1%20&b%20key=2&c=true");
    EXPECT_EQ(VXURI::mapToQueryString(map), VXURI::queryStringFromMap(map));
}

TEST(VXURIBuildTest, QueryMapUnescapesPairs)
{
    const VXSD map = VXURI::queryMap("a=1&b&&c=x%3Dy&d=2=3&%20k=%41");
    ASSERT_EQ(map.type(), VXSD::TypeMap);
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map["a"].type(), VXSD::TypeString);
    EXPECT_EQ(map["a"].asString(), "1");
    EXPECT_EQ(map["b"].type(), VXSD::TypeBoolean);
    EXPECT_TRUE(map["b"].asBoolean());
    EXPECT_EQ(map["c"].asString(), "x=y");
    EXPECT_EQ(map["d"].asString(), "2=3");
    EXPECT_EQ(map[" k"].asString(), "A");

    EXPECT_EQ(VXURI::queryMap("a=1&a=2")["a"].asString(), "2");
    EXPECT_EQ(VXURI::queryMap("").size(), 0u);
    EXPECT_EQ(VXURI::queryMap("&&&").size(), 0u);
    EXPECT_EQ(VXURI("http://h/p?q=1").queryMap()["q"].asString(), "1");
}

TEST(VXURIBuildTest, PathArrayKeepsSegmentsEscaped)
{
    const VXSD segments = VXURI("http://h/a/b%20c//d").pathArray();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[size_t(0)].asString(), "a");
    EXPECT_EQ(segments[size_t(1)].asString(), "b%20c");
    EXPECT_EQ(segments[size_t(2)].asString(), "d");
    EXPECT_EQ(VXURI("http://h").pathArray().size(), 0u);
    EXPECT_EQ(VXURI("http://h").pathArray().type(), VXSD::TypeArray);
}
