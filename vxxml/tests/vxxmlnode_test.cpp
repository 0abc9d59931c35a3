// Tests of the XML node tree: structure, parsing with defaults, text contents and the writing layout.
#include "vxxmlnode.h"

#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::HasSubstr;

namespace
{
VXXMLNodePtr parse(const std::string& text, VXXMLNode* defaults = nullptr)
{
    VXXMLNodePtr node;
    EXPECT_TRUE(VXXMLNode::parseBuffer(text.data(), static_cast<uint32_t>(text.size()), node, defaults)) << text;
    return node;
}

std::string written(const VXXMLNodePtr& node, bool decorations = true)
{
    std::ostringstream out;
    node->writeToOstream(out, "", decorations);
    return out.str();
}

VXXMLNodePtr child(const VXXMLNodePtr& node, const char* name)
{
    VXXMLNodePtr found;
    node->getChild(name, found, false);
    return found;
}
} // namespace

TEST(VXXMLNodeTest, TextOnlyElementIsUntypedAndIndentationIsKept)
{
    VXXMLNodePtr root = parse("<a><b>word</b>\n  <c/>\n</a>");
    EXPECT_EQ(child(root, "b")->mType, VXXMLNode::TYPE_UNTYPED);
    EXPECT_EQ(child(root, "b")->getValue(), "word");
    EXPECT_EQ(root->getValue(), "\n  \n");
    EXPECT_EQ(child(root, "c")->mType, VXXMLNode::TYPE_CONTAINER);
    EXPECT_EQ(child(root, "c")->getLineNumber(), 2);
    EXPECT_EQ(root->getParent(), nullptr);
}

TEST(VXXMLNodeTest, QuotedPiecesAreUnescapedOnlyWhileTheSwitchIsOn)
{
    const std::string doc = "<a>\"say \\\"hi\\\" \\\\ now\"</a>";
    EXPECT_EQ(parse(doc)->getValue(), "say \"hi\" \\ now");
    VXXMLNode::sStripEscapedStrings = false;
    EXPECT_EQ(parse(doc)->getValue(), "\"say \\\"hi\\\" \\\\ now\"");
    VXXMLNode::sStripEscapedStrings = true;
    // Quotes written as entities survive: each reaches the parser as a piece of its own.
    EXPECT_EQ(parse("<a>say &quot;hi&quot;</a>")->getValue(), "say \"hi\"");
}

TEST(VXXMLNodeTest, TextContentsReadQuotedStringsOrTrimmedText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\"one\" \"two\"", "one\ntwo\n"},   {"  \"only\"", "only"},
        {"  plain text  ", "plain text"},    {"\"a\\nb\"", "anb"},
        {"\"first\" \"unclosed", "first\n"}, {"line\r\nnext\n", "line\nnext"},
    };
    for (const auto& [value, expected] : cases)
    {
        VXXMLNodePtr node = new VXXMLNode("t", false);
        node->setValue(value);
        EXPECT_EQ(node->getTextContents(), expected) << value;
    }
    VXXMLNodePtr node = new VXXMLNode("t", false);
    node->setValue(" \"quoted\"\r ");
    EXPECT_EQ(node->getTrimmedValue(), "\"quoted\"");
}

TEST(VXXMLNodeTest, DecorationsAreReadIntoFieldsAndWrittenFromThem)
{
    VXXMLNodePtr root = parse("<v type=\"integer\" length=\"3\" encoding=\"hex\" version=\"2.5\" id=\"x\" "
                              "precision=\"16\" other=\"a&amp;b\">1 2 3</v>");
    EXPECT_EQ(root->mType, VXXMLNode::TYPE_INTEGER);
    EXPECT_EQ(root->mLength, 3u);
    EXPECT_EQ(root->mEncoding, VXXMLNode::ENCODING_HEX);
    EXPECT_EQ(root->mVersionMajor, 2u);
    EXPECT_EQ(root->mVersionMinor, 5u);
    EXPECT_EQ(root->mPrecision, 16u);
    EXPECT_EQ(root->mID, "x");
    EXPECT_TRUE(root->hasAttribute("type"));
    EXPECT_TRUE(root->hasAttribute("length"));
    root->mLength = 4; // the written value comes from the field, not from the attribute node
    EXPECT_EQ(written(root), "<v\n id=\"x\"\n type=\"integer\"\n encoding=\"hex\"\n precision=\"16\"\n"
                             " version=\"2.5\"\n length=\"4\"\n other=\"a&amp;b\">\n    1 2 3\n</v>\n");
    EXPECT_EQ(written(root, false), "<v\n encoding=\"hex\"\n id=\"x\"\n length=\"3\"\n other=\"a&amp;b\"\n"
                                    " precision=\"16\"\n type=\"integer\"\n version=\"2.5\">\n    1 2 3\n</v>\n");
}

// Attribute values, the id among them, read back as they were: markup is escaped, and tabs and line ends
// (which a reader turns into blanks when they stand literally) are written as character references.
TEST(VXXMLNodeTest, WrittenAttributesReadBackUnchanged)
{
    VXXMLNodePtr root = parse("<a id=\"x&amp;y&lt;&quot;z\" tip=\"one&#10;two&#9;three&#13;\"/>");
    ASSERT_EQ(root->mID, "x&y<\"z");
    std::string tip;
    ASSERT_TRUE(root->getAttributeString("tip", tip));
    ASSERT_EQ(tip, "one\ntwo\tthree\r");
    const std::string text = written(root);
    EXPECT_EQ(text, "<a\n id=\"x&amp;y&lt;&quot;z\"\n tip=\"one&#10;two&#9;three&#13;\" />\n");
    VXXMLNodePtr back = parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mID, root->mID);
    std::string tipBack;
    ASSERT_TRUE(back->getAttributeString("tip", tipBack));
    EXPECT_EQ(tipBack, tip);
}

TEST(VXXMLNodeTest, WrittenLayoutIndentsChildrenAndClosesEmptyElements)
{
    VXXMLNodePtr root = parse("<panel name=\"main\"><button name=\"ok\"/></panel>");
    EXPECT_EQ(written(root), "<panel\n name=\"main\">\n    <button\n     name=\"ok\" />\n</panel>\n");
    VXXMLNodePtr indented = parse("<a>\n  <b/>\n</a>");
    EXPECT_EQ(written(indented), "<a>\n    <b />\n    \n</a>\n");
}

TEST(VXXMLNodeTest, EscapeReplacesMarkupAndControlBytes)
{
    EXPECT_EQ(VXXMLNode::escapeXML(std::string("a\x1f\t\n\r<&'>\"\xc3\xa9")),
              "a?\t\n\r&lt;&amp;&apos;&gt;&quot;\xc3\xa9");
}

TEST(VXXMLNodeTest, AddingAndRemovingChildrenKeepsDocumentOrder)
{
    VXXMLNodePtr root = new VXXMLNode("root", false);
    VXXMLNodePtr a = root->createChild("a", false);
    VXXMLNodePtr b = root->createChild("b", false);
    VXXMLNodePtr a2 = root->createChild("a", false);
    root->addChild(a); // already this node's child: nothing changes
    EXPECT_EQ(root->getFirstChild(), a);
    EXPECT_EQ(a->getNextSibling(), b);

    a->setName("z");
    EXPECT_EQ(root->getFirstChild(), b);
    EXPECT_EQ(a2->getNextSibling(), a);
    EXPECT_EQ(a->getName(), "z");

    EXPECT_TRUE(root->removeChild(b));
    EXPECT_FALSE(root->removeChild(b));
    EXPECT_EQ(root->getFirstChild(), a2);
    EXPECT_EQ(b->getParent(), nullptr);

    VXXMLNodePtr first = root->createChild("k", true);
    first->setValue("1");
    VXXMLNodePtr second = new VXXMLNode("k", true);
    second->setValue("2");
    root->addChild(second);
    std::string value;
    EXPECT_TRUE(root->getAttributeString("k", value));
    EXPECT_EQ(value, "2");
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(root->getChildCount(), 2u);

    // Moving a child to another parent takes it from the first.
    VXXMLNodePtr other = new VXXMLNode("other", false);
    other->addChild(a2);
    EXPECT_EQ(root->getChildCount(), 1u);
    EXPECT_EQ(a2->getParent(), other.get());
}

TEST(VXXMLNodeTest, LookupsFallBackToTheDefaultOneLevelOnly)
{
    VXXMLNodePtr deeper = parse("<d><only_deep/></d>");
    VXXMLNodePtr defaults = parse("<d k=\"dv\"><item n=\"1\"/><item n=\"2\"/></d>");
    defaults->setDefault(deeper);
    VXXMLNodePtr node = parse("<d><item n=\"x\"/><item n=\"y\"/></d>");
    node->setDefault(defaults);

    VXXMLNodePtr found;
    ASSERT_TRUE(node->getChild("item", found));
    std::string n;
    found->getAttributeString("n", n);
    EXPECT_EQ(n, "x");
    EXPECT_FALSE(node->getChild("only_deep", found));
    EXPECT_TRUE(found.isNull());
    EXPECT_FALSE(node->getChild("never_a_name_anywhere", found));

    VXXMLNodeList list;
    node->getChildren("item", list);
    EXPECT_EQ(list.size(), 2u);
    std::string k;
    EXPECT_TRUE(node->getAttributeString("k", k));
    EXPECT_EQ(k, "dv");
    VXXMLNodePtr attribute;
    EXPECT_FALSE(node->getAttribute("k", attribute, false));
}

TEST(VXXMLNodeTest, ParsedTreesFindDefaultsByNameAndVersion)
{
    VXXMLNodePtr defaults = parse("<root><w version=\"1.0\">old</w><w version=\"2.0\">new</w><x>dx</x></root>");
    VXXMLNodePtr node = parse("<root><w version=\"2.0\">mine</w><x>dx</x></root>", defaults);
    EXPECT_EQ(node->mDefault, defaults);
    EXPECT_EQ(child(node, "w")->mDefault->getValue(), "new");
    EXPECT_TRUE(child(node, "x")->isFullyDefault());
    EXPECT_FALSE(child(node, "w")->isFullyDefault());
    // Fully default children are left out of the written text.
    EXPECT_EQ(written(node), "<root>\n    <w\n     version=\"2.0\">\n        mine\n    </w>\n</root>\n");
}

TEST(VXXMLNodeTest, FullyDefaultNodeWritesNothingEvenWithDifferentAttributes)
{
    VXXMLNodePtr defaults = parse("<root><w a=\"1\">v</w></root>");
    VXXMLNodePtr node = parse("<root><w a=\"2\">v</w></root>", defaults);
    EXPECT_TRUE(child(node, "w")->isFullyDefault());
    std::ostringstream out;
    child(node, "w")->writeToOstream(out, "", true);
    EXPECT_EQ(out.str(), "");
}

TEST(VXXMLNodeTest, ParseFailuresAreReportedWithLineAndNeverCrash)
{
    struct Case
    {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "no element found"},
        {"<a>\n<b x=1/></a>", "not well-formed (invalid token) on line 2, column 5"},
        {"<a></b>", "mismatched tag"},
    };
    for (const Case& c : cases)
    {
        vxtest::LogCapture log;
        VXXMLNodePtr node = new VXXMLNode("keep", false);
        VXXMLNodePtr before = node;
        EXPECT_FALSE(VXXMLNode::parseBuffer(c.text.data(), static_cast<uint32_t>(c.text.size()), node, nullptr));
        EXPECT_EQ(node, before) << "the output stays as it was on malformed text";
        EXPECT_TRUE(log.contains("Error parsing xml error code: " + c.message)) << log.text();
    }
    // A comment or processing instruction before the root still leaves one root.
    EXPECT_EQ(parse("<?pi x?><!-- c --><root/>")->getName(), "root");
}

TEST(VXXMLNodeTest, HostileInputFailsWithAClearError)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
    {
        deep += "<n>";
    }
    std::string manyAttributes = "<a";
    for (int i = 0; i < 20000; ++i)
    {
        manyAttributes += " a" + std::to_string(i) + "=\"\"";
    }
    manyAttributes += "/>";
    std::string bomb = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    for (int i = 1; i < 12; ++i)
    {
        bomb += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
        {
            bomb += "&e" + std::to_string(i - 1) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><a>&e11;</a>";

    vxtest::LogCapture log;
    VXXMLNodePtr node;
    EXPECT_FALSE(VXXMLNode::parseBuffer(deep.data(), static_cast<uint32_t>(deep.size()), node, nullptr));
    EXPECT_TRUE(log.contains("elements nested deeper than 512 levels on line 1")) << log.text();
    EXPECT_FALSE(VXXMLNode::parseBuffer(bomb.data(), static_cast<uint32_t>(bomb.size()), node, nullptr));
    EXPECT_TRUE(log.contains("amplification")) << log.text();
    // Many attributes are fine: memory stays in proportion to the text.
    ASSERT_TRUE(
        VXXMLNode::parseBuffer(manyAttributes.data(), static_cast<uint32_t>(manyAttributes.size()), node, nullptr));
    EXPECT_EQ(node->getAttributes().size(), 20000u);
}

TEST(VXXMLNodeTest, FilesAreParsedWithTheirNameInErrorsAndSavedThroughATemporaryFile)
{
    vxtest::TempDir dir;
    vxtest::LogCapture log;
    VXXMLNodePtr node = new VXXMLNode("x", false);
    EXPECT_FALSE(VXXMLNode::parseFile(dir.file("missing.xml"), node, nullptr));
    EXPECT_TRUE(node.isNull());
    EXPECT_TRUE(log.contains("#XMLNode#")) << log.text();
    EXPECT_TRUE(log.contains("no XML file: " + dir.file("missing.xml"))) << log.text();

    ASSERT_TRUE(vxtest::writeFile(dir.file("bad.xml"), "<a>\n\n<b></a>"));
    EXPECT_FALSE(VXXMLNode::parseFile(dir.file("bad.xml"), node, nullptr));
    EXPECT_TRUE(log.contains("on line 3, column 5 in " + dir.file("bad.xml"))) << log.text();

    ASSERT_TRUE(VXXMLNode::parseFile(vx_test_data("panel.xml").string(), node, nullptr));
    const std::string target = dir.file("out.xml");
    ASSERT_TRUE(vxtest::writeFile(target, "old contents"));
    ASSERT_TRUE(node->saveToFile(target));
    const std::string text = vxtest::readFile(target);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<panel\n", 0), 0u) << text;
    // What was written reads back to the same text.
    VXXMLNodePtr again;
    ASSERT_TRUE(VXXMLNode::parseFile(target, again, nullptr));
    EXPECT_EQ(written(again), written(node));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary file left";
}

TEST(VXXMLNodeTest, HeaderAndTreeGoToAnOpenFile)
{
    vxtest::TempDir dir;
    FILE* file = std::fopen(dir.file("f.xml").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    VXXMLNode::writeHeaderToFile(file);
    parse("<a b=\"c\"/>")->writeToFile(file);
    std::fclose(file);
    EXPECT_EQ(vxtest::readFile(dir.file("f.xml")),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<a\n b=\"c\" />\n");
}
