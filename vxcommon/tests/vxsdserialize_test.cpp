// Tests of the notation and binary forms, the reader limits, the front and compressed blocks.
#include "vxsdserialize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "vxdate.h"
#include "vxerrorcontrol.h"
#include "vxmemorystream.h"
#include "vxpointer.h"
#include "vxsdserialize_xml.h"
#include "vxuri.h"
#include "vxuuid.h"

namespace
{
std::string toNotation(const VXSD& sd)
{
    std::ostringstream out;
    out << sd;
    return out.str();
}

std::string toBinary(const VXSD& sd)
{
    std::ostringstream out;
    VXSDSerialize::toBinary(sd, out);
    return out.str();
}

int32_t readNotation(const std::string& text, VXSD& out, int64_t maxBytes = VXSDParser::BYTES_UNLIMITED,
                     int32_t maxDepth = -1)
{
    std::istringstream in(text);
    VXSDNotationParser parser;
    return parser.parse(in, out, maxBytes, maxDepth);
}

int32_t readBinary(const std::string& bytes, VXSD& out, int64_t maxBytes = VXSDParser::BYTES_UNLIMITED,
                   int32_t maxDepth = -1)
{
    std::istringstream in(bytes);
    VXSDBinaryParser parser;
    return parser.parse(in, out, maxBytes, maxDepth);
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
    {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// A value of every kind, nested. The XML form writes control bytes as "?", so it gets none.
VXSD sampleValue(bool controlBytes = true)
{
    VXSD sd;
    sd["undef"] = VXSD();
    sd["true"] = true;
    sd["false"] = false;
    sd["int"] = -123456;
    sd["real"] = 0.5;
    sd["string"] = "tab\tquote' backslash\\ double\" \xc3\xa9 nul";
    if (controlBytes)
    {
        sd["string"].assign(sd["string"].asString() + std::string(1, '\0') + "\x1f end");
    }
    sd["uuid"] = VXUUID("0badf00d-1234-5678-9abc-def012345678");
    sd["date"] = VXDate(1136125793.0);
    sd["uri"] = VXURI("http://example.com/a b?q=\"x\"");
    sd["binary"] = VXSD::Binary{0x00, 0xab, 0xff, '"', '\''};
    sd["empty map"] = VXSD::emptyMap();
    sd["empty array"] = VXSD::emptyArray();
    VXSD array;
    array.append(1);
    array.append("two");
    array.append(VXSD::emptyMap());
    array[2]["three"] = 3.25;
    sd["array"] = array;
    return sd;
}

VXSD deepArray(int depth)
{
    VXSD sd = VXSD::emptyArray();
    for (int i = 1; i < depth; ++i)
    {
        VXSD outer = VXSD::emptyArray();
        outer.append(std::move(sd));
        sd = std::move(outer);
    }
    return sd;
}

std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
    {
        text += open;
    }
    text += inner;
    for (int i = 0; i < depth; ++i)
    {
        text += close;
    }
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Notation

TEST(VXSDNotationTest, RoundTripKeepsEveryKind)
{
    const VXSD sd = sampleValue();
    for (uint32_t options : {0u, 1u, 2u, 3u})
    {
        std::ostringstream out;
        VXSDNotationFormatter formatter(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
        formatter.format(sd, out, options);
        VXSD back;
        EXPECT_GT(readNotation(out.str(), back), 0) << out.str();
        // Reals go through six significant digits; this one survives.
        EXPECT_EQ(toBinary(back), toBinary(sd)) << "options " << options << ": " << out.str();
    }
}

TEST(VXSDNotationTest, ReadsTheAcceptedSpellings)
{
    struct Case
    {
        std::string input;
        std::string expected; // compact notation of the value read
        int32_t count;
    };
    const std::vector<Case> cases = {
        {"!", "!", 1},
        {"t", "1", 1},
        {"T", "1", 1},
        {"tRuE", "1", 1},
        {"1", "1", 1},
        {"0", "0", 1},
        {"f", "0", 1},
        {"FALSE", "0", 1},
        {"  \n i42", "i42", 1},
        {"i-7 ", "i-7", 1},
        {"r1.5", "r1.5", 1},
        {"r-.5e1", "r-5", 1},
        {"r 2", "r2", 1},
        {"[i1 i2,,i3,]", "[i1,i2,i3]", 4},
        {"[ , i1]", "[i1]", 2},
        {"[]", "[]", 1},
        {"{'a':i1 'b' i2}", "{'a':i1,'b':i2}", 3},
        {"{'a'}", "{}", 1},
        {"{3'a':i1}", "{'a':i1}", 2},
        // The dropped second value still counts.
        {"{'k':i1,'k':i2}", "{'k':i1}", 3},
        {"{\"d\":[]}", "{'d':[]}", 2},
        {"{s(1)\"k\":i1}", "{'k':i1}", 2},
        {"'\\x4a\\x4A\\q'", "'JJq'", 1},
        {"\"a\\tb\"", "'a\\tb'", 1},
        {"s(3)\"a'\\'", "'a\\'\\\\'", 1},
        {"s(0x2)'ab\"", "'ab'", 1},
        {"b16\"00abFF\"", "b16\"00ABFF\"", 1},
        {"b16\"abc\"", "b16\"ABC0\"", 1},
        {"b16\"\"", "b16\"\"", 1},
        {"b(3)\"\x01\x02\x03\"", "b16\"010203\"", 1},
        {"b64\"AAEC\"", "b16\"000102\"", 1},
        {"b64\"\"", "b16\"\"", 1},
        {"u0badf00d-1234-5678-9abc-def012345678", "u0badf00d-1234-5678-9abc-def012345678", 1},
        {"u0BADF00D-1234-5678-9ABC-DEF012345678", "u0badf00d-1234-5678-9abc-def012345678", 1},
        // White space between the characters is passed over; separators are not looked at.
        {"u 0badf00d-1234-5678-9abc-def0123456 78", "u0badf00d-1234-5678-9abc-def012345678", 1},
        {"u0badf00dx1234y5678z9abc_def012345678", "u0badf00d-1234-5678-9abc-def012345678", 1},
        {"u0badf00d 1234-5678-9abc-def0123456789", "u00000000-0000-0000-0000-000000000000", 1},
        {"d\"2006-01-01T14:29:53Z\"", "d\"2006-01-01T14:29:53Z\"", 1},
        {"l\"http://x/\"", "l\"http://x/\"", 1},
        {"", "!", 0},
        {"   ", "!", 0},
    };
    for (const Case& c : cases)
    {
        VXSD sd;
        EXPECT_EQ(readNotation(c.input, sd), c.count) << c.input;
        EXPECT_EQ(toNotation(sd), c.expected) << c.input;
    }
}

TEST(VXSDNotationTest, RefusesMalformedTruncatedAndHostileInput)
{
    const std::vector<std::string> cases = {
        "x",
        "tru ",
        "tx",
        "fals",
        "'abc",
        "\"ab\\",
        "'\\x4",
        "[i1",
        "[i1,",
        "{'a':i1",
        "{'a'",
        "{",
        "i",
        "ix",
        "i+",
        "i99999999999",
        "r",
        "rinf",
        "rnan",
        "r1e",
        "r1e999",
        "u1234",
        "d\"2006",
        "d",
        "l\"abc",
        "s(-1)\"\"",
        "s(5)\"ab",
        "s5)\"abcde\"",
        "s(2)xab'",
        "s(2)'abx",
        "s(99999999999999999999)'a'",
        "s(2000000000)\"abc",
        "b(-1)\"\"",
        "b(5)\"ab",
        "b(2000000000)\"abc",
        "b16\"00",
        "b99\"\"",
        "bx",
        "b64\"AAEC",
        nested("[", "]", 200),
        nested("{'a':", "}", 200, "i1"),
        "[" + std::string(10000, ',') + "i1",
    };
    for (const std::string& input : cases)
    {
        VXSD sd = 5;
        EXPECT_EQ(readNotation(input, sd), VXSDParser::PARSE_FAILED) << input.substr(0, 60);
        EXPECT_EQ(sd.type(), VXSD::TypeUndefined) << input.substr(0, 60);
    }
}

TEST(VXSDNotationTest, DeclaredLengthsBeyondTheBudgetAreRefused)
{
    struct Case
    {
        std::string input;
        int64_t maxBytes;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"s(3)'abc'", VXSDParser::BYTES_UNLIMITED, 1},
        {"s(3)'abc'", 9, 1},
        {"s(3)'abc'", 8, -1},
        {"s(20)'" + std::string(20, 'x') + "'", 10, -1},
        {"b(20)\"" + std::string(20, 'x') + "\"", 10, -1},
        {"b(20)\"" + std::string(20, 'x') + "\"", VXSDParser::BYTES_UNLIMITED, 1},
        // The budget was spent on the map before the raw key arrives.
        {"{      s(3)'abc':i1}", 5, -1},
    };
    for (const Case& c : cases)
    {
        VXSD sd;
        EXPECT_EQ(readNotation(c.input, sd, c.maxBytes), c.expected) << c.input << " limit " << c.maxBytes;
    }
}

TEST(VXSDNotationTest, DepthLimitCountsNesting)
{
    struct Case
    {
        std::string input;
        int32_t maxDepth;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"i1", 0, -1},
        {"i1", 1, 1},
        {"[i1]", 1, -1},
        {"[]", 1, 1},
        {"[i1]", 2, 2},
        {"{'a':[i1]}", 2, -1},
        {"{'a':[i1]}", 3, 3},
        // Without a limit from the caller the default still stops hostile nesting.
        {nested("[", "]", VXSDParser::DEFAULT_MAX_DEPTH), -1, VXSDParser::DEFAULT_MAX_DEPTH},
        {nested("[", "]", VXSDParser::DEFAULT_MAX_DEPTH + 1), -1, -1},
        {nested("[", "]", 300), 400, 300},
    };
    for (const Case& c : cases)
    {
        VXSD sd;
        EXPECT_EQ(readNotation(c.input, sd, VXSDParser::BYTES_UNLIMITED, c.maxDepth), c.expected)
            << c.input.substr(0, 40) << " depth " << c.maxDepth;
    }
}

TEST(VXSDNotationTest, WritesTheDocumentedText)
{
    VXSD map;
    map["a"] = 1;
    map["b"].append(true);
    struct Case
    {
        VXSD value;
        uint32_t options;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {map, VXSDFormatter::FORMAT_NONE, "{'a':i1,'b':[1]}"},
        {map, VXSDFormatter::FORMAT_PRETTY, "{\n    'a':i1,\n    'b':\n        [1]\n}"},
        {VXSD::emptyMap(), VXSDFormatter::FORMAT_PRETTY, "{\n}"},
        {deepArray(1), VXSDFormatter::FORMAT_PRETTY, "\n[]"},
        {VXSD("q'b\\t\t\xc3\xa9"), VXSDFormatter::FORMAT_NONE, "'q\\'b\\\\t\\t\\xc3\\xa9'"},
        {VXSD(std::string("\x01\x7f\x00", 3)), VXSDFormatter::FORMAT_NONE, "'\\x01\\x7f\\x00'"},
        {VXSD(VXSD::Binary{0x00, 0xab, 0xff}), VXSDFormatter::FORMAT_HEX_BINARY, "b16\"00ABFF\""},
        {VXSD(VXSD::Binary{0x00, 0xab, 0xff}), VXSDFormatter::FORMAT_NONE, std::string("b(3)\"\x00\xab\xff\"", 9)},
        {VXSD(0.1234567), VXSDFormatter::FORMAT_NONE, "r0.123457"},
        {VXSD(VXURI("a\"b")), VXSDFormatter::FORMAT_NONE, "l\"a\\\"b\""},
        {VXSD(), VXSDFormatter::FORMAT_NONE, "!"},
    };
    for (const Case& c : cases)
    {
        std::ostringstream out;
        VXSDNotationFormatter formatter(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
        const int32_t count = formatter.format(c.value, out, c.options);
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_GE(count, 1);
    }
}

TEST(VXSDNotationTest, BooleanTextFollowsTheFlagAndTheStream)
{
    std::ostringstream plain;
    VXSDNotationFormatter(false, "", 0).format(VXSD(true), plain, 0);
    EXPECT_EQ(plain.str(), "1");
    std::ostringstream alpha;
    VXSDNotationFormatter(true, "", 0).format(VXSD(false), alpha, 0);
    EXPECT_EQ(alpha.str(), "false");
    std::ostringstream streamFlag;
    streamFlag << std::boolalpha;
    VXSDNotationFormatter(false, "", 0).format(VXSD(true), streamFlag, 0);
    EXPECT_EQ(streamFlag.str(), "true");
    std::ostringstream realFormat;
    VXSDNotationFormatter(false, "%.2f", 0).format(VXSD(2.0), realFormat, 0);
    EXPECT_EQ(realFormat.str(), "r2.00");
}

TEST(VXSDNotationTest, LongHexBinaryReadsBackWhole)
{
    VXSD::Binary data(1000);
    for (size_t i = 0; i < data.size(); ++i)
    {
        data[i] = static_cast<unsigned char>(i * 7);
    }
    VXSD back;
    ASSERT_EQ(readNotation(toNotation(VXSD(data)), back), 1);
    EXPECT_EQ(back.asBinary(), data);
}

TEST(VXSDNotationTest, CountsMembersAndLeavesTheRestOfTheStream)
{
    std::istringstream in("{'a':[i1,i2],'b':!} i9");
    VXSDNotationParser parser;
    VXSD sd;
    EXPECT_EQ(parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED), 5);
    VXSD next;
    EXPECT_EQ(parser.parse(in, next, VXSDParser::BYTES_UNLIMITED), 1);
    EXPECT_EQ(next.asInteger(), 9);
}

TEST(VXSDNotationTest, StreamWriterWritesNotation)
{
    std::ostringstream out;
    out << VXSDNotationStreamer(VXSD(VXSD::Binary{1, 2})) << ' ' << VXSDNotationStreamer(VXSD(7));
    EXPECT_EQ(out.str(), "b16\"0102\" i7");
}

// ---------------------------------------------------------------------------------------------------------------
// Binary

TEST(VXSDBinaryTest, WritesTheDocumentedBytes)
{
    VXSD map;
    map["a"] = 1;
    struct Case
    {
        VXSD value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {VXSD(-2), bytes({'i', 0xff, 0xff, 0xff, 0xfe})},
        {VXSD(1.0), bytes({'r', 0x3f, 0xf0, 0, 0, 0, 0, 0, 0})},
        {VXSD(VXDate(1.0)), bytes({'d', 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {map, bytes({'{', 0, 0, 0, 1, 'k', 0, 0, 0, 1, 'a', 'i', 0, 0, 0, 1, '}'})},
        {VXSD(""), bytes({'s', 0, 0, 0, 0})},
        {VXSD(VXSD::Binary()), bytes({'b', 0, 0, 0, 0})},
        {VXSD::emptyArray(), bytes({'[', 0, 0, 0, 0, ']'})},
        {VXSD(true), "1"},
        {VXSD(), "!"},
        {VXSD(VXURI("x:y")), bytes({'l', 0, 0, 0, 3, 'x', ':', 'y'})},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(toBinary(c.value), c.expected) << toNotation(c.value);
        VXSD back;
        EXPECT_GT(readBinary(c.expected, back), 0);
        EXPECT_EQ(toBinary(back), c.expected);
    }
}

TEST(VXSDBinaryTest, RoundTripKeepsEveryKindExactly)
{
    VXSD sd = sampleValue();
    sd["real"] = 0.1;
    const std::string text = toBinary(sd);
    VXSD back;
    EXPECT_EQ(readBinary(text, back), 18);
    EXPECT_EQ(toBinary(back), text);
    EXPECT_EQ(back["real"].asReal(), 0.1);
}

TEST(VXSDBinaryTest, ReadsTheLenientForms)
{
    struct Case
    {
        std::string input;
        std::string expected;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {bytes({'{', 0, 0, 0, 1, '\'', 'a', '\'', 'i', 0, 0, 0, 1, '}'}), "{'a':i1}", 2},
        {bytes({'{', 0, 0, 0, 1, 'x', 'i', 0, 0, 0, 1, '}'}), "{'':i1}", 2},
        {"\"a\\x41\"", "'aA'", 1},
        {bytes({'[', 0xff, 0xff, 0xff, 0xff, ']'}), "[]", 1},
        {bytes({'{', 0xff, 0xff, 0xff, 0xff, '}'}), "{}", 1},
        {bytes({'b', 0xff, 0xff, 0xff, 0xff}), "b16\"\"", 1},
        {"", "!", 0},
    };
    for (const Case& c : cases)
    {
        VXSD sd;
        EXPECT_EQ(readBinary(c.input, sd), c.count);
        EXPECT_EQ(toNotation(sd), c.expected);
    }
}

TEST(VXSDBinaryTest, RefusesMalformedTruncatedAndHostileInput)
{
    struct Case
    {
        std::string name;
        std::string input;
        int64_t maxBytes;
    };
    const int64_t none = VXSDParser::BYTES_UNLIMITED;
    std::vector<Case> cases = {
        {"map count 2 with one entry", bytes({'{', 0, 0, 0, 2, 'k', 0, 0, 0, 1, 'a', '1', '}'}), none},
        {"map with a third entry", bytes({'{', 0, 0, 0, 1, 'k', 0, 0, 0, 1, 'a', '1', 'k', 0, 0, 0, 1, 'b', '1', '}'}),
         none},
        {"array count 3 closed after 2", bytes({'[', 0, 0, 0, 3, '1', '0', ']'}), none},
        {"array not closed", bytes({'[', 0, 0, 0, 1, '1', '1'}), none},
        {"negative string length", bytes({'s', 0xff, 0xff, 0xff, 0xff}), none},
        {"negative key length", bytes({'{', 0, 0, 0, 1, 'k', 0xff, 0xff, 0xff, 0xfe, '1', '}'}), none},
        {"string above the budget", bytes({'s', 0, 0, 0, 11}) + std::string(11, 'x'), 10},
        {"binary above the budget", bytes({'b', 0, 0, 0, 11}) + std::string(11, 'x'), 10},
        {"key above the budget", bytes({'{', 0, 0, 0, 1, 'k', 0, 0, 0, 20, 'a'}), 12},
        {"truncated integer", bytes({'i', 0, 0}), none},
        {"truncated real", bytes({'r', 0, 0, 0}), none},
        {"truncated uuid", bytes({'u', 1, 2, 3}), none},
        {"truncated date", bytes({'d', 0, 0}), none},
        {"truncated string", bytes({'s', 0, 0, 0, 5, 'a', 'b'}), none},
        {"truncated link", bytes({'l', 0, 0, 0, 5, 'a', 'b'}), none},
        {"truncated binary", bytes({'b', 0, 0, 0, 5, 'a', 'b'}), none},
        {"truncated quoted string", "'abc", none},
        {"truncated length", bytes({'s', 0, 0}), none},
        {"huge string, few bytes", bytes({'s', 0x7f, 0xff, 0xff, 0xff, 'a', 'b'}), none},
        {"huge binary, few bytes", bytes({'b', 0x7f, 0xff, 0xff, 0xff, 'a', 'b'}), none},
        {"huge array count", bytes({'[', 0x7f, 0xff, 0xff, 0xff, '1', '1'}), none},
        {"huge map count", bytes({'{', 0x7f, 0xff, 0xff, 0xff, 'k', 0, 0, 0, 1, 'a', '1'}), none},
        {"map value missing", bytes({'{', 0, 0, 0, 1, 'k', 0, 0, 0, 1, 'a'}), none},
        {"unknown type byte", "z", none},
        {"unknown member type", bytes({'[', 0, 0, 0, 1, 'z', ']'}), none},
    };
    std::string deep;
    for (int i = 0; i < 200; ++i)
    {
        deep += bytes({'[', 0, 0, 0, 1});
    }
    deep += "1";
    for (int i = 0; i < 200; ++i)
    {
        deep += "]";
    }
    cases.push_back({"nesting beyond the default limit", deep, none});
    for (const Case& c : cases)
    {
        VXSD sd = 5;
        EXPECT_EQ(readBinary(c.input, sd, c.maxBytes), VXSDParser::PARSE_FAILED) << c.name;
        EXPECT_EQ(sd.type(), VXSD::TypeUndefined) << c.name;
    }
}

TEST(VXSDBinaryTest, DepthLimitTakesTheTypeByteFirst)
{
    const std::string array = bytes({'[', 0, 0, 0, 1, 'i', 0, 0, 0, 1, ']'});
    VXSD sd;
    EXPECT_EQ(readBinary("1", sd, -1, 1), 1);
    EXPECT_EQ(readBinary(array, sd, -1, 1), -1);
    EXPECT_EQ(readBinary(array, sd, -1, 2), 2);
    std::istringstream in("1");
    VXSDBinaryParser parser;
    EXPECT_EQ(parser.parse(in, sd, -1, 0), -1);
    EXPECT_EQ(in.peek(), EOF) << "the type byte is taken before the depth test";
}

TEST(VXSDBinaryTest, BudgetCountsEveryByteTaken)
{
    // 1 type byte + 4 length bytes leave 5 of a 10-byte budget: a 5-byte string fits, a 6-byte one does not.
    VXSD sd;
    EXPECT_EQ(readBinary(bytes({'s', 0, 0, 0, 5}) + "abcde", sd, 10), 1);
    EXPECT_EQ(readBinary(bytes({'s', 0, 0, 0, 6}) + "abcdef", sd, 10), -1);
    std::istringstream in(bytes({'s', 0, 0, 0, 2}) + "ab");
    VXSDBinaryParser parser;
    EXPECT_EQ(parser.parse(in, sd, 100), 1);
    EXPECT_EQ(parser.bytesLeft(), 93);
}

TEST(VXSDSerializeTest, StreamsThatThrowOnFailureAreReadWithoutThrowing)
{
    struct Case
    {
        std::string name;
        std::string input;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"notation", "{'a':[i1,i2]}", true},
        {"notation", "{'a':[i1,", false},
        {"binary", bytes({'i', 0, 0, 0, 5}), true},
        {"binary", bytes({'i', 0, 0}), false},
        {"xml", "<vxsd><integer>1</integer></vxsd>", true},
        {"xml", "<vxsd><integer>1</integer>", false},
        {"front", "<? vxsd/notation ?>\ni7", true},
        {"front", "<? vxsd/notation ?>\n", false},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(c.input);
        in.exceptions(std::ios::eofbit | std::ios::failbit | std::ios::badbit);
        VXSD sd;
        int32_t result = 0;
        EXPECT_NO_THROW({
            if (c.name == "notation")
            {
                result = VXSDSerialize::fromNotation(sd, in, VXSDParser::BYTES_UNLIMITED);
            }
            else if (c.name == "binary")
            {
                result = VXSDSerialize::fromBinary(sd, in, VXSDParser::BYTES_UNLIMITED);
            }
            else if (c.name == "xml")
            {
                result = VXSDSerialize::fromXML(sd, in, VXSDParser::BYTES_UNLIMITED);
            }
            else
            {
                result = VXSDSerialize::deserialize(sd, in, VXSDParser::BYTES_UNLIMITED) ? 1 : -1;
            }
        }) << c.name
           << " " << c.input;
        EXPECT_EQ(result > 0, c.ok) << c.name << " " << c.input;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Front

TEST(VXSDSerializeTest, RecognisesHeadersAndGuessesWithoutThem)
{
    const std::string binaryValue = bytes({'i', 0, 0, 0, 42});
    struct Case
    {
        std::string input;
        int64_t maxBytes;
        bool ok;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"<? VXSD/Binary ?>\n" + binaryValue, -1, true, "i42"},
        {"<? vxsd/binary ?>\n" + binaryValue, -1, true, "i42"},
        {"<?VXSD/Binary?>\n" + binaryValue, -1, true, "i42"},
        {"<? vxsd/notation ?>\n   \n {'a':i1}", -1, true, "{'a':i1}"},
        {"<? VXSD/XML ?>\n<vxsd><integer>3</integer></vxsd>\n", -1, true, "i3"},
        {"<vxsd><integer>4</integer></vxsd>\n", -1, true, "i4"},
        {"<VXSD><integer>4</integer></VXSD>", -1, false, "!"},
        {"<?xml version=\"1.0\"?><vxsd><string>a ?b</string></vxsd>", -1, true, "'a ?b'"},
        {"{'a ?':'b c'}", -1, true, "{'a ?':'b c'}"},
        {"['012345678901234567890123456789']", -1, true, "['012345678901234567890123456789']"},
        {"i42", -1, true, "i42"},
        {"i42", 3, true, "i42"},
        // A generous budget on a short document without line feed still reads it.
        {"i42", 100, true, "i42"},
        {"", -1, false, "!"},
        {"\ni42", -1, false, "!"},
        {"<? VXSD/Binary ?>\n" + binaryValue.substr(0, 3), -1, false, "!"},
    };
    for (const Case& c : cases)
    {
        std::istringstream in(c.input);
        VXSD sd;
        EXPECT_EQ(VXSDSerialize::deserialize(sd, in, c.maxBytes), c.ok) << c.input;
        EXPECT_EQ(toNotation(sd), c.expected) << c.input;
    }
}

TEST(VXSDSerializeTest, BudgetAfterTheHeaderIsWhatRemains)
{
    // 100 - 18 header bytes = 82; the string's type and length take 5, so 77 bytes fit and 78 do not.
    for (int length : {77, 78})
    {
        std::string input = "<? VXSD/Binary ?>\n" + bytes({'s', 0, 0, 0, length}) + std::string(length, 'x');
        std::istringstream in(input);
        VXSD sd;
        EXPECT_EQ(VXSDSerialize::deserialize(sd, in, 100), length == 77) << length;
    }
}

TEST(VXSDSerializeTest, SerializeWritesHeaderAndReadsBack)
{
    const VXSD sd = sampleValue(false);
    for (EVXSD_Serialize type : {SERIALIZE_BINARY, SERIALIZE_XML, SERIALIZE_NOTATION})
    {
        std::stringstream stream;
        VXSDSerialize::serialize(sd, stream, type, VXSDFormatter::FORMAT_NONE);
        EXPECT_EQ(stream.str().rfind("<? ", 0), 0u);
        VXSD back;
        EXPECT_TRUE(VXSDSerialize::deserialize(back, stream, VXSDParser::BYTES_UNLIMITED)) << type;
        EXPECT_EQ(toBinary(back), toBinary(sd)) << type;
    }
    std::ostringstream unknown;
    VXSDSerialize::serialize(sd, unknown, static_cast<EVXSD_Serialize>(3), 0);
    EXPECT_TRUE(unknown.str().empty());
    EXPECT_TRUE(unknown.good());
}

TEST(VXSDSerializeTest, RefusalIsLogged)
{
    std::string log;
    auto recorder = std::make_shared<VXError::GenericRecorder>([&log](VXError::ELevel, const std::string& line)
                                                               { log += line + "\n"; });
    VXError::addRecorder(recorder);
    std::istringstream in("");
    VXSD sd;
    EXPECT_FALSE(VXSDSerialize::deserialize(sd, in, VXSDParser::BYTES_UNLIMITED));
    VXError::removeRecorder(recorder);
    EXPECT_NE(log.find("deserialize VXSD parse failure"), std::string::npos) << log;
}

TEST(VXSDSerializeTest, CatStreambufJoinsBuffersAndKeepsHighBytes)
{
    const std::string second = "b\xff" + std::string(3000, 'c');
    VXMemoryStreamBuf empty("", 0);
    VXMemoryStreamBuf rest(second.data(), static_cast<int32_t>(second.size()));
    cat_streambuf cat(&empty, &rest);
    std::istream in(&cat);
    EXPECT_EQ(in.get(), 'b');
    EXPECT_EQ(in.get(), 255);
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(tail, std::string(3000, 'c'));
}

namespace
{
// Hands out a text a few bytes per refill, as a pipe or a file read in small blocks would.
class PieceBuf : public std::streambuf
{
public:
    PieceBuf(const std::string& text, size_t piece) : mText(text), mPiece(piece) {}

protected:
    int_type underflow() override
    {
        if (mNext >= mText.size())
        {
            return traits_type::eof();
        }
        char* begin = mText.data() + mNext;
        const size_t n = std::min(mPiece, mText.size() - mNext);
        mNext += n;
        setg(begin, begin, begin + n);
        return traits_type::to_int_type(*begin);
    }

private:
    std::string mText;
    size_t mPiece;
    size_t mNext = 0;
};

struct PieceRead
{
    int32_t count;
    std::string value;
    int64_t bytesLeft;
    std::string rest;
};

PieceRead readInPieces(VXSDParser& parser, const std::string& text, size_t piece)
{
    PieceBuf buf(text, piece);
    std::istream in(&buf);
    VXSD sd;
    PieceRead read;
    read.count = parser.parse(in, sd, static_cast<int64_t>(text.size()) + 10);
    read.value = toNotation(sd);
    read.bytesLeft = parser.bytesLeft();
    in.clear();
    read.rest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return read;
}
} // namespace

TEST(VXSDSerializeTest, ReadersGiveTheSameResultWhateverPiecesTheBufferHandsOut)
{
    const VXSD sample = sampleValue();
    std::ostringstream xml;
    VXSDSerialize::toXML(sampleValue(false), xml);
    struct Case
    {
        const char* form;
        std::string text;
        std::function<VXPointer<VXSDParser>()> make;
    };
    const Case cases[] = {
        {"notation", toNotation(sample), [] { return VXPointer<VXSDParser>(new VXSDNotationParser()); }},
        {"binary", toBinary(sample), [] { return VXPointer<VXSDParser>(new VXSDBinaryParser()); }},
        {"xml", xml.str(), [] { return VXPointer<VXSDParser>(new VXSDXMLParser()); }},
    };
    for (const Case& c : cases)
    {
        // The bytes after the value stay in the stream for the next reader.
        const std::string text = c.text + "~rest";
        const PieceRead whole = readInPieces(*c.make(), text, text.size());
        ASSERT_GT(whole.count, 0) << c.form;
        EXPECT_EQ(whole.rest, "~rest") << c.form;
        for (size_t piece : {1, 2, 3, 5, 16})
        {
            const PieceRead read = readInPieces(*c.make(), text, piece);
            EXPECT_EQ(read.count, whole.count) << c.form << " in pieces of " << piece;
            EXPECT_EQ(read.value, whole.value) << c.form << " in pieces of " << piece;
            EXPECT_EQ(read.bytesLeft, whole.bytesLeft) << c.form << " in pieces of " << piece;
            EXPECT_EQ(read.rest, whole.rest) << c.form << " in pieces of " << piece;
        }
        // Cut short anywhere, in pieces or whole, the read fails.
        for (size_t cut : {size_t(1), c.text.size() / 3, c.text.size() - 4})
        {
            for (size_t piece : {size_t(3), c.text.size()})
            {
                EXPECT_EQ(readInPieces(*c.make(), c.text.substr(0, cut), piece).count, VXSDParser::PARSE_FAILED)
                    << c.form << " cut at " << cut << " in pieces of " << piece;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Compressed blocks

namespace
{
std::string gzipOf(const std::string& text)
{
    z_stream strm{};
    EXPECT_EQ(deflateInit2(&strm, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&strm, text.size()) + 32, '\0');
    strm.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    strm.avail_in = static_cast<uInt>(text.size());
    strm.next_out = reinterpret_cast<Bytef*>(out.data());
    strm.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&strm, Z_FINISH), Z_STREAM_END);
    out.resize(strm.total_out);
    deflateEnd(&strm);
    return out;
}

std::string zlibOf(const std::string& text)
{
    uLongf length = compressBound(text.size());
    std::string out(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
                        text.size(), 9),
              Z_OK);
    out.resize(length);
    return out;
}

UnzipResult unzipText(const std::string& block, VXSD& sd)
{
    return unzip_vxsd(sd, reinterpret_cast<const unsigned char*>(block.data()), static_cast<int32_t>(block.size()));
}
} // namespace

TEST(VXSDZipTest, RoundTripAndHeaderBytes)
{
    const VXSD sd = sampleValue();
    const std::string block = zip_vxsd(sd);
    ASSERT_GT(block.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(block[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(block[1]), 0xda);
    const std::string binary = toBinary(sd);
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(binary.data()),
                                static_cast<uInt>(binary.size()));
    EXPECT_EQ(block.substr(block.size() - 4),
              bytes({int(adler >> 24) & 0xff, int(adler >> 16) & 0xff, int(adler >> 8) & 0xff, int(adler) & 0xff}));
    VXSD back;
    EXPECT_EQ(unzipText(block, back), UNZIP_OK);
    EXPECT_EQ(toBinary(back), binary);

    std::istringstream stream(block);
    VXSD fromStream;
    EXPECT_EQ(unzip_vxsd(fromStream, stream, static_cast<int32_t>(block.size())), UNZIP_OK);
    EXPECT_EQ(toBinary(fromStream), binary);
}

TEST(VXSDZipTest, ResultCodesForBadBlocks)
{
    const std::string good = zip_vxsd(sampleValue());
    std::string corrupt = good;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    VXSD deep = deepArray(100);
    struct Case
    {
        std::string name;
        std::string block;
        UnzipResult expected;
    };
    const std::vector<Case> cases = {
        {"gzip stream", gzipOf(toBinary(VXSD(1))), UNZIP_BAD_DATA},
        {"truncated", good.substr(0, good.size() / 2), UNZIP_BUFFER_ERROR},
        {"not a value", zlibOf("zzz"), UNZIP_PARSE_ERROR},
        {"empty content", zlibOf(""), UNZIP_PARSE_ERROR},
        {"nested beyond 96", zip_vxsd(deep), UNZIP_PARSE_ERROR},
        {"random bytes", "not compressed at all", UNZIP_BAD_DATA},
        {"corrupted", corrupt, UNZIP_BAD_DATA},
        {"empty", "", UNZIP_BUFFER_ERROR},
    };
    for (const Case& c : cases)
    {
        VXSD sd;
        const UnzipResult result = unzipText(c.block, sd);
        if (c.name == "corrupted")
        {
            // Flipped bits inside deflate data are caught either by the decoder or by the checksum.
            EXPECT_NE(result, UNZIP_OK) << c.name;
        }
        else
        {
            EXPECT_EQ(result, c.expected) << c.name;
        }
    }
}

TEST(VXSDZipTest, OldHeaderInsideTheBlockIsSkipped)
{
    VXSD sd;
    EXPECT_EQ(unzipText(zlibOf("<? VXSD/Binary ?>" + bytes({'i', 0, 0, 0, 7})), sd), UNZIP_OK);
    EXPECT_EQ(sd.asInteger(), 7);
}

TEST(VXSDZipTest, NavMeshInflatesZlibAndGzip)
{
    const std::string payload(100000, 'n');
    for (const std::string& block : {gzipOf(payload), zlibOf(payload)})
    {
        std::istringstream in(block);
        bool valid = false;
        size_t size = 0;
        unsigned char* out = unzip_vxsdNavMesh(valid, size, in, static_cast<int32_t>(block.size()));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(valid);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), payload);
        free(out);
    }
    const std::string truncated = gzipOf(payload).substr(0, 20);
    std::istringstream in(truncated);
    bool valid = true;
    size_t size = 0;
    EXPECT_EQ(unzip_vxsdNavMesh(valid, size, in, static_cast<int32_t>(truncated.size())), nullptr);
    EXPECT_FALSE(valid);

    std::istringstream empty("");
    valid = true;
    EXPECT_EQ(unzip_vxsdNavMesh(valid, size, empty, 0), nullptr);
    EXPECT_TRUE(valid) << "size 0 leaves valid untouched";
}

TEST(VXSDZipTest, SkipBinaryHeaderLine)
{
    const std::string header = "<? VXSD/Binary ?>";
    struct Case
    {
        std::string data;
        size_t offset;
        size_t headerSize;
    };
    const std::vector<Case> cases = {
        {header, 0, 0}, {header + "\n", 17, 18}, {header + "\ni", 17, 18}, {"<? VXSD/Notation ?>\n", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        size_t size = c.data.size();
        size_t headerSize = 0;
        const char* start = skipBinaryHeaderLine(c.data.data(), size, &headerSize);
        EXPECT_EQ(static_cast<size_t>(start - c.data.data()), c.offset) << c.data;
        EXPECT_EQ(size, c.data.size() - c.offset);
        EXPECT_EQ(headerSize, c.headerSize);
    }
}
