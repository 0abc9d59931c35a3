// Tests of layered UI files and XML-RPC value conversion over node trees.
#include "vxxmlnode.h"

#include "vxsd.h"
#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
VXXMLNodePtr parse(const std::string& text)
{
    VXXMLNodePtr node;
    EXPECT_TRUE(VXXMLNode::parseBuffer(text.data(), static_cast<uint32_t>(text.size()), node, nullptr)) << text;
    return node;
}

std::string attribute(const VXXMLNodePtr& node, const char* name)
{
    std::string value;
    node->getAttributeString(name, value);
    return value;
}

// Base and layer as files; returns the merged root.
VXXMLNodePtr layered(const vxtest::TempDir& dir, const std::string& base, const std::string& layer, bool* ok)
{
    vxtest::writeFile(dir.file("base.xml"), base);
    vxtest::writeFile(dir.file("layer.xml"), layer);
    VXXMLNodePtr root;
    *ok = VXXMLNode::getLayeredXMLNode(root, {dir.file("base.xml"), "", dir.file("base.xml"), dir.file("layer.xml")});
    return root;
}

VXSD xmlrpc(const std::string& text, bool* ok)
{
    VXXMLNode::sStripEscapedStrings = false;
    VXXMLNodePtr node = parse(text);
    VXXMLNode::sStripEscapedStrings = true;
    VXSD value;
    *ok = node && node->fromXMLRPCValue(value);
    return value;
}
} // namespace

TEST(VXXMLNodeLayersTest, LayerOverridesTextsAndExistingAttributesOnly)
{
    vxtest::TempDir dir;
    bool ok = false;
    VXXMLNodePtr root =
        layered(dir,
                "<floater name=\"f\" title=\"Base\" w=\"10\"><text name=\"t\" tip=\"keep\">base text</text>"
                "<text name=\"u\">u text</text></floater>",
                "<floater name=\"f\" title=\"Layer\" extra=\"dropped\"><text name=\"t\"/>"
                "<text name=\"nobody\">lost</text></floater>",
                &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(attribute(root, "title"), "Layer");
    EXPECT_EQ(attribute(root, "w"), "10");
    EXPECT_FALSE(root->hasAttribute("extra"));
    VXXMLNodePtr t = root->getFirstChild();
    EXPECT_EQ(t->getValue(), "");
    EXPECT_EQ(attribute(t, "tip"), "keep");
    EXPECT_EQ(t->getNextSibling()->getValue(), "u text");
    EXPECT_EQ(root->getChildCount(), 2u);
}

TEST(VXXMLNodeLayersTest, LayerWithAnotherRootNameIsIgnored)
{
    vxtest::TempDir dir;
    bool ok = false;
    VXXMLNodePtr root =
        layered(dir, "<floater name=\"floater_b\" title=\"B\"/>", "<floater name=\"floater_a\" title=\"A\"/>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(attribute(root, "title"), "B");
}

TEST(VXXMLNodeLayersTest, SearchWrapsOnceFromTheLastMatch)
{
    VXXMLNodePtr base = parse("<p><c name=\"item\" v=\"0\"/><c name=\"other\" v=\"0\"/></p>");
    VXXMLNodePtr layer = parse("<p><c name=\"item\" v=\"1\"/><c name=\"item\" v=\"2\"/></p>");
    ASSERT_TRUE(VXXMLNode::updateNode(base, layer));
    EXPECT_EQ(attribute(base->getFirstChild(), "v"), "1");
    EXPECT_EQ(attribute(base->getFirstChild()->getNextSibling(), "v"), "0");

    // Children without names match on their value attribute.
    VXXMLNodePtr list = parse("<combo><item value=\"a\">A</item><item value=\"b\">B</item></combo>");
    VXXMLNodePtr listLayer = parse("<combo><item value=\"b\">Bee</item><item value=\"a\">Ay</item></combo>");
    ASSERT_TRUE(VXXMLNode::updateNode(list, listLayer));
    EXPECT_EQ(list->getFirstChild()->getValue(), "Ay");
    EXPECT_EQ(list->getFirstChild()->getNextSibling()->getValue(), "Bee");

    vxtest::LogCapture log;
    VXXMLNodePtr none;
    EXPECT_FALSE(VXXMLNode::updateNode(none, layer));
    EXPECT_TRUE(log.contains("Node invalid"));
}

TEST(VXXMLNodeLayersTest, UnreadableFilesFailTheLoad)
{
    vxtest::TempDir dir;
    vxtest::LogCapture log;
    VXXMLNodePtr root;
    EXPECT_FALSE(VXXMLNode::getLayeredXMLNode(root, {}));
    EXPECT_FALSE(VXXMLNode::getLayeredXMLNode(root, {dir.file("nothing.xml")}));
    EXPECT_TRUE(log.contains("Problem reading UI description file: " + dir.file("nothing.xml"))) << log.text();
    vxtest::writeFile(dir.file("base.xml"), "<a/>");
    EXPECT_FALSE(VXXMLNode::getLayeredXMLNode(root, {dir.file("base.xml"), dir.file("nothing.xml")}));
    EXPECT_TRUE(log.contains("Problem reading localized UI description file: " + dir.file("nothing.xml")));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "a");
}

TEST(VXXMLNodeXmlRpcTest, ScalarValues)
{
    struct Case
    {
        std::string xml;
        VXSD expected;
    } cases[] = {
        {"<value><i4>42</i4></value>", VXSD(42)},
        {"<value><int> -7 </int></value>", VXSD(-7)},
        {"<value><boolean>1</boolean></value>", VXSD(true)},
        {"<value><double>2.5</double></value>", VXSD(2.5)},
        {"<value><string>  padded  </string></value>", VXSD("padded")},
        {"<value><string>a &amp;lt; b</string></value>", VXSD("a < b")},
        {"<value><unknown>u</unknown></value>", VXSD("u")},
        {"<value>plain</value>", VXSD("plain")},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        const VXSD value = xmlrpc(c.xml, &ok);
        EXPECT_TRUE(ok) << c.xml;
        EXPECT_EQ(value.type(), c.expected.type()) << c.xml;
        EXPECT_EQ(value.asString(), c.expected.asString()) << c.xml;
    }
}

TEST(VXXMLNodeXmlRpcTest, DatesAndBase64Payloads)
{
    bool ok = false;
    VXSD date = xmlrpc("<value><dateTime.iso8601>2006-02-01T14:29:53Z</dateTime.iso8601></value>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(date.type(), VXSD::TypeDate);
    VXSD binary = xmlrpc("<value><base64>AAEAAg==</base64></value>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_THAT(binary.asBinary(), ::testing::ElementsAre(0, 1, 0, 2));
}

TEST(VXXMLNodeXmlRpcTest, ArraysAndStructs)
{
    bool ok = false;
    VXSD array = xmlrpc("<value><array><data><value><i4>1</i4></value><value><string>s</string></value>"
                        "</data></array></value>",
                        &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[size_t(0)].asInteger(), 1);
    EXPECT_EQ(array[size_t(1)].asString(), "s");

    EXPECT_TRUE(xmlrpc("<value><array><data/></array></value>", &ok).type() == VXSD::TypeUndefined);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(xmlrpc("<value><struct/></value>", &ok).type() == VXSD::TypeUndefined);
    EXPECT_TRUE(ok);

    vxtest::LogCapture log;
    VXSD map = xmlrpc("<value><struct><member><name>k</name><value><i4>1</i4></value></member>"
                      "<member><name>k</name><value><i4>2</i4></value></member>"
                      "<member><value><string>anon</string></value></member></struct></value>",
                      &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(map["k"].asInteger(), 1);
    EXPECT_EQ(map[""].asString(), "anon");
    EXPECT_TRUE(log.contains("Empty struct member name"));
}

TEST(VXXMLNodeXmlRpcTest, MalformedValuesFailWithAWarningAndLeaveTheValueUndefined)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<wrong/>", "Invalid XML element (<value> expected), got: <wrong>"},
        {"<value><i4>1</i4><i4>2</i4></value>", "Multiple inner XML elements (single expected)"},
        {"<value><i4>abc</i4></value>", "Invalid number in XML-RPC <i4> element"},
        {"<value><int>99999999999</int></value>", "Invalid number"},
        {"<value><array/></value>", "No inner XML element."},
        {"<value><array><x/></array></value>", "No inner XML element (<data> expected, got: x)"},
        {"<value><array><data/><data/></array></value>", "Multiple inner XML elements (single <data> expected)"},
        {"<value><struct><member><name>a</name><value><double>x</double></value></member></struct></value>",
         "Invalid number"},
    };
    for (const auto& [xml, message] : cases)
    {
        vxtest::LogCapture log;
        bool ok = true;
        const VXSD value = xmlrpc(xml, &ok);
        EXPECT_FALSE(ok) << xml;
        EXPECT_TRUE(value.type() == VXSD::TypeUndefined) << xml;
        EXPECT_TRUE(log.contains(message)) << xml << "\n" << log.text();
    }
}
