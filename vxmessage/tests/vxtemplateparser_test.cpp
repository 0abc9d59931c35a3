// Tests of the message template file: the project's own file, the grammar and every error of the parser.
#include "vxmessagestringtable.h"
#include "vxmessagetestutil.h"
#include "vxtemplateparser.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

struct Parsed
{
    float mVersion = 0.f;
    std::vector<std::unique_ptr<VXMessageTemplate>> mTemplates;
};

Parsed parse(const std::string& text)
{
    VXTemplateTokenizer tokens(text);
    VXTemplateParser parser(tokens);
    Parsed out;
    out.mVersion = parser.getVersion();
    out.mTemplates = std::move(parser.templates());
    return out;
}
} // namespace

TEST(VXTemplateParserTest, ProjectTemplateLoadsWithStableUniqueNumbers)
{
    vxtest::TemplateMessageSystem msg;
    ASSERT_TRUE(msg->isOK());
    EXPECT_FLOAT_EQ(2.f, msg->getTemplateVersion());
    EXPECT_EQ(msg->getTemplatesByName().size(), msg->getTemplatesByNumber().size());

    // Numbers that peers and tests rely on.
    const struct
    {
        const char* mName;
        uint32_t mNumber;
        EMsgFrequency mFrequency;
        EMsgTrust mTrust;
        EMsgEncoding mEncoding;
    } cases[] = {
        {"StartPingCheck", 1, MFT_HIGH, MT_NOTRUST, ME_UNENCODED},
        {"CompletePingCheck", 2, MFT_HIGH, MT_NOTRUST, ME_UNENCODED},
        {"TestMessage", 200, MFT_HIGH, MT_NOTRUST, ME_ZEROCODED},
        {"ObjectShape", 0xFF01, MFT_MEDIUM, MT_NOTRUST, ME_ZEROCODED},
        {"AddCircuitCode", 0xFFFF0001, MFT_LOW, MT_TRUST, ME_UNENCODED},
        {"UseCircuitCode", 0xFFFF0002, MFT_LOW, MT_NOTRUST, ME_UNENCODED},
        {"TestLow", 0xFFFFEA60, MFT_LOW, MT_NOTRUST, ME_UNENCODED},
        {"PacketAck", 0xFFFFFFFB, MFT_LOW, MT_NOTRUST, ME_UNENCODED},
        {"OpenCircuit", 0xFFFFFFFC, MFT_LOW, MT_NOTRUST, ME_UNENCODED},
        {"CloseCircuit", 0xFFFFFFFD, MFT_LOW, MT_NOTRUST, ME_UNENCODED},
    };
    for (const auto& c : cases)
    {
        const VXMessageTemplate* t = msg->findTemplate(intern(c.mName));
        ASSERT_NE(nullptr, t) << c.mName;
        EXPECT_EQ(c.mNumber, t->getMessageNumber()) << c.mName;
        EXPECT_EQ(c.mFrequency, t->getFrequency()) << c.mName;
        EXPECT_EQ(c.mTrust, t->getTrust()) << c.mName;
        EXPECT_EQ(c.mEncoding, t->getEncoding()) << c.mName;
    }

    // Every variable type of the template grammar is covered by some message.
    std::set<EMsgVariableType> types;
    for (const auto& [name, t] : msg->getTemplatesByName())
    {
        for (const auto& block : t->getBlocks())
        {
            for (const auto& var : block->getVariables())
            {
                types.insert(var->getType());
            }
        }
    }
    for (int type = MVT_FIXED; type <= MVT_IP_PORT; ++type)
    {
        EXPECT_TRUE(types.count(EMsgVariableType(type))) << type;
    }
}

TEST(VXTemplateParserTest, GrammarCodesAndNumbers)
{
    vxtest::LogCapture log;
    Parsed p = parse("version 2.0\n"
                     "{ Alpha Medium 010 Trusted Unencoded UDPDeprecated\n"
                     "  { One Multiple 3 { Bytes Fixed 7 } { Text Variable 3 } }\n"
                     "  { Two Variable { Q VXQuaternion } }\n"
                     "  { Three Single } }\n"
                     "{ Beta Low 0x10 NotTrusted Zerocoded NotDeprecated }\n"
                     "{ Gamma Fixed 0xFFFFFFFB NotTrusted Zerocoded Deprecated { B Single { X U8 } } }\n"
                     "{ Delta High 5 NotTrusted Unencoded UDPBlackListed } // { ignored after a comment word\n"
                     "/{ Hidden High 6 NotTrusted Unencoded }\n");
    EXPECT_TRUE(log.contains("### Message template version 2  ###")) << log.text();
    EXPECT_FLOAT_EQ(2.f, p.mVersion);
    ASSERT_EQ(3u, p.mTemplates.size()); // Gamma is dropped
    const VXMessageTemplate& alpha = *p.mTemplates[0];
    EXPECT_EQ(0xFF08u, alpha.getMessageNumber()); // octal
    EXPECT_EQ(MFT_MEDIUM, alpha.getFrequency());
    EXPECT_EQ(MT_TRUST, alpha.getTrust());
    EXPECT_EQ(ME_UNENCODED, alpha.getEncoding());
    EXPECT_EQ(MD_UDPDEPRECATED, alpha.getDeprecation());
    std::vector<std::string> blocks;
    for (const auto& b : alpha.getBlocks())
    {
        blocks.push_back(b->getName());
    }
    EXPECT_EQ((std::vector<std::string>{"One", "Two", "Three"}), blocks);
    const VXMessageBlock* one = alpha.findBlock(intern("One"));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(MBT_MULTIPLE, one->getType());
    EXPECT_EQ(3, one->getNumber());
    EXPECT_EQ(MVT_FIXED, one->findVariable(intern("Bytes"))->getType());
    EXPECT_EQ(7, one->findVariable(intern("Bytes"))->getSize());
    EXPECT_EQ(MVT_VARIABLE, one->findVariable(intern("Text"))->getType());
    EXPECT_EQ(3, one->findVariable(intern("Text"))->getSize()); // accepted by the parser
    EXPECT_EQ(12, alpha.findBlock(intern("Two"))->findVariable(intern("Q"))->getSize());
    EXPECT_EQ(MBT_VARIABLE, alpha.findBlock(intern("Two"))->getType());
    EXPECT_EQ(1, alpha.findBlock(intern("Three"))->getNumber());

    EXPECT_EQ(0xFFFF0010u, p.mTemplates[1]->getMessageNumber());
    EXPECT_EQ(MFT_LOW, p.mTemplates[1]->getFrequency());
    EXPECT_EQ(MD_UDPBLACKLISTED, p.mTemplates[2]->getDeprecation());
    EXPECT_EQ(5u, p.mTemplates[2]->getMessageNumber());

    Parsed empty = parse("version 2.0");
    EXPECT_TRUE(empty.mTemplates.empty());
}

TEST(VXTemplateParserTest, CountsLinesAtEveryCarriageReturnAndLineFeed)
{
    VXTemplateTokenizer tokens("a\r\nb\n\nc\rd");
    const std::pair<const char*, uint32_t> expected[] = {{"a", 1}, {"b", 3}, {"c", 5}, {"d", 6}};
    for (const auto& [text, line] : expected)
    {
        tokens.advance();
        EXPECT_EQ(text, tokens.currentText());
        EXPECT_EQ(line, tokens.currentLine());
    }
    tokens.advance();
    EXPECT_TRUE(tokens.atEnd());
    EXPECT_EQ(0u, tokens.currentLine());
    tokens.retreat();
    EXPECT_EQ("d", tokens.currentText());
}

TEST(VXTemplateParserTest, EveryErrorIsFatalWithItsMessage)
{
    std::string crlf = "version 2.0\r\n";
    for (int i = 0; i < 8; ++i)
    {
        crlf += "\r\n";
    }
    crlf += "{ 9Bad High 1 NotTrusted Unencoded }\r\n"; // the tenth line

    const struct
    {
        const char* mName;
        std::string mText;
        const char* mFatal;
    } cases[] = {
        {"empty file", "", "Unexpected end of file: trying to increment token of EOF"},
        {"no version", "{ A High 1 NotTrusted Unencoded }", "Version must be first in the message template, found {"},
        {"version without number", "version", "Unexpected end of file: trying to get EOF"},
        {"glued brace", "version 2.0\n{A High 1 NotTrusted Unencoded }",
         "Expected end of template or a message, instead found: {A at 2"},
        {"name with digit", "version 2.0\n{ 1A High 1 NotTrusted Unencoded }", "Not legit variable name: 1A at 2"},
        {"frequency", "version 2.0\n{ A Often 1 NotTrusted Unencoded }", "Expected frequency, got Often at 2"},
        {"trust", "version 2.0\n{ A High 1 Sure Unencoded }", "Bad trust Sure at 2"},
        {"encoding", "version 2.0\n{ A High 1 Trusted Zipped }", "Bad encoding Zipped at 2"},
        {"unclosed message", "version 2.0\n{ A High 1 Trusted Unencoded", "Unexpected end of file: Expecting closing } for message A"},
        {"message closed wrongly", "version 2.0\n{ A High 1 Trusted Unencoded ]",
         "Problem parsing message template at line 2, with token 'Unencoded' : Expecting closing } for message A"},
        {"block name", "version 2.0\n{ A High 1 Trusted Unencoded { B-1 Single } }", "not a legal block name: B-1 at 2"},
        {"block kind", "version 2.0\n{ A High 1 Trusted Unencoded { B Double } }", "bad block type: Double at 2"},
        {"multiple count", "version 2.0\n{ A High 1 Trusted Unencoded { B Multiple 0x4 } }",
         "not a legal integer for block multiple count: 0x4 at 2"},
        {"unclosed block", "version 2.0\n{ A High 1 Trusted Unencoded { B Single { C U8 } ]",
         "Expecting closing } for block B"},
        {"variable name", "version 2.0\n{ A High 1 Trusted Unencoded { B Single { C! U8 } } }",
         "Not a legit variable name: C! at 2"},
        {"variable type", "version 2.0\n{ A High 1 Trusted Unencoded { B Single { C U12 } } }", "bad variable type:U12 at 2"},
        {"variable size", "version 2.0\n{ A High 1 Trusted Unencoded { B Single { C Fixed x } } }",
         "not a legal integer variable size: x at 2"},
        {"unclosed variable", "version 2.0\n{ A High 1 Trusted Unencoded { B Single { C U8 ] } }",
         "Expecting closing } for variable C"},
        {"duplicate block", "version 2.0\n{ A High 1 Trusted Unencoded { B Single } { B Single } }",
         "Block Bhas already been used as a block name!"},
        {"duplicate variable", "version 2.0\n{ A High 1 Trusted Unencoded { B Single { C U8 } { C U16 } } }",
         "C has already been used as a variable name!"},
        {"left over", "version 2.0\n{ A High 1 Trusted Unencoded }\nextra",
         "Expected end of template or a message, instead found: extra at 3"},
        {"crlf line numbers", crlf, "Not legit variable name: 9Bad at 19"},
    };
    for (const auto& c : cases)
    {
        std::string fatal = vxtest::fatalMessage([&] { parse(c.mText); });
        EXPECT_NE(std::string::npos, fatal.find(c.mFatal)) << c.mName << ": " << fatal;
    }
}

TEST(VXTemplateParserTest, TokenClassChecks)
{
    EXPECT_TRUE(b_variable_ok("_Name9"));
    EXPECT_TRUE(b_positive_integer_ok("0123"));
    EXPECT_TRUE(b_check_token("", "d"));
    EXPECT_TRUE(b_check_token("-5", "sd"));
    EXPECT_TRUE(b_check_token("a1", "cd"));
    {
        vxtest::LogCapture log;
        EXPECT_FALSE(b_variable_ok("9x"));
        EXPECT_TRUE(log.contains("Token '9x' isn't a variable!"));
        EXPECT_FALSE(b_positive_integer_ok("1e3"));
        EXPECT_TRUE(log.contains("Token isn't an integer!"));
    }
    EXPECT_NE("", vxtest::fatalMessage([] { b_check_token("ab", "c"); }));
    EXPECT_NE("", vxtest::fatalMessage([] { b_check_token("a", "*"); }));
    EXPECT_NE("", vxtest::fatalMessage([] { b_check_token("a", "q"); }));
}
