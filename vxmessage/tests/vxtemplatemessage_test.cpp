// Tests of the template builder and reader: byte-exact bodies, zero-coding, decoding of damaged packets and
// round trips of every field type.
#include "message_prehash.h"
#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxhost.h"
#include "vxmessagestringtable.h"
#include "vxmessagetestutil.h"
#include "vxquaternion.h"
#include "vxsd.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"
#include "vxuuid.h"
#include "vxzerocode.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

const char* const SMALL_TEMPLATES = "version 2.0\n"
                                    "{ NumHigh High 5 NotTrusted Unencoded { B Single { X U8 } } }\n"
                                    "{ NumMedium Medium 5 NotTrusted Unencoded { B Single { X U8 } } }\n"
                                    "{ NumLow Low 5 NotTrusted Unencoded { B Single { X U8 } } }\n"
                                    "{ NumFixed Fixed 0xFFFFFFFB NotTrusted Unencoded { B Single { X U8 } } }\n"
                                    "{ Layout High 6 NotTrusted Zerocoded { S Single { X U8 } }\n"
                                    "  { M Multiple 2 { Y U16 } } { V Variable { Z Variable 2 } } }\n"
                                    "{ Clamp High 7 NotTrusted Unencoded { B Single { Short Variable 1 } } }\n"
                                    "{ Quad High 8 NotTrusted Unencoded { M Multiple 4 { Y U8 } } }\n"
                                    "{ Empty High 9 NotTrusted Unencoded }\n"
                                    "{ VarOnly High 10 NotTrusted Unencoded { V Variable { Z U8 } } }\n"
                                    "{ Banned High 11 NotTrusted Unencoded UDPBlackListed { B Single { X U8 } } }\n";

// A message system over the small templates above, installed as gMessageSystem.
class SmallSystem
{
public:
    SmallSystem()
    {
        vxtest::aprReady();
        vxtest::writeFile(mDir.file("small.msg"), SMALL_TEMPLATES);
        mMsg = std::make_unique<VXMessageSystem>(mDir.file("small.msg"), 0, 1, 0, 0, true, 5.f, 100.f);
        gMessageSystem = mMsg.get();
    }
    ~SmallSystem() { gMessageSystem = nullptr; }
    VXMessageSystem* operator->() const { return mMsg.get(); }

private:
    vxtest::TempDir mDir;
    std::unique_ptr<VXMessageSystem> mMsg;
};

// The packet the builder writes, from byte 5 on (bytes 0 to 4 belong to the sender).
Bytes built(VXMessageSystem* msg, uint8_t extraHeader = 0)
{
    uint8_t buffer[VX_ZERO_CODE_MAX_PACKET] = {};
    uint32_t size = msg->getTemplateBuilder()->buildMessage(buffer, sizeof(buffer), extraHeader);
    return Bytes(buffer + 5, buffer + size);
}

void noHandler(VXMessageSystem*, void*) {}

// Decodes a whole packet (expanding it when flagged) with the message system's template reader.
bool receive(VXMessageSystem* msg, Bytes packet)
{
    uint8_t expanded[VX_ZERO_CODE_MAX_PACKET];
    const uint8_t* data = packet.data();
    int32_t size = static_cast<int32_t>(packet.size());
    if (size > 0 && (packet[0] & VX_ZERO_CODE_FLAG))
    {
        size = vx_zero_code_expand_packet(packet.data(), size, expanded);
        data = expanded;
    }
    VXTemplateMessageReader* reader = msg->getTemplateReader();
    msg->setCurrentReader(reader);
    VXHost sender(0x0100007F, 13000);
    return reader->validateMessage(data, size, sender) && reader->readMessage(data, sender);
}

// Builds the current message into a packet with a zero header, zero-coding it as the template says.
Bytes packet(VXMessageSystem* msg)
{
    uint8_t buffer[VX_ZERO_CODE_MAX_PACKET] = {};
    uint32_t size = msg->getTemplateBuilder()->buildMessage(buffer, sizeof(buffer), 0);
    uint8_t* out = buffer;
    msg->getTemplateBuilder()->compressMessage(out, size);
    return Bytes(out, out + size);
}
} // namespace

TEST(VXTemplateMessageBuilderTest, BodiesAreByteExact)
{
    SmallSystem msg;
    const struct
    {
        const char* mName;
        std::function<void(VXMessageSystem*)> mFill;
        uint8_t mExtraHeader;
        Bytes mExpected; // from byte 5
    } cases[] = {
        {"high number", [](VXMessageSystem* m) { m->newMessage("NumHigh"); m->nextBlock("B"); m->addU8("X", 9); }, 0,
         {0, 0x05, 9}},
        {"medium number", [](VXMessageSystem* m) { m->newMessage("NumMedium"); m->nextBlock("B"); m->addU8("X", 9); }, 0,
         {0, 0xFF, 0x05, 9}},
        {"low number", [](VXMessageSystem* m) { m->newMessage("NumLow"); m->nextBlock("B"); m->addU8("X", 9); }, 0,
         {0, 0xFF, 0xFF, 0x00, 0x05, 9}},
        {"fixed number", [](VXMessageSystem* m) { m->newMessage("NumFixed"); m->nextBlock("B"); m->addU8("X", 9); }, 0,
         {0, 0xFF, 0xFF, 0xFF, 0xFB, 9}},
        {"extra header", [](VXMessageSystem* m) { m->newMessage("NumHigh"); m->nextBlock("B"); m->addU8("X", 9); }, 3,
         {3, 0x05, 0, 0, 0, 9}},
        {"unstarted single and variable blocks",
         [](VXMessageSystem* m)
         {
             m->newMessage("Layout");
             m->nextBlock("M");
             m->addU16Fast(intern("Y"), 0x0102);
             m->nextBlock("M");
             m->addU16Fast(intern("Y"), 0x0304);
         },
         0, {0, 0x06, 0x02, 0x01, 0x04, 0x03, 0x00}},
        {"variable-2 strings",
         [](VXMessageSystem* m)
         {
             m->newMessage("Layout");
             m->nextBlock("S");
             m->addU8("X", 0xAA);
             m->nextBlock("M");
             m->addU16Fast(intern("Y"), 1);
             m->nextBlock("M");
             m->addU16Fast(intern("Y"), 2);
             m->nextBlock("V");
             m->addString("Z", "abc");
             m->nextBlock("V");
             m->addString("Z", std::string());
         },
         0, {0, 0x06, 0xAA, 1, 0, 2, 0, 2, 0x04, 0x00, 'a', 'b', 'c', 0, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        c.mFill(msg.operator->());
        EXPECT_EQ(c.mExpected, built(msg.operator->(), c.mExtraHeader)) << c.mName;
    }
}

TEST(VXTemplateMessageBuilderTest, VariableOneClampsTo255Bytes)
{
    SmallSystem msg;
    std::string big(300, 'x');
    msg->newMessage("Clamp");
    msg->nextBlock("B");
    vxtest::LogCapture log;
    msg->addString("Short", big);
    EXPECT_TRUE(log.contains("Field Short is a Variable 1 but program attempted to stuff more than 255 bytes in "
                             "(301).  Clamping size and truncating data."))
        << log.text();
    Bytes body = built(msg.operator->());
    ASSERT_EQ(2u + 1u + 255u, body.size());
    EXPECT_EQ(0xFF, body[2]);
    EXPECT_EQ('x', body[3 + 253]);
    EXPECT_EQ(0, body[3 + 254]);
    EXPECT_EQ(255, msg->getCurrentSendSize());
}

TEST(VXTemplateMessageBuilderTest, LimitsAndMisuseAreFatal)
{
    SmallSystem msg;
    const struct
    {
        const char* mName;
        std::function<void(VXMessageSystem*)> mCall;
        const char* mFatal;
    } cases[] = {
        {"unknown message", [](VXMessageSystem* m) { m->newMessage("NoSuchMessage"); },
         "newMessage - Message NoSuchMessage not registered"},
        {"unknown block", [](VXMessageSystem* m) { m->newMessage("NumHigh"); m->nextBlock("Nope"); },
         "VXTemplateMessageBuilder::nextBlock Nope not a block in NumHigh"},
        {"unknown variable",
         [](VXMessageSystem* m)
         {
             m->newMessage("NumHigh");
             m->nextBlock("B");
             m->addU8("Nope", 1);
         },
         "Nope not a variable in block B of NumHigh"},
        {"wrong size",
         [](VXMessageSystem* m)
         {
             m->newMessage("NumHigh");
             m->nextBlock("B");
             m->addU16Fast(intern("X"), 1);
         },
         "X is type MVT_FIXED but request size 2 doesn't match template size 1"},
        {"single twice",
         [](VXMessageSystem* m)
         {
             m->newMessage("NumHigh");
             m->nextBlock("B");
             m->nextBlock("B");
         },
         "VXTemplateMessageBuilder::nextBlock called multiple times for B but is type MBT_SINGLE"},
        {"multiple exceeded",
         [](VXMessageSystem* m)
         {
             m->newMessage("Quad");
             for (int i = 0; i < 5; ++i)
             {
                 m->nextBlock("M");
                 m->addU8("Y", 1);
             }
         },
         "VXTemplateMessageBuilder::nextBlock called 4 times for M exceeding 4 specified in type MBT_MULTIPLE."},
        {"multiple short",
         [](VXMessageSystem* m)
         {
             m->newMessage("Quad");
             for (int i = 0; i < 3; ++i)
             {
                 m->nextBlock("M");
                 m->addU8("Y", 1);
             }
             built(m);
         },
         "Block M is type MBT_MULTIPLE but only has data for 3 out of its 4 blocks"},
        {"variable not set",
         [](VXMessageSystem* m)
         {
             m->newMessage("NumHigh");
             m->nextBlock("B");
             built(m);
         },
         "The variable X in block B of message NumHigh wasn't set prior to buildMessage call"},
        {"256 repetitions",
         [](VXMessageSystem* m)
         {
             m->newMessage("VarOnly");
             for (int i = 0; i < 256; ++i)
             {
                 m->nextBlock("V");
                 m->addU8("Z", 1);
             }
         },
         "Trying to pack too many blocks into MBT_VARIABLE type (limited to 255)"},
        {"no message", [](VXMessageSystem* m) { m->getTemplateBuilder()->clearMessage(); m->addU8("X", 1); },
         "newMessage not called prior to addData"},
        {"no block", [](VXMessageSystem* m) { m->newMessage("NumHigh"); m->addU8("X", 1); },
         "setBlock not called prior to addData"},
        {"build without message", [](VXMessageSystem* m) { m->getTemplateBuilder()->clearMessage(); built(m); },
         "newMessage not called prior to buildMessage"},
    };
    for (const auto& c : cases)
    {
        std::string fatal = vxtest::fatalMessage([&] { c.mCall(msg.operator->()); });
        EXPECT_NE(std::string::npos, fatal.find(c.mFatal)) << c.mName << ": " << fatal;
    }

    // A field that would end exactly at the end of the buffer is refused.
    msg->newMessage("NumHigh");
    msg->nextBlock("B");
    msg->addU8("X", 1);
    uint8_t buffer[8] = {};
    std::string fatal = vxtest::fatalMessage([&] { msg->getTemplateBuilder()->buildMessage(buffer, 8, 0); });
    EXPECT_NE(std::string::npos, fatal.find("buildBlock failed. Attempted to pack 1 bytes into a buffer with size 1."))
        << fatal;
}

TEST(VXTemplateMessageBuilderTest, FullnessAndRemovingRepetitions)
{
    SmallSystem msg;
    msg->newMessage("VarOnly");
    for (int i = 0; i < 255; ++i)
    {
        EXPECT_FALSE(msg->isSendFull("V"));
        msg->nextBlock("V");
        msg->addU8("Z", uint8_t(i));
    }
    EXPECT_TRUE(msg->isSendFull("V"));
    EXPECT_FALSE(msg->isSendFull(nullptr));
    EXPECT_EQ(255, msg->getCurrentSendSize());

    EXPECT_TRUE(msg->removeLastBlock());
    EXPECT_TRUE(msg->removeLastBlock());
    EXPECT_EQ(253, msg->getCurrentSendSize());
    Bytes body = built(msg.operator->());
    ASSERT_EQ(2u + 1u + 253u, body.size());
    EXPECT_EQ(253, body[2]);
    EXPECT_EQ(252, body.back());

    msg->newMessage("VarOnly");
    msg->nextBlock("V");
    msg->addU8("Z", 1);
    vxtest::LogCapture log;
    EXPECT_FALSE(msg->removeLastBlock());
    EXPECT_TRUE(log.contains("not blowing away the only block of message VarOnly. Block: V. Number: 1"));
    EXPECT_EQ(1, msg->getCurrentSendSize());

    // The size yardstick: full beyond 1200 bytes of field data.
    msg->newMessage("Layout");
    msg->nextBlock("V");
    std::string text(1198, 'y');
    msg->addString("Z", text);
    EXPECT_EQ(1199, msg->getCurrentSendSize());
    EXPECT_FALSE(msg->isSendFull(nullptr));
    msg->nextBlock("S");
    msg->addU8("X", 1);
    EXPECT_FALSE(msg->isSendFull(nullptr));
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 1);
    EXPECT_TRUE(msg->isSendFull(nullptr));
}

TEST(VXZeroCodeTest, EncodingAndExpansionExamples)
{
    const struct
    {
        Bytes mPlain;
        Bytes mCoded;
    } cases[] = {
        {{0, 0, 0}, {0, 3}},
        {{0, 0, 0, 0x41}, {0, 3, 0x41}},
        {{0x41, 0}, {0x41, 0, 1}},
        {Bytes(300, 0), {0, 0xFF, 0, 0x2D}},
        {Bytes(510, 0), {0, 0xFF, 0, 0xFF}},
        {{1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        Bytes coded(c.mPlain.size() * 2 + 2);
        coded.resize(vx_zero_code_encode(c.mPlain.data(), uint32_t(c.mPlain.size()), coded.data()));
        EXPECT_EQ(c.mCoded, coded);
        uint8_t out[VX_ZERO_CODE_MAX_PACKET];
        int32_t size = vx_zero_code_expand(c.mCoded.data(), int32_t(c.mCoded.size()), out, 0);
        ASSERT_GE(size, 0);
        EXPECT_EQ(c.mPlain, Bytes(out, out + size));
    }

    // Counts of zero add 256 zeros each; a lone zero at the end is one zero; counts cut short add 1 + 256 k.
    const struct
    {
        Bytes mCoded;
        size_t mZeros;
    } runs[] = {{{0, 0, 5}, 261}, {{0}, 1}, {{0, 0}, 257}, {{0, 0, 0}, 513}};
    for (const auto& r : runs)
    {
        uint8_t out[VX_ZERO_CODE_MAX_PACKET];
        int32_t size = vx_zero_code_expand(r.mCoded.data(), int32_t(r.mCoded.size()), out, 0);
        EXPECT_EQ(Bytes(r.mZeros, 0), Bytes(out, out + size));
    }
}

TEST(VXZeroCodeTest, ExpansionStaysInItsBuffer)
{
    // 6 header bytes, then runs totalling 8185 zeros: a final count must leave one byte of the buffer free.
    Bytes exact = {0x80, 0, 0, 0, 1, 0};
    size_t zeros = 8185;
    while (zeros >= 255)
    {
        exact.push_back(0);
        exact.push_back(255);
        zeros -= 255;
    }
    exact.push_back(0);
    exact.push_back(uint8_t(zeros));
    uint8_t out[VX_ZERO_CODE_MAX_PACKET];
    EXPECT_EQ(8191, vx_zero_code_expand_packet(exact.data(), int32_t(exact.size()), out));
    EXPECT_EQ(0, out[0]);

    Bytes over = exact;
    ++over.back();
    EXPECT_EQ(-1, vx_zero_code_expand_packet(over.data(), int32_t(over.size()), out));
    Bytes lots = {0x80, 0, 0, 0, 1, 0};
    for (int i = 0; i < 40; ++i)
    {
        lots.push_back(0);
        lots.push_back(0);
        lots.push_back(0);
    }
    EXPECT_EQ(-1, vx_zero_code_expand_packet(lots.data(), int32_t(lots.size()), out));
    Bytes literal(8300, 0x11);
    std::memcpy(literal.data(), "\x80\0\0\0\1\0", 6);
    EXPECT_EQ(-1, vx_zero_code_expand_packet(literal.data(), int32_t(literal.size()), out));
}

TEST(VXTemplateMessageBuilderTest, CompressesOnlyWhenShorter)
{
    SmallSystem msg;
    // Zero-coded template with zeros in the body: coded and flagged.
    msg->newMessage("Layout");
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 0);
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 0);
    Bytes coded = packet(msg.operator->());
    EXPECT_EQ((Bytes{0x80, 0, 0, 0, 0, 0, 0x06, 0, 5}), coded);

    // Not shorter: left alone.
    msg->newMessage("Layout");
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 0x0101);
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 0x0101);
    msg->nextBlock("V");
    msg->addString("Z", "a");
    Bytes plain = packet(msg.operator->());
    EXPECT_EQ(0, plain[0] & 0x80);

    // Unencoded templates are never coded.
    msg->newMessage("NumHigh");
    msg->nextBlock("B");
    msg->addU8("X", 0);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 5, 0}), packet(msg.operator->()));
}

TEST(VXTemplateMessageReaderTest, RoundTripOfEveryFieldType)
{
    vxtest::TemplateMessageSystem msg;
    msg->setHandlerFunc("TestAllTypes", noHandler);
    const char* block = intern("TestBlock1");
    VXUUID id("0e2a5b8c-1d3f-4a6b-9c7d-8e9f0a1b2c3d");
    VXQuaternion rotation(0.f, 0.6f, 0.f, -0.8f);
    const uint8_t fixed[5] = {0, 1, 0, 0, 2};

    msg->newMessage("TestAllTypes");
    msg->nextBlockFast(block);
    msg->addBinaryData("FixedBytes", fixed, 5);
    msg->addString("Var1", "one");
    msg->addString("Var2", std::string(600, 'b'));
    msg->addBinaryData("Var4", fixed, 0);
    msg->addU8("FieldU8", 0xFE);
    msg->addU16Fast(intern("FieldU16"), 0xBEEF);
    msg->addU32("FieldU32", 0xDEADBEEF);
    msg->addU64("FieldU64", 0x0102030405060708ull);
    msg->addS8("FieldS8", -5);
    msg->addS16Fast(intern("FieldS16"), -300);
    msg->addS32("FieldS32", -70000);
    msg->addBinaryData("FieldS64", "\xff\xff\xff\xff\xff\xff\xff\xfe", 8);
    msg->addF32("FieldF32", 1.5f);
    msg->addF64Fast(intern("FieldF64"), -2.25);
    msg->addVector3("FieldVector3", VXVector3(1.f, 2.f, 3.f));
    msg->addVector3d("FieldVector3d", VXVector3d(1e10, -2.0, 0.5));
    msg->addVector4Fast(intern("FieldVector4"), VXVector4(4.f, 3.f, 2.f, 1.f));
    msg->addQuatFast(intern("FieldQuat"), rotation);
    msg->addUUID("FieldUUID", id);
    msg->addBOOL("FieldBOOL", true);
    msg->addIPAddrFast(intern("FieldIPAddr"), 0x0100007F);
    msg->addIPPortFast(intern("FieldIPPort"), 8080);
    msg->nextBlock("RepeatBlock");
    msg->addS32("Value", 11);
    msg->nextBlock("RepeatBlock");
    msg->addS32("Value", 22);
    for (int i = 0; i < 3; ++i)
    {
        msg->nextBlock("VarBlock");
        msg->addU8("Value", uint8_t(i));
        msg->addString("Text", i == 1 ? "" : "t");
    }

    Bytes sent = packet(msg.operator->());
    EXPECT_TRUE(sent[0] & VX_ZERO_CODE_FLAG);
    ASSERT_TRUE(receive(msg.operator->(), sent));

    uint8_t bytes[8] = {};
    msg->getBinaryData("TestBlock1", "FixedBytes", bytes, 5);
    EXPECT_EQ(0, std::memcmp(fixed, bytes, 5));
    std::string text;
    msg->getString("TestBlock1", "Var1", text);
    EXPECT_EQ("one", text);
    msg->getString("TestBlock1", "Var2", text);
    EXPECT_EQ(std::string(600, 'b'), text);
    EXPECT_EQ(0, msg->getSize("TestBlock1", "Var4"));
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int8_t s8 = 0;
    int16_t s16 = 0;
    int32_t s32 = 0;
    float f32 = 0;
    double f64 = 0;
    msg->getU8("TestBlock1", "FieldU8", u8);
    msg->getU16Fast(block, intern("FieldU16"), u16);
    msg->getU32("TestBlock1", "FieldU32", u32);
    msg->getU64("TestBlock1", "FieldU64", u64);
    msg->getS8("TestBlock1", "FieldS8", s8);
    msg->getS16Fast(block, intern("FieldS16"), s16);
    msg->getS32("TestBlock1", "FieldS32", s32);
    msg->getF32("TestBlock1", "FieldF32", f32);
    msg->getF64Fast(block, intern("FieldF64"), f64);
    EXPECT_EQ(0xFE, u8);
    EXPECT_EQ(0xBEEF, u16);
    EXPECT_EQ(0xDEADBEEFu, u32);
    EXPECT_EQ(0x0102030405060708ull, u64);
    EXPECT_EQ(-5, s8);
    EXPECT_EQ(-300, s16);
    EXPECT_EQ(-70000, s32);
    EXPECT_EQ(1.5f, f32);
    EXPECT_EQ(-2.25, f64);
    VXVector3 v3;
    VXVector3d v3d;
    VXVector4 v4;
    VXQuaternion q;
    VXUUID gotId;
    bool flag = false;
    uint32_t ip = 0;
    uint16_t port = 0;
    msg->getVector3("TestBlock1", "FieldVector3", v3);
    msg->getVector3d("TestBlock1", "FieldVector3d", v3d);
    msg->getVector4Fast(block, intern("FieldVector4"), v4);
    msg->getQuat("TestBlock1", "FieldQuat", q);
    msg->getUUID("TestBlock1", "FieldUUID", gotId);
    msg->getBOOL("TestBlock1", "FieldBOOL", flag);
    msg->getIPAddrFast(block, intern("FieldIPAddr"), ip);
    msg->getIPPortFast(block, intern("FieldIPPort"), port);
    EXPECT_EQ(VXVector3(1.f, 2.f, 3.f), v3);
    EXPECT_EQ(1e10, v3d.mdV[0]);
    EXPECT_EQ(0.5, v3d.mdV[2]);
    EXPECT_EQ(1.f, v4.mV[3]);
    // w was negative: the whole rotation comes back negated, which is the same rotation.
    EXPECT_NEAR(-0.6f, q.mQ[1], 1e-6f);
    EXPECT_NEAR(0.8f, q.mQ[3], 1e-6f);
    EXPECT_EQ(id, gotId);
    EXPECT_TRUE(flag);
    EXPECT_EQ(0x0100007Fu, ip);
    EXPECT_EQ(8080, port);

    EXPECT_EQ(2, msg->getNumberOfBlocks("RepeatBlock"));
    msg->getS32("RepeatBlock", "Value", s32, 1);
    EXPECT_EQ(22, s32);
    ASSERT_EQ(3, msg->getNumberOfBlocks("VarBlock"));
    msg->getU8("VarBlock", "Value", u8, 2);
    EXPECT_EQ(2, u8);
    EXPECT_EQ(1, msg->getSizeFast(intern("VarBlock"), 1, intern("Text"))); // an empty C string: its terminator
    EXPECT_EQ(2, msg->getSizeFast(intern("VarBlock"), 2, intern("Text")));
    EXPECT_STREQ("TestAllTypes", msg->getMessageName());
}

TEST(VXTemplateMessageReaderTest, FindsTemplatesByNumberAndRefusesShortOrUnknown)
{
    SmallSystem msg;
    VXTemplateMessageReader* reader = msg->getTemplateReader();
    VXHost sender(0x0100007F, 13000);
    const struct
    {
        Bytes mPacket;
        const char* mExpected; // template name, or null for refused
        const char* mWarning;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0x05, 1}, "NumHigh", nullptr},
        {{0, 0, 0, 0, 0, 0, 0xFF, 0x05, 1}, "NumMedium", nullptr},
        {{0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x05, 1}, "NumLow", nullptr},
        {{0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFB, 1}, "NumFixed", nullptr},
        {{0, 0, 0, 0, 0, 0, 0xFF}, nullptr, "Packet with unusable length received (too short): 7"},
        {{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, nullptr, "Packet with unusable length received (too short): 8"},
        {{0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0}, nullptr, "Packet with unusable length received (too short): 9"},
        {{0, 0, 0, 0, 0}, nullptr, "Packet with unusable length received (too short): 5"},
        {{0, 0, 0, 0, 0, 0, 0x63}, nullptr, "Message #63 received but not registered!"},
        {{0, 0, 0, 0, 0, 0, 0x0B, 1}, nullptr, "Received UDP black listed message Banned from 127.0.0.1:13000"},
    };
    for (const auto& c : cases)
    {
        vxtest::LogCapture log;
        bool valid = reader->validateMessage(c.mPacket.data(), int32_t(c.mPacket.size()), sender);
        EXPECT_EQ(c.mExpected != nullptr, valid) << log.text();
        if (c.mExpected)
        {
            EXPECT_STREQ(c.mExpected, reader->getMessageName());
        }
        if (c.mWarning)
        {
            EXPECT_TRUE(log.contains(c.mWarning)) << log.text();
        }
    }
}

TEST(VXTemplateMessageReaderTest, DamagedPacketsDecodeWithinTheirBytes)
{
    SmallSystem msg;
    int exceptions = 0;
    msg->setExceptionFunc(MX_RAN_OFF_END_OF_PACKET, [](VXMessageSystem*, void* data, int32_t)
                          { ++*static_cast<int*>(data); },
                          &exceptions);
    msg->setHandlerFunc("Layout", noHandler);

    // The extra header is skipped; the multiple block's second value is cut after one byte; the variable block's
    // count lies beyond the packet.
    Bytes cut = {0, 0, 0, 0, 0, 2, 0x06, 0xEE, 0xEE, 0x07, 0x01, 0x00, 0x02};
    vxtest::LogCapture log;
    ASSERT_TRUE(receive(msg.operator->(), cut));
    EXPECT_TRUE(log.contains("Ran off end of packet Layout from 127.0.0.1:13000 trying to read 2 bytes at position 12 "
                             "going past packet end at 13"))
        << log.text();
    EXPECT_EQ(1, exceptions);
    uint8_t x = 0;
    uint16_t y = 0xFFFF;
    msg->getU8("S", "X", x);
    EXPECT_EQ(7, x);
    msg->getU16Fast(intern("M"), intern("Y"), y, 1);
    EXPECT_EQ(0, y);
    EXPECT_EQ(0, msg->getNumberOfBlocks("V"));

    // A length prefix that promises more than arrived keeps what is there.
    Bytes longPrefix = {0, 0, 0, 0, 0, 0, 0x06, 0x01, 0x01, 0, 0x02, 0, 0x01, 0xFF, 0x00, 'h', 'i'};
    ASSERT_TRUE(receive(msg.operator->(), longPrefix));
    EXPECT_EQ(2, msg->getSizeFast(intern("V"), 0, intern("Z")));
    EXPECT_EQ(2, exceptions);

    // A message whose variable blocks all arrive empty is dropped without calling a handler.
    msg->setHandlerFunc("VarOnly", [](VXMessageSystem*, void*) { FAIL() << "handler called"; });
    Bytes empty = {0, 0, 0, 0, 0, 0, 0x0A, 0x00};
    EXPECT_FALSE(receive(msg.operator->(), empty));
    // A message without blocks reaches its handler.
    static bool called = false;
    msg->setHandlerFunc("Empty", [](VXMessageSystem*, void*) { called = true; });
    EXPECT_TRUE(receive(msg.operator->(), Bytes{0, 0, 0, 0, 0, 0, 0x09}));
    EXPECT_TRUE(called);
}

TEST(VXTemplateMessageReaderTest, GettersCleanNonFiniteValuesAndCutStrings)
{
    SmallSystem msg;
    VXTemplateMessageReader* reader = msg->getTemplateReader();
    msg->setCurrentReader(reader);
    auto data = std::make_unique<VXMsgMessageData>(intern("Values"));
    auto block = std::make_unique<VXMsgBlockData>(intern("B"), 1);
    float nan3[3] = {NAN, 0.f, 0.f};
    float ones[3] = {1.f, 1.f, 1.f};
    float inf = INFINITY;
    uint8_t port[2] = {0x1F, 0x90};
    std::string twenty(20, 'q');
    std::string long1500(1500, 'r');
    block->addData(intern("F"), &inf, 4, MVT_F32);
    block->addData(intern("Q"), nan3, 12, MVT_VXQuaternion);
    block->addData(intern("Ones"), ones, 12, MVT_VXQuaternion);
    block->addData(intern("V"), nan3, 12, MVT_VXVector3);
    block->addData(intern("P"), port, 2, MVT_IP_PORT);
    block->addData(intern("S20"), twenty.c_str(), 21, MVT_VARIABLE);
    block->addData(intern("S1500"), long1500.data(), 1500, MVT_VARIABLE);
    data->addBlock(std::move(block), 0);
    reader->setMessageData(std::move(data), 100);

    vxtest::LogCapture log;
    float f = 1.f;
    msg->getF32("B", "F", f);
    EXPECT_EQ(0.f, f);
    EXPECT_TRUE(log.contains("non-finite in getF32Fast B F"));
    VXQuaternion q(1.f, 2.f, 3.f, 4.f);
    msg->getQuat("B", "Q", q);
    EXPECT_EQ(VXQuaternion(), q);
    EXPECT_TRUE(log.contains("non-finite in getQuatFast B Q"));
    msg->getQuat("B", "Ones", q);
    EXPECT_EQ(0.f, q.mQ[3]);
    VXVector3 v(1.f, 1.f, 1.f);
    msg->getVector3("B", "V", v);
    EXPECT_EQ(VXVector3(0.f, 0.f, 0.f), v);
    uint16_t p = 0;
    msg->getIPPortFast(intern("B"), intern("P"), p);
    EXPECT_EQ(8080, p);

    char buffer[10];
    std::memset(buffer, 'z', sizeof(buffer));
    msg->getString("B", "S20", 10, buffer);
    EXPECT_TRUE(log.contains("variable S20 is size 21 but truncated to max size of 10"));
    EXPECT_EQ(std::string(9, 'q'), std::string(buffer));
    std::string text;
    msg->getString("B", "S1500", text);
    EXPECT_EQ(1200u, text.size());
    msg->getStringFast(intern("B"), intern("S20"), 0, buffer);
    EXPECT_TRUE(log.contains("buffer_size <= 0"));

    EXPECT_EQ(-1, msg->getSize("Missing", "F"));
    EXPECT_EQ(-2, msg->getSize("B", "Missing"));
    EXPECT_EQ(1, msg->getNumberOfBlocks("B"));
}

TEST(VXTemplateMessageReaderTest, BannedMessagesAreRefusedBySource)
{
    SmallSystem msg;
    VXTemplateMessageReader* reader = msg->getTemplateReader();
    VXHost sender(0x0100007F, 13000);
    VXSD untrusted;
    untrusted["NumHigh"] = true;
    msg->setMessageBans(VXSD::emptyMap(), untrusted);
    Bytes packet = {0, 0, 0, 0, 0, 0, 0x05, 1};
    vxtest::LogCapture log;
    EXPECT_FALSE(reader->validateMessage(packet.data(), int32_t(packet.size()), sender, false));
    EXPECT_TRUE(log.contains("VXMessageSystem::checkMessages received banned message NumHigh from untrusted "
                             "127.0.0.1:13000"))
        << log.text();
    EXPECT_TRUE(reader->validateMessage(packet.data(), int32_t(packet.size()), sender, true));
}

TEST(VXTemplateMessageReaderTest, ReceivedMessageCopiesIntoTheBuilder)
{
    SmallSystem msg;
    msg->setHandlerFunc("Layout", noHandler);
    msg->newMessage("Layout");
    msg->nextBlock("S");
    msg->addU8("X", 3);
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 7);
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 8);
    for (const char* z : {"p", "qq", "rrr"})
    {
        msg->nextBlock("V");
        msg->addString("Z", z);
    }
    Bytes first = built(msg.operator->());
    ASSERT_TRUE(receive(msg.operator->(), packet(msg.operator->())));

    msg->newMessage("Layout");
    msg->getTemplateReader()->copyToBuilder(*msg->getTemplateBuilder());
    EXPECT_EQ(first, built(msg.operator->()));
}

TEST(VXTemplateMessageReaderTest, SizeOfARepeatedBlockNeedsItsRepetition)
{
    SmallSystem msg;
    msg->setHandlerFunc("Layout", noHandler);
    msg->newMessage("Layout");
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 1);
    msg->nextBlock("M");
    msg->addU16Fast(intern("Y"), 2);
    ASSERT_TRUE(receive(msg.operator->(), packet(msg.operator->())));
    EXPECT_EQ(2, msg->getSizeFast(intern("M"), 1, intern("Y")));
    std::string fatal = vxtest::fatalMessage([&] { msg->getSize("M", "Y"); });
    EXPECT_NE(std::string::npos, fatal.find("Block M isn't type MBT_SINGLE, use getSize with blocknum argument!"))
        << fatal;
}

TEST(VXTemplateMessageReaderTest, TemplateBytesInsideStructuredData)
{
    SmallSystem msg;
    static int calls = 0;
    msg->setHandlerFunc("NumHigh", [](VXMessageSystem*, void*) { ++calls; });
    VXSD message;
    message["body"]["other"] = 1;
    msg->dispatchTemplate("NumHigh", message);
    EXPECT_EQ(0, calls);
    message["body"]["binary-template-data"] = VXSD::Binary{0, 0, 0, 0, 0, 0, 0x05, 42};
    msg->dispatchTemplate("NumHigh", message);
    EXPECT_EQ(1, calls);
    uint8_t x = 0;
    msg->setCurrentReader(msg->getTemplateReader());
    msg->getU8("B", "X", x);
    EXPECT_EQ(42, x);
}

// Records are reused from message to message: a message must show only its own blocks, fields and values.
TEST(VXTemplateMessageReaderTest, ReusedRecordsHoldOnlyTheCurrentMessage)
{
    SmallSystem msg;
    msg->setHandlerFunc("Layout", noHandler);
    msg->setHandlerFunc("Quad", noHandler);
    auto layout = [&](const std::vector<std::string>& texts)
    {
        msg->newMessage("Layout");
        msg->nextBlock("S");
        msg->addU8Fast(intern("X"), 5);
        for (int i = 0; i < 2; ++i)
        {
            msg->nextBlock("M");
            msg->addU16Fast(intern("Y"), uint16_t(i));
        }
        for (const std::string& text : texts)
        {
            msg->nextBlock("V");
            msg->addBinaryDataFast(intern("Z"), text.data(), int32_t(text.size()));
        }
    };

    // Three repetitions, one past the inline size, then fewer and shorter ones; a different message in between.
    layout({std::string(60, 'a'), "bb", "cc"});
    ASSERT_TRUE(receive(msg.operator->(), packet(msg.operator->())));
    EXPECT_EQ(3, msg->getNumberOfBlocks("V"));
    msg->newMessage("Quad");
    for (int i = 0; i < 4; ++i)
    {
        msg->nextBlock("M");
        msg->addU8Fast(intern("Y"), uint8_t(i));
    }
    ASSERT_TRUE(receive(msg.operator->(), packet(msg.operator->())));
    uint8_t quadY = 0;
    msg->getU8Fast(intern("M"), intern("Y"), quadY, 3);
    EXPECT_EQ(3, quadY);

    layout({"xyz"});
    Bytes second = packet(msg.operator->());
    ASSERT_TRUE(receive(msg.operator->(), second));
    EXPECT_EQ(1, msg->getNumberOfBlocks("V"));
    EXPECT_EQ(3, msg->getSizeFast(intern("V"), 0, intern("Z")));
    char text[4] = {};
    msg->getBinaryDataFast(intern("V"), intern("Z"), text, 3, 0, 3);
    EXPECT_EQ(std::string("xyz"), std::string(text, 3));
    const VXMsgMessageData* data = msg->getTemplateReader()->getMessageData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(4u, data->getBlocks().size());
    EXPECT_EQ(nullptr, data->findBlock(intern("V"), 1));

    // A builder that made larger messages before writes the same bytes as a fresh one.
    SmallSystem fresh;
    fresh->newMessage("Layout");
    fresh->nextBlock("S");
    fresh->addU8Fast(intern("X"), 5);
    for (int i = 0; i < 2; ++i)
    {
        fresh->nextBlock("M");
        fresh->addU16Fast(intern("Y"), uint16_t(i));
    }
    fresh->nextBlock("V");
    fresh->addBinaryDataFast(intern("Z"), "xyz", 3);
    EXPECT_EQ(packet(fresh.operator->()), second);

    // After clearing, no message data is current.
    msg->getTemplateReader()->clearMessage();
    EXPECT_EQ(nullptr, msg->getTemplateReader()->getMessageData());
}

TEST(VXMsgBlockDataTest, ResetBlockTakesNewFieldsInTheirOrder)
{
    const char* a = intern("A");
    const char* b = intern("B");
    const char* c = intern("C");
    const char* d = intern("D");
    VXMsgBlockData block(intern("Blk"), 1);
    uint32_t value = 7;
    for (const char* name : {a, b, c})
    {
        block.addData(name, &value, 4, MVT_U32);
    }
    block.reset(2);
    EXPECT_EQ(2, block.mBlockNumber);
    EXPECT_TRUE(block.getVariables().empty());
    EXPECT_EQ(nullptr, block.findVariable(a));

    // Taken out of order, one of them new: the fields show in the order added, without old values.
    block.addVariable(c, MVT_U32);
    block.addData(a, &value, 0, MVT_U32);
    block.addData(d, &value, 4, MVT_U32);
    auto vars = block.getVariables();
    ASSERT_EQ(3u, vars.size());
    EXPECT_EQ(c, vars[0]->getName());
    EXPECT_EQ(a, vars[1]->getName());
    EXPECT_EQ(d, vars[2]->getName());
    EXPECT_EQ(nullptr, block.findVariable(b));
    EXPECT_EQ(-1, block.findVariable(c)->getSize());
    EXPECT_EQ(nullptr, block.findVariable(c)->getData());
    EXPECT_EQ(nullptr, block.findVariable(a)->getData());
    ASSERT_NE(nullptr, block.findVariable(d)->getData());
    EXPECT_EQ(0, std::memcmp(&value, block.findVariable(d)->getData(), 4));
    // Adding a field present already keeps it where it is.
    EXPECT_EQ(block.findVariable(c), &block.addVariable(c, MVT_U32));
    EXPECT_EQ(3u, block.getVariables().size());
}
