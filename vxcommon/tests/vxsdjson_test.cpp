// Tests of structured data to and from JSON trees and text.
#include "vxsdjson.h"

#include "vxsdutil.h"
#include "vxtestutil.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Builds a value from notation-like pieces without going through JSON.
VXSD arrayOf(std::initializer_list<VXSD> values)
{
    VXSD result = VXSD::emptyArray();
    for (const VXSD& value : values)
    {
        result.append(value);
    }
    return result;
}

VXSD fromText(std::string_view text)
{
    VXSD value;
    EXPECT_GT(VxsdFromJsonText(text, value), 0) << text;
    return value;
}

std::string nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}
} // namespace

TEST(VXSDJsonTest, ReadsEveryKind)
{
    struct Case
    {
        const char* json;
        VXSD expected;
    };
    const Case cases[] = {
        {"null", VXSD()},
        {"true", VXSD(true)},
        {"false", VXSD(false)},
        {"2147483647", VXSD(2147483647)},
        {"2147483648", VXSD(INT32_MIN)},
        {"4294967296", VXSD(0)},
        {"-1", VXSD(-1)},
        {"-9223372036854775808", VXSD(0)},
        {"1.5", VXSD(1.5)},
        {"1e400", VXSD(std::numeric_limits<double>::infinity())},
        {R"("text")", VXSD("text")},
        {R"("a\u0000b\n\u00e9")", VXSD(std::string("a\0b\n\xc3\xa9", 6))},
        {"[]", VXSD::emptyArray()},
        {"[null,null,null]", arrayOf({VXSD(), VXSD(), VXSD()})},
        {"{}", VXSD::emptyMap()},
        {R"({"b":1,"a":[true,"x"],"c":{"d":null}})",
         vxsd::map("a", arrayOf({VXSD(true), VXSD("x")}), "b", 1, "c", vxsd::map("d", VXSD()))},
        {R"({"a":1,"a":2})", vxsd::map("a", 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        const VXSD fromTree = VxsdFromJson(boost::json::parse(c.json));
        EXPECT_TRUE(vxsd_equals(fromTree, c.expected)) << vx_sd_notation_string(fromTree);
        const VXSD direct = fromText(c.json);
        EXPECT_TRUE(vxsd_equals(direct, c.expected)) << vx_sd_notation_string(direct);
    }
    // A null member is a present key holding undefined.
    EXPECT_TRUE(fromText(R"({"k":null})").has("k"));
}

TEST(VXSDJsonTest, NumbersBeyondSigned64BitsWrapInsteadOfThrowing)
{
    // The low 32 bits are kept, as for every other integer.
    EXPECT_EQ(VxsdFromJson(boost::json::parse("18446744073709551615")).asInteger(), -1);
    EXPECT_EQ(VxsdFromJson(boost::json::value(uint64_t(0x8000000000000005ull))).asInteger(), 5);
    EXPECT_EQ(fromText("18446744073709551615").asInteger(), -1);
}

TEST(VXSDJsonTest, WritesEveryKind)
{
    const VXUUID id("6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a");
    struct Case
    {
        VXSD value;
        const char* json;
    };
    const Case cases[] = {
        {VXSD(), "null"},
        {VXSD(true), "true"},
        {VXSD(-5), "-5"},
        {VXSD(1.5), "1.5E0"},
        {VXSD("q\"\n"), R"("q\"\n")"},
        {VXSD(id), R"("6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a")"},
        {VXSD(VXDate(86400.0)), R"("1970-01-02T00:00:00Z")"},
        {VXSD(VXURI("http://h/p")), R"("http://h/p")"},
        {vxsd::map("b", 1, "a", 2), R"({"a":2,"b":1})"},
        {arrayOf({VXSD(1), VXSD(), VXSD("x")}), R"([1,null,"x"])"},
        {VXSD::emptyArray(), "[]"},
        {VXSD::emptyMap(), "{}"},
        // Bytes have no JSON form; refused as null rather than ending the program.
        {VXSD(VXSD::Binary{1, 2}), "null"},
        {vxsd::map("k", VXSD(VXSD::Binary{1})), R"({"k":null})"},
        // Nor do infinities and NaN; written as they are they would spoil the whole document.
        {vxsd::array(std::numeric_limits<double>::infinity(), std::nan("")), "[null,null]"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VxsdToJsonText(c.value), c.json);
        EXPECT_EQ(boost::json::serialize(VxsdToJson(c.value)), c.json);
    }
}

TEST(VXSDJsonTest, TextFormsAreNotReadBackAsTheirKinds)
{
    const VXSD id(VXUUID("6bc8e9b3-8d35-4c2e-9b0a-1f2e3d4c5b6a"));
    const VXSD back = VxsdFromJson(VxsdToJson(id));
    EXPECT_EQ(back.type(), VXSD::TypeString);
    EXPECT_EQ(back.asUUID(), id.asUUID());
}

TEST(VXSDJsonTest, RoundTripKeepsStructure)
{
    const VXSD original = vxsd::map("list", arrayOf({VXSD(1), VXSD(2.25), VXSD(), vxsd::map("x", "y")}), "flag", false,
                                    "name", "caf\xc3\xa9", "empty", VXSD::emptyMap());
    VXSD back;
    ASSERT_GT(VxsdFromJsonText(VxsdToJsonText(original), back), 0);
    EXPECT_TRUE(vxsd_equals(back, original)) << vx_sd_notation_string(back);
}

TEST(VXSDJsonTest, TextReaderMatchesTreeConversionOnRealDocuments)
{
    for (const char* name : {"json/twitter.json", "json/citm_catalog.json"})
    {
        SCOPED_TRACE(name);
        const std::string text = vxtest::readFile(vx_shared_data(name));
        ASSERT_FALSE(text.empty());
        VXSD direct;
        ASSERT_GT(VxsdFromJsonText(text, direct), 1000);
        const VXSD fromTree = VxsdFromJson(boost::json::parse(text));
        EXPECT_TRUE(vxsd_equals(direct, fromTree));
        EXPECT_EQ(direct.type(), VXSD::TypeMap);
    }
}

TEST(VXSDJsonTest, CountsValuesRead)
{
    VXSD value;
    EXPECT_EQ(VxsdFromJsonText("7", value), 1);
    EXPECT_EQ(VxsdFromJsonText(R"([1,{"a":2}])", value), 4);
    EXPECT_EQ(VxsdFromJsonText(" \n\t ", value), 0);
    EXPECT_EQ(value.type(), VXSD::TypeUndefined);
    EXPECT_EQ(VxsdFromJsonText("", value), 0);
}

TEST(VXSDJsonTest, RefusesBadText)
{
    const std::string invalidUtf8 = "\"\xff\xfe\"";
    const char* cases[] = {
        "{",       "[1,",     R"({"a":})", "tru",          "1 2", "[1]x", "\"unterminated", "[1,]",
        "{'a':1}", "// c\n1", "01",        "\"\\uD800\"x", "nul", "-",    "{\"a\" 1}",      "[\"\\q\"]",
    };
    for (const char* text : cases)
    {
        VXSD value(5);
        std::string error;
        EXPECT_EQ(VxsdFromJsonText(text, value, -1, &error), -1) << text;
        EXPECT_EQ(value.type(), VXSD::TypeUndefined) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    VXSD value;
    EXPECT_EQ(VxsdFromJsonText(invalidUtf8, value), -1);
    // Bytes past the view's end are not read.
    const char buffer[] = "[1,2]]]";
    EXPECT_EQ(VxsdFromJsonText(std::string_view(buffer, 5), value), 3);
}

TEST(VXSDJsonTest, NestingIsLimited)
{
    VXSD value;
    EXPECT_GT(VxsdFromJsonText(nested(VXSD_JSON_DEFAULT_MAX_DEPTH), value), 0);
    EXPECT_EQ(VxsdFromJsonText(nested(VXSD_JSON_DEFAULT_MAX_DEPTH + 1), value), -1);
    EXPECT_EQ(VxsdFromJsonText(nested(100000), value), -1);
    EXPECT_EQ(VxsdFromJsonText(nested(4), value, 3), -1);
    EXPECT_GT(VxsdFromJsonText(nested(3), value, 3), 0);
    EXPECT_EQ(VxsdFromJsonText(std::string(100000, '['), value), -1);
}
