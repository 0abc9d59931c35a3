// Tests of the structured-data form of messages: the builder, the reader and conversion of received data.
#include "message_prehash.h"
#include "v3dmath.h"
#include "v3math.h"
#include "v4math.h"
#include "vxmessagestringtable.h"
#include "vxmsgmessagedata.h"
#include "vxquaternion.h"
#include "vxsd.h"
#include "vxsdmessagebuilder.h"
#include "vxsdmessagereader.h"
#include "vxuuid.h"

#include "vxlogcapture.h"
#include "vxmessagetestutil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

VXSD::Binary bytes(std::initializer_list<unsigned char> list)
{
    return VXSD::Binary(list);
}
} // namespace

TEST(VXSDMessageTest, BuilderStoresEachTypeInItsForm)
{
    VXSDMessageBuilder builder;
    builder.newMessage("TestAllTypes");
    EXPECT_EQ(0, builder.getMessageSize());
    builder.nextBlock("B");
    EXPECT_EQ(1, builder.getMessageSize());
    builder.addU32("U32", 0x01020304);
    builder.addU64("U64", 0x0102030405060708ull);
    builder.addIPAddr("IP", 0x0100000A); // 10.0.0.1 as held
    builder.addIPPort("Port", 13000);
    builder.addS8("S8", -3);
    builder.addU8("U8", 250);
    builder.addBOOL("Flag", true);
    builder.addF32("F32", 0.5f);
    builder.addVector3("V3", VXVector3(1.f, 2.f, 3.f));
    builder.addQuat("Q", VXQuaternion(0.f, 0.f, 0.6f, 0.8f));
    builder.addString("Null", static_cast<const char*>(nullptr));
    builder.addBinaryData("Bin", "\x01\x02", 2);
    builder.nextBlock("B");
    builder.addU8("U8", 1);

    const VXSD& body = builder.getMessage();
    const VXSD& first = body["B"][size_t(0)];
    EXPECT_EQ(bytes({1, 2, 3, 4}), first["U32"].asBinary());
    EXPECT_EQ(bytes({1, 2, 3, 4, 5, 6, 7, 8}), first["U64"].asBinary());
    EXPECT_EQ(bytes({10, 0, 0, 1}), first["IP"].asBinary());
    EXPECT_EQ(13000, first["Port"].asInteger());
    EXPECT_EQ(-3, first["S8"].asInteger());
    EXPECT_EQ(250, first["U8"].asInteger());
    EXPECT_TRUE(first["Flag"].asBoolean());
    EXPECT_EQ(0.5, first["F32"].asReal());
    EXPECT_EQ(3u, first["V3"].size());
    EXPECT_EQ(4u, first["Q"].size());
    EXPECT_FLOAT_EQ(0.8f, float(first["Q"][3].asReal()));
    EXPECT_EQ(VXSD::TypeString, first["Null"].type());
    EXPECT_EQ(2u, body["B"].size());
    EXPECT_STREQ("TestAllTypes", builder.getMessageName());

    builder.clearMessage();
    EXPECT_TRUE(builder.isClear());
    EXPECT_EQ(0, builder.getMessageSize());
}

TEST(VXSDMessageTest, ReaderRoundTripAndMissingValues)
{
    VXSDMessageBuilder builder;
    builder.newMessage("M");
    builder.nextBlock("B");
    builder.addU32("U32", 0xA1B2C3D4);
    builder.addU64("U64", 0x1122334455667788ull);
    builder.addS16("S16", -1234);
    builder.addF64("F64", 3.25);
    builder.addVector3d("V3d", VXVector3d(1.0, 2.0, 3.0));
    builder.addVector4("V4", VXVector4(1.f, 2.f, 3.f, 4.f));
    builder.addQuat("Q", VXQuaternion(0.f, 0.6f, 0.f, 0.8f));
    builder.addUUID("Id", VXUUID("0e2a5b8c-1d3f-4a6b-9c7d-8e9f0a1b2c3d"));
    builder.addString("Text", std::string("hello"));
    builder.addIPAddr("IP", 0x0100007F);
    builder.addBinaryData("Bin", "\x01\x02\x03", 3);

    VXSDMessageReader reader;
    reader.setMessage(intern("M"), builder.getMessage());
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int16_t s16 = 0;
    double f64 = 0;
    VXVector3d v3d;
    VXVector4 v4;
    VXQuaternion q;
    VXUUID id;
    std::string text;
    uint32_t ip = 0;
    reader.getU32("B", "U32", u32);
    reader.getU64("B", "U64", u64);
    reader.getS16("B", "S16", s16);
    reader.getF64("B", "F64", f64);
    reader.getVector3d("B", "V3d", v3d);
    reader.getVector4("B", "V4", v4);
    reader.getQuat("B", "Q", q);
    reader.getUUID("B", "Id", id);
    reader.getString("B", "Text", text);
    reader.getIPAddr("B", "IP", ip);
    EXPECT_EQ(0xA1B2C3D4u, u32);
    EXPECT_EQ(0x1122334455667788ull, u64);
    EXPECT_EQ(-1234, s16);
    EXPECT_EQ(3.25, f64);
    EXPECT_EQ(3.0, v3d.mdV[2]);
    EXPECT_EQ(4.f, v4.mV[3]);
    EXPECT_FLOAT_EQ(0.8f, q.mQ[3]);
    EXPECT_EQ(VXUUID("0e2a5b8c-1d3f-4a6b-9c7d-8e9f0a1b2c3d"), id);
    EXPECT_EQ("hello", text);
    EXPECT_EQ(0x0100007Fu, ip);
    EXPECT_EQ(1, reader.getNumberOfBlocks("B"));
    EXPECT_EQ(5, reader.getSize("B", "Text"));
    EXPECT_EQ(3, reader.getSize("B", "Bin"));
    EXPECT_EQ(8, reader.getSize("B", "F64"));

    // Binary data: a size that differs copies nothing; size 0 copies at most the maximum.
    uint8_t buffer[4] = {9, 9, 9, 9};
    reader.getBinaryData("B", "Bin", buffer, 2);
    EXPECT_EQ(9, buffer[0]);
    reader.getBinaryData("B", "Bin", buffer, 0, 0, 2);
    EXPECT_EQ(1, buffer[0]);
    EXPECT_EQ(9, buffer[2]);

    char small[6];
    reader.getString("B", "Text", 1, small);
    EXPECT_EQ('\0', small[0]);
    vxtest::LogCapture log;
    small[0] = 'x';
    reader.getString("B", "Text", 0, small);
    EXPECT_EQ('x', small[0]);
    EXPECT_TRUE(log.contains("buffer_size <= 0"));

    // Missing blocks and variables read as nothing and change nothing.
    reader.getU32("Nope", "U32", u32);
    EXPECT_EQ(0u, u32);
    EXPECT_TRUE(log.contains("block Nope not found"));
    reader.getU32("B", "Nope", u32);
    EXPECT_TRUE(log.contains("var Nope not found"));
    EXPECT_EQ(0, reader.getNumberOfBlocks("Nope"));
    EXPECT_EQ(0, reader.getSize("Nope", "X"));
    EXPECT_EQ(0, reader.getNumberOfBlocks("Nope"));

    // A U32 carried as an integer, or as too few bytes, reads as 0; extra bytes are ignored.
    VXSD odd;
    odd["B"][size_t(0)]["AsInt"] = 5;
    odd["B"][size_t(0)]["Short"] = bytes({1, 2, 3});
    odd["B"][size_t(0)]["Long"] = bytes({1, 2, 3, 4, 5, 6});
    reader.setMessage(intern("M"), odd);
    reader.getU32("B", "AsInt", u32);
    EXPECT_EQ(0u, u32);
    reader.getU32("B", "Short", u32);
    EXPECT_EQ(0u, u32);
    reader.getU32("B", "Long", u32);
    EXPECT_EQ(0x01020304u, u32);
}

TEST(VXSDMessageTest, BlockThatIsNoArrayIsFatal)
{
    VXSDMessageBuilder builder;
    VXSD body;
    body["B"] = 5;
    builder.copyFromVXSD(body);
    EXPECT_NE(std::string::npos,
              vxtest::fatalMessage([&] { builder.nextBlock("B"); }).find("existing block not array"));
}

TEST(VXSDMessageTest, ReceivedTemplateDataConvertsToStructuredData)
{
    VXMsgMessageData data(intern("M"));
    for (int i = 0; i < 3; ++i)
    {
        auto block = std::make_unique<VXMsgBlockData>(intern("Rep"), 3);
        uint16_t value = uint16_t(100 + i);
        block->addData(intern("Value"), &value, 2, MVT_U16);
        data.addBlock(std::move(block), i);
    }
    auto single = std::make_unique<VXMsgBlockData>(intern("One"), 1);
    uint8_t port[2] = {0x32, 0xC8}; // 13000 big-endian
    float quat[3] = {0.f, 0.6f, 0.f};
    int64_t big = 0x100000005ll;
    single->addData(intern("Port"), port, 2, MVT_IP_PORT);
    single->addData(intern("Quat"), quat, 12, MVT_VXQuaternion);
    single->addData(intern("Big"), &big, 8, MVT_S64);
    single->addData(intern("Str1"), "ab\0", 3, MVT_VARIABLE, 1);
    single->addData(intern("Str2"), "ab\0", 3, MVT_VARIABLE, 2);
    single->addData(intern("Recv"), "ab\0", 3, MVT_VARIABLE);
    data.addBlock(std::move(single), 0);

    VXSDMessageBuilder builder;
    builder.newMessage("M");
    builder.copyFromMessageData(data);
    const VXSD& body = builder.getMessage();
    ASSERT_EQ(3u, body["Rep"].size());
    EXPECT_EQ(102, body["Rep"][2]["Value"].asInteger());
    const VXSD& one = body["One"][size_t(0)];
    EXPECT_EQ(13000, one["Port"].asInteger());
    EXPECT_FLOAT_EQ(0.8f, float(one["Quat"][3].asReal()));
    EXPECT_EQ(5, one["Big"].asInteger());
    EXPECT_EQ("ab", one["Str1"].asString());
    EXPECT_EQ(VXSD::TypeBinary, one["Str2"].type());
    EXPECT_EQ(VXSD::TypeBinary, one["Recv"].type());

    // And back through the reader's copy into a builder.
    VXSDMessageReader reader;
    reader.setMessage(intern("M"), body);
    VXSDMessageBuilder again;
    reader.copyToBuilder(again);
    EXPECT_EQ(3u, again.getMessage()["Rep"].size());
}
