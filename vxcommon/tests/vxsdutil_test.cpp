// Tests of the structured-data utilities.
#include "vxsdutil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <sstream>

namespace
{
VXSD::Binary bytesOf(std::initializer_list<unsigned char> values)
{
    return VXSD::Binary(values);
}
} // namespace

TEST(VXSDUtilTest, DrillRefCreatesWhatIsMissing)
{
    VXSD blob;
    VXSD& reached = vxsd::drill_ref(blob, vxsd::array("a", 2));
    reached = "here";
    ASSERT_EQ(blob.type(), VXSD::TypeMap);
    ASSERT_EQ(blob["a"].type(), VXSD::TypeArray);
    EXPECT_EQ(blob["a"].size(), 3u);
    EXPECT_EQ(blob["a"][0].type(), VXSD::TypeUndefined);
    EXPECT_EQ(blob["a"][2].asString(), "here");

    // A single key stands for a path of one; an undefined path is the blob itself.
    EXPECT_EQ(&vxsd::drill_ref(blob, VXSD("a")), &blob["a"]);
    EXPECT_EQ(&vxsd::drill_ref(blob, VXSD()), &blob);
    // A negative index lands on element 0; a scalar on the way becomes a container.
    EXPECT_EQ(&vxsd::drill_ref(blob, vxsd::array("a", -4)), &blob["a"][0]);
    vxsd::drill_ref(blob, vxsd::array("a", 1, "k")) = 1;
    EXPECT_EQ(blob["a"][1]["k"].asInteger(), 1);
}

TEST(VXSDUtilTest, DrillRefPassesOverBadPathElements)
{
    VXSD blob;
    VXSD& reached = vxsd::drill_ref(blob, vxsd::array("a", 1.5, "b"));
    reached = 1;
    EXPECT_EQ(blob["a"]["b"].asInteger(), 1);
}

TEST(VXSDUtilTest, DrillReadsWithoutChangingTheBlob)
{
    VXSD blob = vxsd::map("a", vxsd::array(10, vxsd::map("x", "y")));
    const VXSD before = blob;
    struct Case
    {
        VXSD path;
        VXSD expected;
    };
    const Case cases[] = {
        {vxsd::array("a", 1, "x"), VXSD("y")},
        {vxsd::array("a", 0), VXSD(10)},
        {vxsd::array("a", -1), VXSD(10)},
        {VXSD("a"), blob["a"]},
        {VXSD(), blob},
        {vxsd::array("missing", "deeper"), VXSD()},
        {vxsd::array("a", 7), VXSD()},
        {vxsd::array("a", 0, "x"), VXSD()},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(vxsd_equals(vxsd::drill(blob, c.path), c.expected)) << vx_sd_notation_string(c.path);
    }
    EXPECT_TRUE(vxsd_equals(blob, before));
    EXPECT_FALSE(blob.has("missing"));
}

TEST(VXSDUtilTest, EqualsComparesDeeply)
{
    const double nan = std::nan("");
    struct Case
    {
        const char* label;
        VXSD lhs;
        VXSD rhs;
        int32_t bits;
        bool equal;
    };
    const Case cases[] = {
        {"undefined", VXSD(), VXSD(), -1, true},
        {"integer vs real", VXSD(1), VXSD(1.0), -1, false},
        {"exact reals differ", VXSD(1.0), VXSD(1.0 + std::ldexp(1.0, -20)), -1, false},
        {"reals within 8 bits", VXSD(1.0), VXSD(1.0 + std::ldexp(1.0, -20)), 8, true},
        {"reals 1 apart, bits 0", VXSD(0.5), VXSD(1.5), 0, false},
        {"reals 1 apart, bits 8", VXSD(0.5), VXSD(1.5), 8, false},
        {"reals 0.1 apart, bits 0", VXSD(0.5), VXSD(0.6), 0, true},
        {"reals 0.1 apart, bits 4", VXSD(0.5), VXSD(0.6), 4, true},
        {"reals 0.1 apart, bits 5", VXSD(0.5), VXSD(0.6), 5, false},
        {"nan", VXSD(nan), VXSD(nan), -1, false},
        {"nan with bits", VXSD(nan), VXSD(nan), 4, false},
        {"strings", VXSD("a"), VXSD("a"), -1, true},
        {"strings differ", VXSD("a"), VXSD("b"), -1, false},
        {"dates", VXSD(VXDate(5.0)), VXSD(VXDate(5.0)), -1, true},
        {"uris", VXSD(VXURI("http://a")), VXSD(VXURI("http://b")), -1, false},
        {"binary", VXSD(bytesOf({1, 2})), VXSD(bytesOf({1, 2})), -1, true},
        {"binary length", VXSD(bytesOf({1, 2})), VXSD(bytesOf({1})), -1, false},
        {"map extra key", vxsd::map("a", 1), vxsd::map("a", 1, "b", 2), -1, false},
        {"map extra key, other order", vxsd::map("a", 1, "b", 2), vxsd::map("a", 1), -1, false},
        {"map same keys other value", vxsd::map("a", 1, "b", 2), vxsd::map("a", 1, "b", 3), -1, false},
        {"map different keys same size", vxsd::map("a", 1), vxsd::map("b", 1), -1, false},
        {"nested", vxsd::map("a", vxsd::array(1, "x")), vxsd::map("a", vxsd::array(1, "x")), -1, true},
        {"array order", vxsd::array(1, 2), vxsd::array(2, 1), -1, false},
        {"array length", vxsd::array(1), vxsd::array(1, 2), -1, false},
        {"map vs array", VXSD::emptyMap(), VXSD::emptyArray(), -1, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vxsd_equals(c.lhs, c.rhs, c.bits), c.equal) << c.label;
    }
}

TEST(VXSDUtilTest, MatchesReportsFirstMismatch)
{
    struct Case
    {
        VXSD prototype;
        VXSD data;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {VXSD(), vxsd::map("x", 1), "", ""},
        {vxsd::map("a", VXSD(), "b", VXSD()), vxsd::map("a", 1), "", "Map missing keys: b"},
        {vxsd::map("a", VXSD(), "b", VXSD(), "c", VXSD()), vxsd::map("b", 1), "p", "p: Map missing keys: a, c"},
        {vxsd::array(0, 0, 0), vxsd::array(1, 2), "req", "req: Array size 3 required instead of Array size 2"},
        {vxsd::map("n", 0), vxsd::map("n", VXSD::emptyMap()), "",
         "['n']: Integer (or Boolean, Real, String) required instead of Map"},
        {VXSD(VXSD::Binary()), VXSD("x"), "", "Binary required instead of String"},
        {VXSD("s"), VXSD(VXDate()), "", ""},
        {VXSD("s"), VXSD::emptyArray(), "top",
         "top: String (or Boolean, Integer, Real, UUID, Date, URI) required instead of Array"},
        {VXSD(VXUUID()), VXSD(3), "", "UUID (or String) required instead of Integer"},
        {VXSD(true), VXSD(2.5), "", ""},
        {vxsd::array(VXSD(), vxsd::map("k", 1.0)), vxsd::array(1, vxsd::map("k", "2"), "extra"), "", ""},
        {vxsd::array(VXSD(), vxsd::map("k", 1.0)), vxsd::array(1, vxsd::map("k", VXSD())), "x",
         "['k']: Real (or Boolean, Integer, String) required instead of Undefined"},
        {vxsd::array(1), vxsd::map("a", 1), "", "Array required instead of Map"},
        {vxsd::map("a", 1), VXSD(), "", "Map required instead of Undefined"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vxsd_matches(c.prototype, c.data, c.prefix), c.expected);
    }
}

TEST(VXSDUtilTest, CloneAndShallowFilterKeys)
{
    const VXSD source = vxsd::map("a", 1, "b", vxsd::map("a", 2, "c", 3));
    struct Case
    {
        VXSD filter;
        VXSD expected;
    };
    const Case cases[] = {
        {VXSD(), source},
        {vxsd::map("a", true), vxsd::map("a", 1)},
        {vxsd::map("*", true, "c", false), vxsd::map("a", 1, "b", vxsd::map("a", 2))},
        {vxsd::map("*", false, "b", true), vxsd::map("b", VXSD::emptyMap())},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(vxsd_equals(vxsd_clone(source, c.filter), c.expected)) << vx_sd_notation_string(c.filter);
    }
    // Shallow filters the top map only and shares what it keeps.
    const VXSD shallow = vxsd_shallow(source, vxsd::map("*", true, "c", false, "a", false));
    EXPECT_TRUE(vxsd_equals(shallow, vxsd::map("b", vxsd::map("a", 2, "c", 3))));
    EXPECT_EQ(&shallow["b"]["c"], &source["b"]["c"]);
}

TEST(VXSDUtilTest, CloneIsIndependentOfSource)
{
    VXSD source = vxsd::map("bin", VXSD(bytesOf({1, 2, 3})), "list", vxsd::array(vxsd::map("x", 1)));
    const VXSD copy = vxsd_clone(source);
    EXPECT_NE(&copy["bin"].asBinary(), &source["bin"].asBinary());
    EXPECT_NE(&copy["list"][0]["x"], &source["list"][0]["x"]);
    source["list"][0]["x"] = 2;
    EXPECT_EQ(copy["list"][0]["x"].asInteger(), 1);
    EXPECT_TRUE(vxsd_equals(vxsd_shallow(VXSD(5)), VXSD(5)));
    EXPECT_TRUE(vxsd_equals(vxsd_shallow(vxsd::array(1, 2)), vxsd::array(1, 2)));
}

TEST(VXSDUtilTest, IntegersPackedBigEndian)
{
    const VXSD u32 = vx_sd_from_U32(16909060);
    EXPECT_EQ(u32.asBinary(), bytesOf({1, 2, 3, 4}));
    EXPECT_EQ(vx_U32_from_sd(VXSD(bytesOf({1, 2, 3, 4, 9, 9}))), 16909060u);
    EXPECT_EQ(vx_U32_from_sd(VXSD(bytesOf({1, 2, 3}))), 0u);
    EXPECT_EQ(vx_U32_from_sd(VXSD(16909060)), 0u);

    const uint64_t big = 0x0102030405060708ull;
    EXPECT_EQ(vx_sd_from_U64(big).asBinary(), bytesOf({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(vx_U64_from_sd(vx_sd_from_U64(big)), big);
    EXPECT_EQ(vx_U64_from_sd(u32), 0u);

    const uint32_t address = inet_addr("10.1.2.3");
    EXPECT_EQ(vx_sd_from_ipaddr(address).asBinary(), bytesOf({10, 1, 2, 3}));
    EXPECT_EQ(vx_ipaddr_from_sd(vx_sd_from_ipaddr(address)), address);
    EXPECT_EQ(vx_ipaddr_from_sd(VXSD("abcd")), 0u);
}

TEST(VXSDUtilTest, DelimitedTextGivesArrayOfMaps)
{
    struct Case
    {
        const char* text;
        VXSD expected;
    };
    const Case cases[] = {
        {"id,name\n1,a\n2", vxsd::array(vxsd::map("id", "1", "name", "a"), vxsd::map("id", "2"))},
        {"id,name", VXSD()},
        {"id,name\n\n1,a,extra\n", vxsd::array(vxsd::map("id", ""), vxsd::map("id", "1", "name", "a"))},
        {"a;b,c\n1,,3\r\n", vxsd::array(vxsd::map("a", "1", "b", "", "c", "3\r"))},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(c.text);
        const VXSD result = vx_sd_from_delimited_text(in, c.text[1] == ';' ? ",;" : ",");
        EXPECT_TRUE(vxsd_equals(result, c.expected)) << c.text << " gave " << vx_sd_notation_string(result);
    }
}

TEST(VXSDUtilTest, TypeNames)
{
    EXPECT_EQ(vxsd_type_name(VXSD::TypeUndefined), "Undefined");
    EXPECT_EQ(vxsd_type_name(VXSD::TypeArray), "Array");
    EXPECT_EQ(vxsd_type_name(11), "<unknown VXSD type 11>");
    EXPECT_EQ(vxsd_type_name(-3), "<unknown VXSD type -3>");
}

TEST(VXSDUtilTest, BuildersInOneExpression)
{
    const VXSD map = vxsd::map("b", 1, "a", "x");
    EXPECT_EQ(map.keys().size(), 2u);
    EXPECT_EQ(map["a"].type(), VXSD::TypeString);
    EXPECT_EQ(map["b"].type(), VXSD::TypeInteger);
    EXPECT_EQ(vxsd::map("a", 1, "a", 2)["a"].asInteger(), 2);
    const char* none = nullptr;
    EXPECT_EQ(vxsd::map(std::string("k"), none)["k"].type(), VXSD::TypeString);
    EXPECT_EQ(vxsd::map().type(), VXSD::TypeUndefined);

    const VXSD array = vxsd::array(1.5, "x", 2.5f);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0].asReal(), 1.5);
    EXPECT_EQ(array[1].asString(), "x");
    EXPECT_EQ(array[2].type(), VXSD::TypeReal);
}

TEST(VXSDUtilTest, DebugStringsAreCutToTheirBuffers)
{
    const VXSD small = vxsd::map("k", "v");
    const std::string pretty = vx_sd_debug_string(small);
    EXPECT_NE(pretty.find("<key>k</key>"), std::string::npos) << pretty;
    const std::string compact = vx_sd_debug_string_compact(small);
    EXPECT_NE(compact.find("<string>v</string>"), std::string::npos) << compact;

    const VXSD large = VXSD(std::string(200000, 'x'));
    EXPECT_EQ(std::strlen(vx_sd_debug_string(large)), 102399u);
    EXPECT_EQ(std::strlen(vx_sd_debug_string_compact(large)), 10239u);

    EXPECT_EQ(vx_sd_notation_string(VXSD(VXSD::Binary{0xab})).find("b16\"AB\""), 0u)
        << vx_sd_notation_string(VXSD(VXSD::Binary{0xab}));
}
