// Tests of the texture animation block through messages and packed records.
#include "vxtextureanim.h"

#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxlogcapture.h"
#include "vxmessagesystem.h"
#include "vxmsgmessagedata.h"
#include "vxtemplatemessagereader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
std::vector<uint8_t> block(uint8_t mode, uint8_t face, float rate, size_t size = 16)
{
    std::vector<uint8_t> bytes(16, 0);
    bytes[0] = mode;
    bytes[1] = face;
    std::memcpy(bytes.data() + 12, &rate, 4);
    bytes.resize(size, 0x55);
    return bytes;
}

// Makes the bytes the "TextureAnim" variable of repetition 0 of the current message.
void receive(VXMessageSystem& msg, const std::vector<uint8_t>& bytes)
{
    auto data = std::make_unique<VXMsgMessageData>(_PREHASH_ObjectData);
    auto repetition = std::make_unique<VXMsgBlockData>(_PREHASH_ObjectData, 1);
    repetition->addData(_PREHASH_TextureAnim, bytes.data(), int32_t(bytes.size()), MVT_VARIABLE, 1);
    data->addBlock(std::move(repetition), 0);
    msg.getTemplateReader()->setMessageData(std::move(data), 64);
}

// The bytes as the binary field of a packed record.
std::vector<uint8_t> packed(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> buffer(bytes.size() + 4);
    VXDataPackerBinaryBuffer dp(buffer.data(), int32_t(buffer.size()));
    dp.packBinaryData(bytes.data(), int32_t(bytes.size()), "TextureAnimation");
    return buffer;
}

VXTextureAnim animated()
{
    VXTextureAnim anim;
    anim.mMode = VXTextureAnim::ON;
    anim.mFace = 2;
    anim.mSizeX = 8;
    anim.mSizeY = 2;
    anim.mStart = 1.f;
    anim.mLength = 3.f;
    anim.mRate = 0.5f;
    return anim;
}
} // namespace

TEST(VXTextureAnimTest, DefaultsAndReset)
{
    VXTextureAnim anim = animated();
    anim.reset();
    EXPECT_EQ(0, anim.mMode);
    EXPECT_EQ(-1, anim.mFace);
    EXPECT_EQ(4, anim.mSizeX);
    EXPECT_EQ(4, anim.mSizeY);
    EXPECT_EQ(0.f, anim.mStart);
    EXPECT_EQ(0.f, anim.mLength);
    EXPECT_EQ(1.f, anim.mRate);
}

TEST(VXTextureAnimTest, MessageRouteRaisesSizesUnlessSmooth)
{
    struct Case
    {
        uint8_t mode;
        uint8_t messageSize, packerSize;
    };
    const Case cases[] = {{0x03, 1, 0}, {0x11, 0, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = block(c.mode, 0xFF, 2.5f);
        VXMessageSystem msg;
        receive(msg, bytes);
        VXTextureAnim fromMessage;
        fromMessage.unpackTAMessage(&msg, 0);
        EXPECT_EQ(c.mode, fromMessage.mMode);
        EXPECT_EQ(-1, fromMessage.mFace);
        EXPECT_EQ(c.messageSize, fromMessage.mSizeX);
        EXPECT_EQ(c.messageSize, fromMessage.mSizeY);
        EXPECT_EQ(2.5f, fromMessage.mRate);

        std::vector<uint8_t> record = packed(bytes);
        VXDataPackerBinaryBuffer dp(record.data(), int32_t(record.size()));
        VXTextureAnim fromPacker;
        fromPacker.unpackTAMessage(dp);
        EXPECT_EQ(c.mode, fromPacker.mMode);
        EXPECT_EQ(c.packerSize, fromPacker.mSizeX);
        EXPECT_EQ(c.packerSize, fromPacker.mSizeY);
        EXPECT_EQ(2.5f, fromPacker.mRate);
    }
}

TEST(VXTextureAnimTest, WrongSizeSwitchesOffAndKeepsFields)
{
    struct Case
    {
        size_t size;
        const char* warning;
    };
    const Case cases[] = {
        {15, "Bad size 15 for TA block, ignoring."}, {20, "Bad size 20 for TA block, ignoring."}, {0, nullptr}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = block(0x03, 0x01, 9.f, c.size);
        {
            VXMessageSystem msg;
            receive(msg, bytes);
            VXTextureAnim anim = animated();
            vxtest::LogCapture log;
            anim.unpackTAMessage(&msg, 0);
            EXPECT_EQ(0, anim.mMode);
            EXPECT_EQ(2, anim.mFace);
            EXPECT_EQ(0.5f, anim.mRate);
            if (c.warning)
            {
                EXPECT_TRUE(log.contains(c.warning)) << log.text();
            }
            else
            {
                EXPECT_FALSE(log.contains("Bad size")) << log.text();
            }
        }
        {
            std::vector<uint8_t> record = packed(bytes);
            VXDataPackerBinaryBuffer dp(record.data(), int32_t(record.size()));
            VXTextureAnim anim = animated();
            vxtest::LogCapture log;
            anim.unpackTAMessage(dp);
            EXPECT_EQ(0, anim.mMode);
            EXPECT_EQ(8, anim.mSizeX);
            if (c.warning)
            {
                EXPECT_TRUE(log.contains(c.warning)) << log.text();
            }
        }
    }
}

TEST(VXTextureAnimTest, MissingVariableAndShortRecordSwitchOffQuietly)
{
    VXMessageSystem msg;
    msg.getTemplateReader()->setMessageData(std::make_unique<VXMsgMessageData>(_PREHASH_ObjectData), 10);
    VXTextureAnim anim = animated();
    vxtest::LogCapture log;
    anim.unpackTAMessage(&msg, 0);
    EXPECT_EQ(0, anim.mMode);
    EXPECT_FALSE(log.contains("Bad size"));

    uint8_t shortRecord[2] = {16, 0};
    VXDataPackerBinaryBuffer dp(shortRecord, 2);
    anim.mMode = 1;
    anim.unpackTAMessage(dp);
    EXPECT_EQ(0, anim.mMode);
}

TEST(VXTextureAnimTest, BlockRoundTripsAndFace0x80MeansAllFaces)
{
    VXTextureAnim anim = animated();
    anim.mFace = int8_t(0x80);
    uint8_t data[VXTextureAnim::TA_BLOCK_SIZE];
    anim.packTABlock(data);
    VXMessageSystem msg;
    receive(msg, std::vector<uint8_t>(data, data + 16));
    VXTextureAnim back;
    back.unpackTAMessage(&msg, 0);
    EXPECT_EQ(-128, back.mFace);
    EXPECT_EQ(8, back.mSizeX);
    EXPECT_EQ(3.f, back.mLength);
    EXPECT_EQ(0.5f, back.mRate);
}
