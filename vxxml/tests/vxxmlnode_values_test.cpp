// Tests of typed node values: decimal and hexadecimal scanning, range checks, and the text the writers produce.
#include "vxxmlnode.h"

#include "vxlogcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using ::testing::ElementsAre;

namespace
{
VXXMLNodePtr textNode(const std::string& text, VXXMLNode::ValueType type = VXXMLNode::TYPE_UNTYPED)
{
    VXXMLNodePtr node = new VXXMLNode("v", false);
    node->setValue(text);
    node->mType = type;
    return node;
}
} // namespace

TEST(VXXMLNodeValuesTest, IntegerReadsStopAtTheEndOrAtAnOutOfRangeValue)
{
    struct Case
    {
        std::string text;
        uint32_t asked;
        std::vector<int32_t> stored;
    } cases[] = {
        {"1 2", 3, {1, 2}},
        {"12abc", 3, {12, 0, 0}},
        {"-2147483648", 1, {}},
        {"+-2 7.9", 2, {-2, 7}},
        {"2147483647 -2147483647", 2, {2147483647, -2147483647}},
        {"", 2, {}},
    };
    for (const Case& c : cases)
    {
        int32_t values[3] = {99, 99, 99};
        const uint32_t count = textNode(c.text)->getIntValue(c.asked, values);
        EXPECT_EQ(std::vector<int32_t>(values, values + count), c.stored) << c.text;
    }
}

TEST(VXXMLNodeValuesTest, OutOfRangeAndLengthMismatchWarn)
{
    vxtest::LogCapture log;
    int32_t value = 0;
    EXPECT_EQ(textNode("-2147483648")->getIntValue(1, &value), 0u);
    EXPECT_TRUE(log.contains("getIntValue: Value outside of valid range.")) << log.text();

    VXXMLNodePtr node = textNode("1 2 3");
    node->mLength = 3;
    int32_t two[2];
    EXPECT_EQ(node->getIntValue(2, two), 0u);
    EXPECT_TRUE(log.contains("XMLNode::getIntValue asked for 2 elements, while node has 3")) << log.text();

    uint8_t byte = 0;
    EXPECT_EQ(textNode("256")->getByteValue(1, &byte), 0u);
    EXPECT_TRUE(log.contains("getByteValue: Value outside of valid range.")) << log.text();
    // A wrong type is refused silently.
    EXPECT_EQ(textNode("1", VXXMLNode::TYPE_STRING)->getIntValue(1, &value), 0u);
    float f = 0;
    EXPECT_EQ(textNode("1", VXXMLNode::TYPE_INTEGER)->getFloatValue(1, &f), 0u);
}

TEST(VXXMLNodeValuesTest, HexadecimalValuesUseFixedWidthDigits)
{
    const int32_t minusOne = -1;
    VXXMLNodePtr node = new VXXMLNode("v", false);
    node->setIntValue(1, &minusOne, VXXMLNode::ENCODING_HEX);
    EXPECT_EQ(node->getValue(), "FFFFFFFF");
    int32_t asInt = 0;
    {
        vxtest::LogCapture log;
        EXPECT_EQ(node->getIntValue(1, &asInt, VXXMLNode::ENCODING_HEX), 0u);
    }
    uint32_t asUnsigned = 0;
    EXPECT_EQ(node->getUnsignedValue(1, &asUnsigned), 1u);
    EXPECT_EQ(asUnsigned, 4294967295u);

    uint8_t bytes[2] = {};
    EXPECT_EQ(textNode("0aFF")->getByteValue(2, bytes, VXXMLNode::ENCODING_HEX), 2u);
    EXPECT_THAT(bytes, ElementsAre(10, 255));
    EXPECT_EQ(textNode("0 a\nF F")->getByteValue(2, bytes, VXXMLNode::ENCODING_HEX), 2u);
    EXPECT_THAT(bytes, ElementsAre(10, 255));

    double d = 0;
    EXPECT_EQ(textNode("3FF0000000000000")->getDoubleValue(1, &d, VXXMLNode::ENCODING_HEX), 1u);
    EXPECT_EQ(d, 1.0);
    float f = 0;
    EXPECT_EQ(textNode("3F800000")->getFloatValue(1, &f, VXXMLNode::ENCODING_HEX), 1u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(textNode("3F80zz00")->getFloatValue(1, &f, VXXMLNode::ENCODING_HEX), 0u);
}

TEST(VXXMLNodeValuesTest, DecimalFloatsFollowTheNodesOwnScanner)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string text;
        std::vector<double> values;
    } cases[] = {
        {"1.5 abc", {1.5}},
        {"inf", {inf}},
        {"-inf 1.#INF -1.#INF", {-inf, inf, -inf}},
        {".5", {0.5}},
        {".", {0.0}},
        {"1e", {}},
        {"1E5", {1.0}},
        {"nan", {}},
        {"2.5e2 -1.25e-1 3e+1", {250.0, -0.125, 30.0}},
        {"0.333333333333333333333333399999", {0.3333333333333333}},
    };
    for (const Case& c : cases)
    {
        double values[4] = {};
        const uint32_t count = textNode(c.text)->getDoubleValue(4, values);
        ASSERT_EQ(count, c.values.size()) << c.text;
        for (uint32_t i = 0; i < count; ++i)
        {
            EXPECT_DOUBLE_EQ(values[i], c.values[i]) << c.text;
        }
    }
    // Only the first 25 fraction digits count.
    double a = 0;
    double b = 0;
    textNode("0.1234567890123456789012345")->getDoubleValue(1, &a);
    textNode("0.123456789012345678901234599999")->getDoubleValue(1, &b);
    EXPECT_EQ(a, b);
}

TEST(VXXMLNodeValuesTest, WordsAndFlags)
{
    bool flags[3] = {};
    EXPECT_EQ(textNode("TRUE maybe false")->getBoolValue(3, flags), 2u);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]);
    std::string words[3];
    EXPECT_EQ(textNode(" a\tb\r\nc ")->getStringValue(3, words), 3u);
    EXPECT_THAT(words, ElementsAre("a", "b\r", "c"));
    EXPECT_EQ(textNode("x")->getStringValue(0, words), 0u);
}

TEST(VXXMLNodeValuesTest, WritersSetTextAndDecorations)
{
    VXXMLNodePtr node = new VXXMLNode("v", false);
    const float floats[] = {1.5f, 2.25f};
    node->setFloatValue(2, floats, VXXMLNode::ENCODING_DEFAULT, 3);
    EXPECT_EQ(node->getValue(), "1.5 2.25");
    EXPECT_EQ(node->mType, VXXMLNode::TYPE_FLOAT);
    EXPECT_EQ(node->mLength, 2u);
    EXPECT_EQ(node->mPrecision, 32u);
    const double tenth = 0.1;
    node->setDoubleValue(1, &tenth, VXXMLNode::ENCODING_DEFAULT, 40);
    EXPECT_EQ(node->getValue(), "0.1000000000000000055511151");
    EXPECT_EQ(node->mPrecision, 64u);

    std::vector<int32_t> seventeen(17, 1);
    node->setIntValue(17, seventeen.data(), VXXMLNode::ENCODING_HEX);
    EXPECT_EQ(node->getValue().size(), 17u * 8 + 1);
    EXPECT_EQ(node->getValue()[16 * 8], ' ');
    EXPECT_EQ(node->mEncoding, VXXMLNode::ENCODING_HEX);

    const uint64_t wide[] = {0x0123456789ABCDEFull, 1};
    node->setUnsignedValue(2, wide, VXXMLNode::ENCODING_HEX);
    EXPECT_EQ(node->getValue(), "0123456789ABCDEF0000000000000001");
    node->setUnsignedValue(2, wide, VXXMLNode::ENCODING_DECIMAL);
    EXPECT_EQ(node->getValue(), "81985529216486895 1");

    const bool flags[] = {true, false};
    node->setBoolValue(2, flags);
    EXPECT_EQ(node->getValue(), "true false");
    EXPECT_EQ(node->mType, VXXMLNode::TYPE_BOOLEAN);
    node->setBoolValue(0, flags);
    EXPECT_EQ(node->getValue(), "true false");

    const std::string strings[] = {"a", "b c"};
    node->setStringValue(2, strings);
    EXPECT_EQ(node->getValue(), "a b c");
    EXPECT_EQ(node->mType, VXXMLNode::TYPE_STRING);

    // Written values read back.
    const double values[] = {-1.25, 3.0e10, 0.0};
    node->setDoubleValue(3, values, VXXMLNode::ENCODING_HEX);
    double back[3] = {};
    EXPECT_EQ(node->getDoubleValue(3, back), 3u);
    EXPECT_THAT(back, ElementsAre(-1.25, 3.0e10, 0.0));
}

TEST(VXXMLNodeValuesTest, AttributeShortcutsReadOneValueWithDefaults)
{
    std::string text = "<a b=\"true\" f=\"2.5\" i=\"-7\" bad=\"x\"/>";
    VXXMLNodePtr node;
    ASSERT_TRUE(VXXMLNode::parseBuffer(text.data(), static_cast<uint32_t>(text.size()), node, nullptr));
    bool b = false;
    float f = 0;
    int32_t i = 0;
    EXPECT_TRUE(node->getAttributeBOOL("b", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(node->getAttributeF32("f", f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(node->getAttributeS32("i", i));
    EXPECT_EQ(i, -7);
    EXPECT_FALSE(node->getAttributeBOOL("bad", b));
    EXPECT_FALSE(node->getAttributeS32("missing", i));
}
