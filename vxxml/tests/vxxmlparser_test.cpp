// Tests of the event-driven XML reader: which events reach a subclass, file errors and hostile input.
#include "vxxmlparser.h"

#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace
{
// Records every event as one line.
class RecordingParser : public VXXmlParser
{
public:
    void startElement(const char* name, const char** attributes) override
    {
        std::string line = std::string("start ") + name;
        for (int i = 0; attributes[i]; i += 2)
        {
            line += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
        }
        mEvents.push_back(line);
    }
    void endElement(const char* name) override { mEvents.push_back(std::string("end ") + name); }
    void characterData(const char* text, int length) override { mText.append(text, length); }
    void processingInstruction(const char* target, const char*) override
    {
        mEvents.push_back(std::string("pi ") + target);
    }
    void comment(const char* data) override { mEvents.push_back(std::string("comment") + data); }
    void startCdataSection() override { mEvents.push_back("cdata("); }
    void endCdataSection() override { mEvents.push_back(")cdata"); }

    std::vector<std::string> mEvents;
    std::string mText;
};

// Overrides only the element events.
class ElementsOnlyParser : public VXXmlParser
{
public:
    void startElement(const char* name, const char**) override { mEvents.push_back(name); }
    void endElement(const char* name) override { mEvents.push_back(std::string("/") + name); }
    std::vector<std::string> mEvents;
};

int parseAll(VXXmlParser& parser, const std::string& text)
{
    return parser.parse(text.data(), static_cast<int>(text.size()), true);
}
} // namespace

TEST(VXXmlParserTest, EventsReachTheMatchingOperations)
{
    RecordingParser parser;
    ASSERT_EQ(parseAll(parser, "<?app x?><a k=\"v\"><!--c--><b/><![CDATA[x<y]]>t</a>"), 1);
    EXPECT_THAT(parser.mEvents, ::testing::ElementsAre("pi app", "start a k=v", "commentc", "start b", "end b",
                                                       "cdata(", ")cdata", "end a"));
    EXPECT_EQ(parser.mText, "x<yt");
    EXPECT_STREQ(parser.getErrorString(), "no error");
}

TEST(VXXmlParserTest, SubclassWithOnlyElementHandlersGetsOnlyElements)
{
    ElementsOnlyParser parser;
    ASSERT_EQ(parseAll(parser, "<?pi?><a><!--c--><![CDATA[z]]><b/>text</a>"), 1);
    EXPECT_THAT(parser.mEvents, ::testing::ElementsAre("a", "b", "/b", "/a"));
}

TEST(VXXmlParserTest, InternalEntityReachesCharacterDataExpanded)
{
    RecordingParser parser;
    ASSERT_EQ(parseAll(parser, "<!DOCTYPE a [<!ENTITY who \"world\">]><a>hello &who;</a>"), 1);
    EXPECT_EQ(parser.mText, "hello world");
}

TEST(VXXmlParserTest, MalformedFileGivesExpatMessageAndLine)
{
    vxtest::TempDir dir;
    const std::string path = (dir.path() / "bad.xml").string();
    ASSERT_TRUE(vxtest::writeFile(path, "<a>\n<b>\n<c x=1/>\n</a>\n"));
    vxtest::LogCapture log;
    RecordingParser parser;
    EXPECT_FALSE(parser.parseFile(path));
    EXPECT_STREQ(parser.getErrorString(), "not well-formed (invalid token)");
    EXPECT_EQ(parser.getCurrentLineNumber(), 3);
    EXPECT_TRUE(log.contains("Error while parsing file  " + path)) << log.text();
    EXPECT_TRUE(log.contains("line 3")) << log.text();
}

TEST(VXXmlParserTest, FileFailuresOutsideExpatKeepTheirOwnMessage)
{
    vxtest::TempDir dir;
    const std::string empty = (dir.path() / "empty.xml").string();
    ASSERT_TRUE(vxtest::writeFile(empty, ""));
    const std::string missing = (dir.path() / "missing.xml").string();
    struct Case
    {
        std::string path;
        std::string message;
    } cases[] = {
        {empty, "Error while reading file  " + empty},
        {missing, "Couldn't open file " + missing},
        {dir.path().string(), "Couldn't open file " + dir.path().string()},
    };
    for (const Case& c : cases)
    {
        vxtest::LogCapture log;
        RecordingParser parser;
        EXPECT_FALSE(parser.parseFile(c.path)) << c.path;
        EXPECT_EQ(parser.getErrorString(), c.message);
        EXPECT_TRUE(log.contains(c.message)) << log.text();
    }
}

TEST(VXXmlParserTest, GoodFileParsesInOneGo)
{
    vxtest::TempDir dir;
    const std::string path = (dir.path() / "good.xml").string();
    ASSERT_TRUE(vxtest::writeFile(path, "<a>\n  <b k=\"1\"/>\n</a>\n"));
    RecordingParser parser;
    EXPECT_TRUE(parser.parseFile(path));
    EXPECT_THAT(parser.mEvents, ::testing::ElementsAre("start a", "start b k=1", "end b", "end a"));
}

TEST(VXXmlParserTest, EntityExpansionBombFailsWithoutExhaustingMemory)
{
    std::string doc = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    for (int i = 1; i < 12; ++i)
    {
        doc += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
        {
            doc += "&e" + std::to_string(i - 1) + ";";
        }
        doc += "\">";
    }
    doc += "]><a>&e11;</a>";
    RecordingParser parser;
    EXPECT_EQ(parseAll(parser, doc), 0);
    EXPECT_THAT(parser.getErrorString(), HasSubstr("amplification"));
    EXPECT_LT(parser.mText.size(), 64u * 1024 * 1024);
}
