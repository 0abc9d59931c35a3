// Tests of the read-only XML tree: interning, typed attribute getters, walking, partial trees on errors.
#include "vxxmltree.h"

#include "vxtestutil.h"
#include "vxuuid.h"
#include "vxlogcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using ::testing::HasSubstr;

TEST(VXInternedStringTableTest, BucketCountsRoundToNearestPowerOfTwo)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 256}, {1, 1}, {3, 4}, {500, 512}, {700, 512}, {800, 1024}};
    for (const auto& [requested, expected] : cases)
    {
        EXPECT_EQ(VXInternedStringTable(requested).getBucketCount(), expected) << requested;
    }
}

TEST(VXInternedStringTableTest, EqualTextsShareOneHandleAndFindNeverAdds)
{
    VXInternedStringTable table(4);
    const auto a = table.insert("alpha");
    EXPECT_EQ(table.insert(std::string("alp") + "ha"), a);
    EXPECT_NE(table.insert("beta"), a);
    EXPECT_EQ(table.find("alpha"), a);
    EXPECT_EQ(table.find("gamma"), nullptr);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(VXInternedStringTable::hash("ab"), 97u * 33 + 98);
    EXPECT_EQ(VXInternedStringTable::hash("\xff"), 0xffffffffu);
    table.clear();
    EXPECT_EQ(table.find("alpha"), nullptr);
}

TEST(VXXmlTreeTest, MalformedThirdElementLeavesPartialTreeAndWarns)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("partial.xml");
    ASSERT_TRUE(vxtest::writeFile(path, "<root>\n<one/>\n<two/>\n<three x=></three>\n</root>\n"));
    vxtest::LogCapture log;
    VXXmlTree tree;
    EXPECT_FALSE(tree.parseFile(path));
    ASSERT_NE(tree.getRoot(), nullptr);
    EXPECT_EQ(tree.getRoot()->getChildCount(), 2u);
    EXPECT_TRUE(log.contains("VXXmlTree parse failed.  Line 4: not well-formed (invalid token)")) << log.text();
    EXPECT_TRUE(log.contains(path)) << log.text();
}

TEST(VXXmlTreeTest, ContentsAreKeptOnlyWhenAskedAndTrimmed)
{
    const std::string doc = "<a>\r\n  first\r\n  second \r\n<b>x</b></a>";
    VXXmlTree kept;
    ASSERT_TRUE(kept.parseString(doc, true));
    EXPECT_EQ(kept.getRoot()->getContents(), "first\n  second");
    EXPECT_EQ(kept.getRoot()->getFirstChild()->getContents(), "x");
    VXXmlTree dropped;
    ASSERT_TRUE(dropped.parseString(doc, false));
    EXPECT_EQ(dropped.getRoot()->getContents(), "");
    EXPECT_EQ(dropped.getRoot()->getFirstChild()->getContents(), "");
}

TEST(VXXmlTreeTest, IntegerGettersCheckTheirRanges)
{
    VXXmlTree tree;
    ASSERT_TRUE(tree.parseString("<a big=\"256\" neg=\"-1\" min8=\"-128\" u16=\"65535\" s16=\"-32769\" "
                                 "u32=\"4294967295\" word=\"abc\" huge=\"1e39\" nan=\"nan\" t=\" True \" z=\"0\"/>"));
    VXXmlTreeNode* node = tree.getRoot();
    uint8_t u8 = 7;
    EXPECT_FALSE(node->getAttributeU8("big", u8));
    EXPECT_FALSE(node->getAttributeU8("neg", u8));
    EXPECT_EQ(u8, 7);
    int8_t s8 = 0;
    EXPECT_TRUE(node->getAttributeS8("min8", s8));
    EXPECT_EQ(s8, -128);
    uint16_t u16 = 0;
    EXPECT_TRUE(node->getAttributeU16("u16", u16));
    EXPECT_EQ(u16, 65535);
    int16_t s16 = 5;
    EXPECT_FALSE(node->getAttributeS16("s16", s16));
    EXPECT_EQ(s16, 5);
    uint32_t u32 = 0;
    EXPECT_TRUE(node->getAttributeU32("u32", u32));
    EXPECT_EQ(u32, 4294967295u);
    EXPECT_FALSE(node->getAttributeU32("neg", u32));
    int32_t s32 = 9;
    EXPECT_FALSE(node->getAttributeS32("word", s32));
    EXPECT_FALSE(node->getAttributeS32("missing", s32));
    EXPECT_EQ(s32, 9);
    float f32 = 1.0f;
    EXPECT_FALSE(node->getAttributeF32("huge", f32));
    EXPECT_FALSE(node->getAttributeF32("nan", f32));
    EXPECT_EQ(f32, 1.0f);
    double f64 = 0.0;
    EXPECT_TRUE(node->getAttributeF64("huge", f64));
    EXPECT_DOUBLE_EQ(f64, 1e39);
    bool flag = false;
    EXPECT_TRUE(node->getAttributeBOOL("t", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(node->getAttributeBOOL("z", flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(node->getAttributeBOOL("word", flag));
}

TEST(VXXmlTreeTest, HandleFormsMatchNameForms)
{
    VXXmlTree tree;
    ASSERT_TRUE(tree.parseString("<a id=\"6c1b3c3e-6f4d-4b3c-9e0f-5a9a7d3b2c11\" n=\"12\" s=\"text\"/>"));
    const auto idName = VXXmlTree::sAttributeNameTable.insert("id");
    const auto nName = VXXmlTree::sAttributeNameTable.insert("n");
    VXUUID id;
    EXPECT_TRUE(tree.getRoot()->getAttributeUUID(idName, id));
    EXPECT_EQ(id.asString(), "6c1b3c3e-6f4d-4b3c-9e0f-5a9a7d3b2c11");
    int32_t n = 0;
    EXPECT_TRUE(tree.getRoot()->getAttributeS32(nName, n));
    EXPECT_EQ(n, 12);
    std::string s;
    EXPECT_TRUE(tree.getRoot()->getAttributeString("s", s));
    EXPECT_EQ(s, "text");
}

TEST(VXXmlTreeTest, AskingForAnUnknownAttributeAddsItsNameToTheSharedTable)
{
    VXXmlTree tree;
    ASSERT_TRUE(tree.parseString("<a/>"));
    EXPECT_EQ(VXXmlTree::sAttributeNameTable.find("never_seen_attribute_x"), nullptr);
    EXPECT_FALSE(tree.getRoot()->hasAttribute("never_seen_attribute_x"));
    EXPECT_NE(VXXmlTree::sAttributeNameTable.find("never_seen_attribute_x"), nullptr);
}

TEST(VXXmlTreeTest, NamedChildrenComeInDocumentOrder)
{
    VXXmlTree tree;
    ASSERT_TRUE(tree.parseString("<a><param v=\"1\"/><other/><param v=\"2\"/></a>"));
    VXXmlTreeNode* root = tree.getRoot();
    std::string v;
    VXXmlTreeNode* first = root->getChildByName("param");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getAttributeString("v", v));
    EXPECT_EQ(v, "1");
    VXXmlTreeNode* second = root->getNextNamedChild();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->getAttributeString("v", v));
    EXPECT_EQ(v, "2");
    EXPECT_EQ(root->getNextNamedChild(), nullptr);

    const size_t before = tree.getNodeNameTable().size();
    EXPECT_EQ(root->getChildByName("nobody_has_this"), nullptr);
    EXPECT_EQ(tree.getNodeNameTable().size(), before);

    EXPECT_EQ(root->getFirstChild(), first);
    EXPECT_EQ(root->getNextChild()->getName(), "other");
    EXPECT_EQ(root->getNextChild(), second);
    EXPECT_EQ(root->getNextChild(), nullptr);
    EXPECT_EQ(second->getParent(), root);
}

TEST(VXXmlTreeTest, DeepNestingIsRefusedWithAClearError)
{
    std::string doc;
    for (int i = 0; i < 5000; ++i)
    {
        doc += "<n>";
    }
    vxtest::LogCapture log;
    VXXmlTree tree;
    EXPECT_FALSE(tree.parseString(doc));
    EXPECT_TRUE(log.contains("nested deeper than 1024 levels")) << log.text();
}

TEST(VXXmlTreeTest, ReparsingReplacesTheRoot)
{
    VXXmlTree tree;
    ASSERT_TRUE(tree.parseString("<first/>"));
    ASSERT_TRUE(tree.parseString("<second/>"));
    EXPECT_EQ(tree.getRoot()->getName(), "second");
    EXPECT_FALSE(tree.parseString(""));
    EXPECT_EQ(tree.getRoot(), nullptr);
}
