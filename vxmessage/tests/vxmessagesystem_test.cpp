// Tests of interned names, the value records and field access through the message system.
#include "message_prehash.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"
#include "vxmessagetemplate.h"
#include "vxmsgmessagedata.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* intern(const char* name)
{
    return VXMessageStringTable::getInstance()->getString(name);
}

// A received "ObjectData" message with two repetitions holding the given fields.
std::unique_ptr<VXMsgMessageData> objectData()
{
    auto data = std::make_unique<VXMsgMessageData>(intern("ObjectUpdate"));
    for (int32_t i = 0; i < 2; ++i)
    {
        auto block = std::make_unique<VXMsgBlockData>(_PREHASH_ObjectData, 2);
        uint8_t curve = uint8_t(0x10 + i);
        uint16_t begin = uint16_t(1000 * (i + 1));
        int8_t twist = int8_t(-50);
        const char anim[5] = {1, 2, 3, 4, 5};
        block->addData(_PREHASH_PathCurve, &curve, 1, MVT_U8);
        block->addData(_PREHASH_PathBegin, &begin, 2, MVT_U16);
        block->addData(_PREHASH_PathTwist, &twist, 1, MVT_S8);
        block->addData(_PREHASH_TextureAnim, anim, 5 - i, MVT_VARIABLE, 2);
        data->addBlock(std::move(block), i);
    }
    return data;
}
} // namespace

TEST(VXMessageStringTableTest, InternsByTextAndHashesFromSecondCharacter)
{
    VXMessageStringTable* table = VXMessageStringTable::getInstance();
    EXPECT_EQ(264u, VXMessageStringTable::hash("AB"));
    EXPECT_EQ(VXMessageStringTable::hash("AB"), VXMessageStringTable::hash("ZB"));
    EXPECT_EQ(0u, VXMessageStringTable::hash(""));

    uint32_t before = table->getUsedCount();
    std::string text = "VXMessageStringTableTestName";
    char* first = table->getString(text.c_str());
    char* second = table->getString(std::string(text).c_str());
    EXPECT_EQ(first, second);
    EXPECT_STREQ(text.c_str(), first);
    EXPECT_EQ(before + 1, table->getUsedCount());

    // Names with the same start slot each keep their own pointer.
    char* a = table->getString("QcollideX");
    char* b = table->getString("RcollideX");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, table->getString("QcollideX"));
    EXPECT_EQ(b, table->getString("RcollideX"));

    // A long name is kept as its first 63 characters and found again.
    std::string longName(80, 'L');
    char* cut = table->getString(longName.c_str());
    EXPECT_EQ(63u, std::strlen(cut));
    EXPECT_EQ(cut, table->getString(longName.c_str()));
}

TEST(VXMessageStringTableTest, StartSlotFollowsTheDoublingSum)
{
    // The definition: from the second character through the terminator, add the character (signed), then double.
    auto reference = [](const std::string& name)
    {
        uint32_t h = 0;
        if (name.empty())
        {
            return 0u;
        }
        for (size_t p = 1; p <= name.size(); ++p)
        {
            h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name.c_str()[p])));
            h <<= 1;
        }
        return h % VXMessageStringTable::MESSAGE_NUMBER_OF_HASH_BUCKETS;
    };
    std::string name;
    for (int i = 0; i < 70; ++i)
    {
        EXPECT_EQ(reference(name), VXMessageStringTable::hash(name.c_str())) << name;
        name += static_cast<char>(i % 3 == 0 ? 0xE9 : 'a' + (i * 7) % 26);
    }
    // Two names that differ only in their first character start at the same slot; both keep their own entry.
    VXMessageStringTable* table = VXMessageStringTable::getInstance();
    const char* first = table->getString("XfirstOnly");
    EXPECT_EQ(first, table->findString("XfirstOnly"));
    EXPECT_EQ(nullptr, table->findString("YfirstOnly"));
    EXPECT_NE(table->getString("XfirstOnly"), table->getString("YfirstOnly"));
}

// Filling the process-wide table runs in a child process, so that other tests keep a table with room.
TEST(VXMessageStringTableDeathTest, NearlyFullTableDumpsAndAFullOneRefusesLoudly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto fill = []
    {
        VXMessageStringTable* table = VXMessageStringTable::getInstance();
        for (int i = 0; table->getUsedCount() < VXMessageStringTable::MESSAGE_NUMBER_OF_HASH_BUCKETS - 2; ++i)
        {
            table->getString(("Filler" + std::to_string(i)).c_str());
        }
        bool dumped = false;
        {
            vxtest::LogCapture log;
            const char* last = table->getString("OneMoreName");
            dumped = log.contains("Dumping string table before crashing on HashTable full!") &&
                     log.contains("Entry #8191: ") && last && std::string(last) == "OneMoreName";
        }
        if (!dumped)
        {
            std::exit(1);
        }
        table->getString("TheLastFreeSlot");
        table->getString("NoRoomForThis");
        std::exit(2);
    };
    EXPECT_DEATH(fill(), "Message string table is full: cannot intern NoRoomForThis");
}

TEST(VXMessageStringTableTest, PrehashConstantsAreInterned)
{
    EXPECT_EQ(_PREHASH_ObjectData, intern("ObjectData"));
    EXPECT_EQ(_PREHASH_ProfileHollow, intern("ProfileHollow"));
    EXPECT_STREQ("PSBlock", _PREHASH_PSBlock);
    EXPECT_FLOAT_EQ(2.f, gPrehashVersionNumber);
}

TEST(VXMessageTemplateTest, CheckedCopyRefusesWrongSizes)
{
    uint8_t src[24] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dst[24] = {};
    htolememcpy(dst, src, MVT_U16, 2);
    EXPECT_EQ(2, dst[1]);
    htolememcpy(dst, src, MVT_S16Array, 6);
    htolememcpy(dst, src, MVT_FIXED, 3);
    EXPECT_DEATH(htolememcpy(dst, src, MVT_U16, 3), "Size argument passed to htolememcpy doesn't match swizzle type");
    EXPECT_DEATH(htolememcpy(dst, src, MVT_S16Array, 5), "doesn't match swizzle type size");
}

TEST(VXMessageTemplateTest, VarDataWarnsOnTypeMismatchAndKeepsDataOnEmptyAdd)
{
    VXMsgVarData var(intern("Field"), MVT_U8);
    uint8_t one = 7;
    {
        vxtest::LogCapture log;
        var.addData(&one, 1, MVT_VARIABLE, 1);
        EXPECT_FALSE(log.contains("Type mismatch"));
    }
    {
        vxtest::LogCapture log;
        var.addData(&one, 1, MVT_U16);
        EXPECT_TRUE(log.contains("Type mismatch in VXMsgVarData::addData for Field"));
    }
    var.addData(nullptr, 0, MVT_U8);
    EXPECT_EQ(0, var.getSize());
    ASSERT_NE(nullptr, var.getData());
    EXPECT_EQ(7, var.getData()[0]);
}

TEST(VXMessageSystemTest, ReadsFieldsOfReceivedRepetitions)
{
    VXMessageSystem msg;
    msg.getTemplateReader()->setMessageData(objectData(), 100);

    EXPECT_EQ(2, msg.getNumberOfBlocksFast(_PREHASH_ObjectData));
    EXPECT_EQ(0, msg.getNumberOfBlocksFast(_PREHASH_PSBlock));
    EXPECT_TRUE(msg.has("ObjectData"));
    EXPECT_EQ(100, msg.getReceiveSize());

    uint8_t curve = 0;
    uint16_t begin = 0;
    int8_t twist = 0;
    msg.getU8Fast(_PREHASH_ObjectData, _PREHASH_PathCurve, curve, 1);
    msg.getU16Fast(_PREHASH_ObjectData, _PREHASH_PathBegin, begin, 1);
    msg.getS8Fast(_PREHASH_ObjectData, _PREHASH_PathTwist, twist, 1);
    EXPECT_EQ(0x11, curve);
    EXPECT_EQ(2000, begin);
    EXPECT_EQ(-50, twist);
    msg.getU8("ObjectData", "PathCurve", curve);
    EXPECT_EQ(0x10, curve);

    EXPECT_EQ(5, msg.getSizeFast(_PREHASH_ObjectData, _PREHASH_TextureAnim));
    EXPECT_EQ(4, msg.getSizeFast(_PREHASH_ObjectData, 1, _PREHASH_TextureAnim));
    EXPECT_EQ(-1, msg.getSizeFast(_PREHASH_PSBlock, _PREHASH_TextureAnim));
    EXPECT_EQ(-2, msg.getSizeFast(_PREHASH_ObjectData, _PREHASH_PSBlock));
    EXPECT_EQ(-1, msg.getSizeFast(_PREHASH_ObjectData, 2, _PREHASH_TextureAnim));

    char bytes[8] = {};
    msg.getBinaryDataFast(_PREHASH_ObjectData, _PREHASH_TextureAnim, bytes, 0, 0, 8);
    EXPECT_EQ(5, bytes[4]);
    std::memset(bytes, 0, sizeof(bytes));
    vxtest::LogCapture log;
    msg.getBinaryDataFast(_PREHASH_ObjectData, _PREHASH_TextureAnim, bytes, 0, 0, 3);
    EXPECT_TRUE(log.contains("variable TextureAnim is size 5 but truncated to max size of 3"));
    EXPECT_EQ(3, bytes[2]);
    EXPECT_EQ(0, bytes[3]);
}

TEST(VXMessageSystemTest, MisuseOfTheReaderIsFatal)
{
    VXMessageSystem msg;
    msg.getTemplateReader()->setMessageData(objectData(), 100);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    EXPECT_DEATH(msg.getU8Fast(_PREHASH_ObjectData, _PREHASH_PSBlock, u8), "Variable PSBlock not in message");
    EXPECT_DEATH(msg.getU8Fast(_PREHASH_ObjectData, _PREHASH_PathCurve, u8, 5), "Block ObjectData #5 not in");
    EXPECT_DEATH(msg.getU16Fast(_PREHASH_ObjectData, _PREHASH_PathCurve, u16), "is size 1 but copying into buffer");
    msg.getTemplateReader()->clearMessage();
    EXPECT_DEATH(msg.getSizeFast(_PREHASH_ObjectData, _PREHASH_PathCurve), "No message waiting for decode 4!");
}

TEST(VXMessageSystemTest, BuildsRepetitionsAndCountsSentBytes)
{
    VXMessageSystem msg;
    msg.newMessage("ObjectShape");
    msg.nextBlockFast(_PREHASH_ObjectData);
    msg.addU8Fast(_PREHASH_PathCurve, 0x20);
    msg.addU16Fast(_PREHASH_PathBegin, 12500);
    msg.addS8Fast(_PREHASH_PathTwist, -50);
    msg.addBinaryDataFast(_PREHASH_TextureAnim, nullptr, 0);
    msg.nextBlock("ObjectData");
    msg.addU8("PathCurve", 0x10);
    EXPECT_EQ(5, msg.getCurrentSendSize());

    const VXMsgMessageData* data = msg.getTemplateBuilder()->getMessageData();
    ASSERT_NE(nullptr, data);
    const VXMsgBlockData* first = data->findBlock(_PREHASH_ObjectData, 0);
    const VXMsgBlockData* second = data->findBlock(_PREHASH_ObjectData, 1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, first->mBlockNumber);
    EXPECT_EQ(1, second->mBlockNumber);
    const VXMsgVarData* begin = first->findVariable(_PREHASH_PathBegin);
    ASSERT_NE(nullptr, begin);
    EXPECT_EQ(2, begin->getSize());
    EXPECT_EQ(0xd4, begin->getData()[0]); // 12500 little-endian
    EXPECT_EQ(0x30, begin->getData()[1]);
    EXPECT_EQ(0, first->findVariable(_PREHASH_TextureAnim)->getSize());
    EXPECT_EQ(0x10, second->findVariable(_PREHASH_PathCurve)->getData()[0]);
}

TEST(VXMessageSystemTest, AddingWithoutABlockIsFatal)
{
    VXMessageSystem msg;
    EXPECT_DEATH(msg.addU8Fast(_PREHASH_PathCurve, 1), "newMessage not called prior to addData");
    msg.newMessage("ObjectShape");
    EXPECT_DEATH(msg.addU8Fast(_PREHASH_PathCurve, 1), "setBlock not called prior to addData");
}
