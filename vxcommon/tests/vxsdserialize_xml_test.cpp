// Tests of the XML form: the documents written and the values read, limits and bad documents.
#include "vxsdserialize_xml.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "vxdate.h"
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

std::string toXML(const VXSD& sd, uint32_t options = VXSDFormatter::FORMAT_NONE, bool boolAlpha = false)
{
    std::ostringstream out;
    VXSDXMLFormatter formatter(boolAlpha, "", VXSDFormatter::FORMAT_HEX_BINARY);
    formatter.format(sd, out, options);
    return out.str();
}

int32_t readXML(const std::string& text, VXSD& out, int64_t maxBytes = VXSDParser::BYTES_UNLIMITED,
                int32_t maxDepth = -1)
{
    std::istringstream in(text);
    VXSDXMLParser parser(false);
    return parser.parse(in, out, maxBytes, maxDepth);
}

std::string doc(const std::string& body)
{
    return "<vxsd>" + body + "</vxsd>\n";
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

TEST(VXSDXMLTest, WritesTheDocumentedDocuments)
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
        {VXSD(), 0, "<vxsd><undef /></vxsd>\n"},
        {map, VXSDFormatter::FORMAT_PRETTY,
         "<vxsd>\n    <map>\n    <key>a</key>\n        <integer>1</integer>\n    <key>b</key>\n        <array>\n"
         "            <boolean>1</boolean>\n        </array>\n    </map>\n</vxsd>\n"},
        {map, 0,
         "<vxsd><map><key>a</key><integer>1</integer><key>b</key><array><boolean>1</boolean></array>"
         "</map></vxsd>\n"},
        {VXSD(0.1), 0, doc("<real>0.1000000000000000055511151</real>")},
        {VXSD(2.5), 0, doc("<real>2.5</real>")},
        {VXSD("a<b&c"), 0, doc("<string>a&lt;b&amp;c</string>")},
        {VXSD("\x01q\"'>\t\x1f"), 0, doc("<string>?q&quot;&apos;&gt;\t?</string>")},
        {VXSD(""), 0, doc("<string />")},
        {VXSD(VXSD::Binary{0, 1, 2}), 0, doc("<binary encoding=\"base64\">AAEC</binary>")},
        {VXSD(VXSD::Binary()), 0, doc("<binary />")},
        {VXSD(VXUUID()), 0, doc("<uuid />")},
        {VXSD(VXURI()), 0, doc("<uri></uri>")},
        {VXSD::emptyMap(), 0, doc("<map />")},
        {VXSD::emptyArray(), 0, doc("<array />")},
        {VXSD(VXDate(0.0)), 0, doc("<date>1970-01-01T00:00:00Z</date>")},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(toXML(c.value, c.options), c.expected);
    }
    EXPECT_EQ(toXML(VXSD(false), 0, true), doc("<boolean>false</boolean>"));
}

TEST(VXSDXMLTest, FormatLeavesPrecisionAndRefusesAFailedStream)
{
    std::ostringstream out;
    out.precision(3);
    VXSDXMLFormatter formatter;
    EXPECT_EQ(formatter.format(VXSD(1.5), out, 0), 1);
    EXPECT_EQ(out.precision(), 3);
    EXPECT_EQ(out.exceptions(), std::ios::goodbit);

    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(formatter.format(VXSD(1), failed, 0), -1);
    EXPECT_TRUE(failed.str().empty());

    // A destination that refuses every byte fails the write part-way; the mask is put back.
    struct RefusingBuf : std::streambuf
    {
        int_type overflow(int_type) override { return traits_type::eof(); }
    } refusing;
    std::ostream broken(&refusing);
    EXPECT_EQ(formatter.format(VXSD(1), broken, 0), -1);
    EXPECT_EQ(broken.exceptions(), std::ios::goodbit);
    EXPECT_TRUE(broken.bad());
}

TEST(VXSDXMLTest, ReadsValuesFromContent)
{
    struct Case
    {
        std::string body;
        std::string expected;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {"<integer>12abc</integer>", "i12", 1},
        {"<integer> 7</integer>", "i7", 1},
        {"<integer>.5e1</integer>", "i5", 1},
        {"<integer>abc</integer>", "i0", 1},
        {"<integer>.1e300</integer>", "i2147483647", 1},
        {"<real> 1.5</real>", "r1.5", 1},
        {"<real>1.5 </real>", "r0", 1},
        {"<boolean>TRUE</boolean>", "0", 1},
        {"<boolean>1</boolean>", "1", 1},
        {"<boolean>true</boolean>", "1", 1},
        {"<string>a &lt; b</string>", "'a < b'", 1},
        {"<string />", "''", 1},
        {"<binary>AA\n E C</binary>", "b16\"000102\"", 1},
        {"<binary encoding=\"base64\">AAEC</binary>", "b16\"000102\"", 1},
        {"<uuid>0badf00d-1234-5678-9abc-def012345678</uuid>", "u0badf00d-1234-5678-9abc-def012345678", 1},
        {"<date>2006-01-01T14:29:53Z</date>", "d\"2006-01-01T14:29:53Z\"", 1},
        {"<uri>http://x/?a&amp;b</uri>", "l\"http://x/?a&b\"", 1},
        {"", "!", 0},
        {"<integer>1</integer><integer>2</integer>", "i2", 2},
        {"<map><key /><integer>1</integer><key>b</key><integer>2</integer></map>", "{'b':i2}", 2},
        {"<map><key>a</key><thing>x</thing></map>", "{'a':!}", 2},
        {"<map><key>a</key><integer>1</integer><key>a</key><integer>2</integer></map>", "{'a':i2}", 3},
        {"<map><integer>1</integer></map>", "{}", 1},
        {"<array><key>a</key><integer>1</integer></array>", "[i1]", 2},
        {"<binary encoding=\"hex\">00</binary>", "!", 0},
        {"<map><key>a</key><binary encoding=\"hex\">00</binary><key>b</key><integer>1</integer></map>", "{'b':i1}", 2},
        {"<vxsd><integer>1</integer></vxsd>", "!", 0},
    };
    for (const Case& c : cases)
    {
        VXSD sd;
        EXPECT_EQ(readXML(doc(c.body), sd), c.count) << c.body;
        EXPECT_EQ(toNotation(sd), c.expected) << c.body;
    }
}

TEST(VXSDXMLTest, DatesReadAsTheDateReaderReadsThem)
{
    const char* const texts[] = {
        "2006-01-01T14:29:53Z",     "1970-01-01T00:00:00Z",
        "2006-01-01T14:29:53.25Z",  "2006-01-01T14:29:53.123456Z",
        "1969-12-31T23:59:59.99Z",  "2006-01-01T14:29:53+02:00",
        "2006-1-1T1:2:3Z",          "2006-13-01T00:00:00Z",
        "2006-02-30T00:00:00Z",     "2006-01-01T14:29:53.Z",
        "2006-01-01T14:29:53.5e1Z", " 2006-01-01T14:29:53Z",
        "2006-01-01T14:29:53Zjunk", "2006-01-01T14:29:53.5.5Z",
        "20x6-01-01T14:29:53Z",     "garbage",
    };
    for (const char* text : texts)
    {
        VXSD sd;
        EXPECT_EQ(readXML(doc(std::string("<date>") + text + "</date>"), sd), 1) << text;
        EXPECT_EQ(sd.type(), VXSD::TypeDate) << text;
        EXPECT_EQ(sd.asDate().secondsSinceEpoch(), VXDate(text).secondsSinceEpoch()) << text;
    }
}

TEST(VXSDXMLTest, DocumentsWithoutTheRootReadEmpty)
{
    for (const std::string text : {"<other><integer>1</integer></other>", "<vxsd></vxsd>", "<integer>1</integer>"})
    {
        VXSD sd = 5;
        EXPECT_EQ(readXML(text, sd), 0) << text;
        EXPECT_EQ(sd.type(), VXSD::TypeUndefined) << text;
    }
}

TEST(VXSDXMLTest, RoundTripKeepsEveryKind)
{
    VXSD sd;
    sd["undef"] = VXSD();
    sd["bool"] = true;
    sd["int"] = -42;
    sd["real"] = 0.1;
    sd["string"] = "text with <markup> & \"quotes\" \xc3\xa9 and\nlines";
    sd["uuid"] = VXUUID("0badf00d-1234-5678-9abc-def012345678");
    sd["date"] = VXDate(1136125793.0);
    sd["uri"] = VXURI("http://example.com/?a=1&b=2");
    sd["binary"] = VXSD::Binary{0, 1, 2, 250, 255};
    sd["array"].append(1);
    sd["array"].append(VXSD::emptyMap());
    sd["array"].append(VXSD::emptyArray());
    sd["key with <>&"] = 1;
    for (uint32_t options : {0u, 1u})
    {
        const std::string text = toXML(sd, options);
        VXSD back;
        EXPECT_EQ(readXML(text, back), 15) << text;
        EXPECT_EQ(toNotation(back), toNotation(sd)) << text;
        EXPECT_EQ(back["real"].asReal(), 0.1);
    }
}

TEST(VXSDXMLTest, ReadsDocumentsOneAfterAnother)
{
    std::istringstream in(doc("<integer>1</integer>") + "\n\n" + doc("<integer>2</integer>") + "i3");
    VXSDXMLParser parser;
    VXSD sd;
    EXPECT_EQ(parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED), 1);
    EXPECT_EQ(sd.asInteger(), 1);
    // Without reset the same document comes back and nothing but line ends is taken.
    EXPECT_EQ(parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED), 1);
    EXPECT_EQ(sd.asInteger(), 1);
    parser.reset();
    EXPECT_EQ(parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED), 1);
    EXPECT_EQ(sd.asInteger(), 2);
    EXPECT_EQ(in.peek(), 'i');
}

TEST(VXSDXMLTest, ParseLinesReadsLongLinesAndTheLastLine)
{
    const std::string longText(5000, 'x');
    std::istringstream in("\n\n<vxsd>\n<string>" + longText + "</string>\n</vxsd>\n<vxsd><integer>5</integer></vxsd>");
    VXSDXMLParser parser;
    VXSD sd;
    EXPECT_EQ(parser.parseLines(in, sd), 1);
    EXPECT_EQ(sd.asString(), longText);
    parser.reset();
    EXPECT_EQ(parser.parseLines(in, sd), 1);
    EXPECT_EQ(sd.asInteger(), 5);

    std::istringstream bad("<vxsd><integer>5</integer>\n<broken");
    VXSDXMLParser badParser(false);
    EXPECT_EQ(badParser.parseLines(bad, sd), -1);
    EXPECT_EQ(sd.type(), VXSD::TypeUndefined);
}

TEST(VXSDXMLTest, RefusesMalformedTruncatedAndHostileDocuments)
{
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]><vxsd><string>&h;</string></vxsd>";
    const std::vector<std::string> cases = {
        "<vxsd><integer>1</integer>",
        "<vxsd><integer>1</vxsd>",
        "<vxsd><map><key>a</key><integer>1</integer></vxsd>",
        "<vxsd",
        "<vxsd>&bogus;</vxsd>",
        "\xff\xfe<",
        "<vxsd><string>\xc3</string></vxsd>",
        "<vxsd><string>a\x01</string></vxsd>",
        "just text",
        laughs,
        "<vxsd>" + nested("<array>", "</array>", VXSDParser::DEFAULT_MAX_DEPTH + 1) + "</vxsd>",
        "<vxsd>" + nested("<map><key>k</key>", "</map>", 500, "<integer>1</integer>") + "</vxsd>",
    };
    for (const std::string& text : cases)
    {
        VXSD sd = 5;
        EXPECT_EQ(readXML(text, sd), VXSDParser::PARSE_FAILED) << text.substr(0, 80);
        EXPECT_EQ(sd.type(), VXSD::TypeUndefined) << text.substr(0, 80);
    }
}

TEST(VXSDXMLTest, LimitsBoundDepthAndBytes)
{
    const std::string deep = "<vxsd>" + nested("<array>", "</array>", VXSDParser::DEFAULT_MAX_DEPTH) + "</vxsd>";
    VXSD sd;
    EXPECT_EQ(readXML(deep, sd), VXSDParser::DEFAULT_MAX_DEPTH);
    EXPECT_EQ(readXML(doc("<array><integer>1</integer></array>"), sd, -1, 1), -1);
    EXPECT_EQ(readXML(doc("<array><integer>1</integer></array>"), sd, -1, 2), 2);

    const std::string text = doc("<string>" + std::string(3000, 's') + "</string>");
    EXPECT_EQ(readXML(text, sd, static_cast<int64_t>(text.size())), 1);
    EXPECT_EQ(readXML(text, sd, static_cast<int64_t>(text.size()) - 10), -1);
    EXPECT_EQ(sd.type(), VXSD::TypeUndefined);
    // The budget also keeps the reader from taking what follows the document.
    std::istringstream in(text + "tail");
    VXSDXMLParser parser;
    EXPECT_EQ(parser.parse(in, sd, static_cast<int64_t>(text.size())), 1);
    EXPECT_EQ(in.peek(), 't');
}

TEST(VXSDXMLTest, ParsePartFeedsBytesBeforeTheStream)
{
    VXSDXMLParser parser;
    const std::string head = "<vxsd><inte";
    parser.parsePart(head.data(), static_cast<int64_t>(head.size()));
    std::istringstream rest("ger>9</integer></vxsd>");
    VXSD sd;
    EXPECT_EQ(parser.parse(rest, sd, VXSDParser::BYTES_UNLIMITED), 1);
    EXPECT_EQ(sd.asInteger(), 9);
}

TEST(VXSDXMLTest, EscapeHelper)
{
    EXPECT_EQ(vxsd_xml_escape("\"&'<>\x01\t\n\r\xc3\xa9"), "&quot;&amp;&apos;&lt;&gt;?\t\n\r\xc3\xa9");
}
