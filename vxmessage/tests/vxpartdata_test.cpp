// Tests of the particle source block: legacy and extended forms, null blocks, setters and the export form.
#include "vxpartdata.h"

#include "message_prehash.h"
#include "vxdatapacker.h"
#include "vxmessagesystem.h"
#include "vxmsgmessagedata.h"
#include "vxsd.h"
#include "vxtemplatemessagereader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
VXPartSourceData sample(uint32_t partFlags = 0)
{
    VXPartSourceData ps;
    ps.mCRC = 0x1234;
    ps.mFlags = 2;
    ps.mPattern = VX_PART_SRC_PATTERN_ANGLE_CONE;
    ps.mMaxAge = 5.5f;
    ps.mStartAge = 1.f;
    ps.mInnerAngle = 0.5f;
    ps.mOuterAngle = 1.25f;
    ps.mBurstRate = 0.25f;
    ps.mBurstRadius = 2.f;
    ps.mBurstSpeedMin = 0.5f;
    ps.mBurstSpeedMax = 3.f;
    ps.mBurstPartCount = 12;
    ps.mAngularVelocity = VXVector3(0.5f, -1.f, 2.f);
    ps.mPartAccel = VXVector3(0.f, 0.f, -9.5f);
    ps.mPartImageID = VXUUID("01234567-89ab-cdef-0123-456789abcdef");
    ps.mTargetUUID = VXUUID("fedcba98-7654-3210-fedc-ba9876543210");
    ps.mPartData.mFlags = partFlags | VX_PART_EMISSIVE_MASK;
    ps.mPartData.mMaxAge = 4.f;
    ps.mPartData.mStartColor = VXColor4(1.f, 0.f, 0.f, 1.f);
    ps.mPartData.mEndColor = VXColor4(0.f, 0.f, 1.f, 0.f);
    ps.mPartData.mStartScale = VXVector2(0.5f, 0.25f);
    ps.mPartData.mEndScale = VXVector2(2.f, 7.96875f);
    ps.mPartData.mStartGlow = 1.f;
    ps.mPartData.mEndGlow = 0.2f;
    ps.mPartData.mBlendFuncSource = VX_PART_BF_ONE;
    ps.mPartData.mBlendFuncDest = VX_PART_BF_ONE_MINUS_SOURCE_COLOR;
    return ps;
}

std::vector<uint8_t> legacyBlock(const VXPartSourceData& ps)
{
    std::vector<uint8_t> bytes(PS_LEGACY_DATA_BLOCK_SIZE);
    VXDataPackerBinaryBuffer dp(bytes.data(), int32_t(bytes.size()));
    EXPECT_TRUE(ps.packLegacy(dp));
    EXPECT_EQ(PS_LEGACY_DATA_BLOCK_SIZE, dp.getCurrentSize());
    return bytes;
}

std::vector<uint8_t> extendedBlock(const VXPartSourceData& ps)
{
    std::vector<uint8_t> bytes(PS_MAX_DATA_BLOCK_SIZE);
    VXDataPackerBinaryBuffer dp(bytes.data(), int32_t(bytes.size()));
    EXPECT_TRUE(ps.packExtended(dp));
    bytes.resize(size_t(dp.getCurrentSize()));
    return bytes;
}

void setS32(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
    }
}

void receive(VXMessageSystem& msg, const std::vector<uint8_t>& bytes)
{
    auto data = std::make_unique<VXMsgMessageData>(_PREHASH_ObjectData);
    auto block = std::make_unique<VXMsgBlockData>(_PREHASH_ObjectData, 1);
    block->addData(_PREHASH_PSBlock, bytes.data(), int32_t(bytes.size()), MVT_VARIABLE, 1);
    data->addBlock(std::move(block), 0);
    msg.getTemplateReader()->setMessageData(std::move(data), 200);
}
} // namespace

TEST(VXPartDataTest, NewSourceHasItsDefaults)
{
    VXPartSourceData ps;
    EXPECT_EQ(VX_PART_SRC_PATTERN_DROP, ps.mPattern);
    EXPECT_FLOAT_EQ(0.1f, ps.mBurstRate);
    EXPECT_EQ(1, ps.mBurstPartCount);
    EXPECT_EQ(1.f, ps.mBurstSpeedMax);
    EXPECT_EQ(10.f, ps.mPartData.mMaxAge);
    EXPECT_EQ(1.f, ps.mPartData.mEndColor.mV[3]);
    EXPECT_EQ(7, ps.mPartData.mBlendFuncSource);
    EXPECT_EQ(9, ps.mPartData.mBlendFuncDest);
}

TEST(VXPartDataTest, LegacyBlockFromMessageResetsGlowAndBlend)
{
    VXPartSourceData sent = sample();
    VXMessageSystem msg;
    receive(msg, legacyBlock(sent));
    EXPECT_FALSE(VXPartSourceData::isNullBlock(&msg, 0));

    VXPartSourceData got;
    got.mPartData.mStartGlow = 0.5f;
    EXPECT_TRUE(got.unpackFromMessage(&msg, 0));
    EXPECT_EQ(0x1234u, got.mCRC);
    EXPECT_EQ(VX_PART_SRC_PATTERN_ANGLE_CONE, got.mPattern);
    EXPECT_FLOAT_EQ(5.5f, got.mMaxAge);
    EXPECT_FLOAT_EQ(1.25f, got.mOuterAngle);
    EXPECT_FLOAT_EQ(0.25f, got.mBurstRate);
    EXPECT_EQ(12, got.mBurstPartCount);
    EXPECT_FLOAT_EQ(-1.f, got.mAngularVelocity.mV[1]);
    EXPECT_FLOAT_EQ(-9.5f, got.mPartAccel.mV[2]);
    EXPECT_EQ(sent.mPartImageID, got.mPartImageID);
    EXPECT_EQ(sent.mTargetUUID, got.mTargetUUID);
    EXPECT_EQ(VX_PART_EMISSIVE_MASK, got.mPartData.mFlags);
    EXPECT_FLOAT_EQ(4.f, got.mPartData.mMaxAge);
    EXPECT_FLOAT_EQ(0.f, got.mPartData.mEndColor.mV[3]);
    EXPECT_FLOAT_EQ(0.25f, got.mPartData.mStartScale.mV[1]);
    EXPECT_FLOAT_EQ(7.96875f, got.mPartData.mEndScale.mV[1]);
    EXPECT_EQ(0.f, got.mPartData.mStartGlow);
    EXPECT_EQ(7, got.mPartData.mBlendFuncSource);
    EXPECT_EQ(9, got.mPartData.mBlendFuncDest);

    // The same block with a zero checksum is no particle system.
    std::vector<uint8_t> bytes = legacyBlock(sent);
    setS32(bytes, 0, 0);
    receive(msg, bytes);
    EXPECT_TRUE(VXPartSourceData::isNullBlock(&msg, 0));
}

TEST(VXPartDataTest, ExtendedBlockReadsGlowAndBlendItsFlagsAnnounce)
{
    VXPartSourceData sent = sample(VX_PART_DATA_GLOW | VX_PART_DATA_BLEND);
    std::vector<uint8_t> bytes = extendedBlock(sent);
    ASSERT_EQ(size_t(PS_MAX_DATA_BLOCK_SIZE), bytes.size());

    VXMessageSystem msg;
    receive(msg, bytes);
    VXPartSourceData got;
    EXPECT_TRUE(got.unpackFromMessage(&msg, 0));
    EXPECT_EQ(1.f, got.mPartData.mStartGlow);
    EXPECT_NEAR(0.2f, got.mPartData.mEndGlow, 1.f / 255.f);
    EXPECT_EQ(VX_PART_BF_ONE, got.mPartData.mBlendFuncSource);
    EXPECT_EQ(VX_PART_BF_ONE_MINUS_SOURCE_COLOR, got.mPartData.mBlendFuncDest);

    // "partsize" 20 leaves room for the glow bytes but not the blend bytes.
    std::vector<uint8_t> shortPart = bytes;
    setS32(shortPart, 4 + PS_SYS_DATA_BLOCK_SIZE, 20);
    VXDataPackerBinaryBuffer dp(shortPart.data(), int32_t(shortPart.size()));
    VXPartSourceData partial;
    EXPECT_FALSE(partial.unpackExtended(dp));
    EXPECT_EQ(1.f, partial.mPartData.mStartGlow);
    EXPECT_EQ(7, partial.mPartData.mBlendFuncSource);
}

TEST(VXPartDataTest, ExtendedBlockRefusesOddSizesAndSkipsUnknownBytes)
{
    VXPartSourceData sent = sample(VX_PART_DATA_GLOW);
    std::vector<uint8_t> bytes = extendedBlock(sent);

    std::vector<uint8_t> badSys = bytes;
    setS32(badSys, 0, 70);
    VXDataPackerBinaryBuffer dp(badSys.data(), int32_t(badSys.size()));
    VXPartSourceData untouched;
    EXPECT_FALSE(untouched.unpackExtended(dp));
    EXPECT_EQ(0u, untouched.mCRC);
    EXPECT_EQ(1, untouched.mBurstPartCount);
    VXMessageSystem msg;
    badSys.resize(90);
    receive(msg, badSys);
    EXPECT_TRUE(VXPartSourceData::isNullBlock(&msg, 0));

    // Trailing bytes of later fields: read, dropped and reported.
    std::vector<uint8_t> longer = bytes;
    setS32(longer, 4 + PS_SYS_DATA_BLOCK_SIZE, 24);
    longer.insert(longer.end(), {0xaa, 0xbb, 0xcc, 0xdd});
    VXDataPackerBinaryBuffer dp2(longer.data(), int32_t(longer.size()));
    VXPartSourceData got;
    EXPECT_FALSE(got.unpackExtended(dp2));
    EXPECT_FALSE(dp2.hasNext());
    EXPECT_EQ(0x1234u, got.mCRC);

    // A claimed particle part shorter than its fixed fields is inconsistent.
    std::vector<uint8_t> shorter = extendedBlock(sample());
    setS32(shorter, 4 + PS_SYS_DATA_BLOCK_SIZE, 10);
    VXDataPackerBinaryBuffer dp3(shorter.data(), int32_t(shorter.size()));
    EXPECT_FALSE(got.unpackExtended(dp3));
    // The most negative size is refused without overflowing the remaining count.
    setS32(shorter, 4 + PS_SYS_DATA_BLOCK_SIZE, INT32_MIN);
    VXDataPackerBinaryBuffer dp4(shorter.data(), int32_t(shorter.size()));
    EXPECT_FALSE(got.unpackExtended(dp4));
    EXPECT_TRUE(extendedBlock(sample()).size() == size_t(4 + PS_SYS_DATA_BLOCK_SIZE + 4 + PS_PART_DATA_BLOCK_SIZE));
}

TEST(VXPartDataTest, MessageSizesBeyondTheLimitAreNoParticleSystem)
{
    VXMessageSystem msg;
    receive(msg, std::vector<uint8_t>(99, 1));
    VXPartSourceData ps;
    EXPECT_FALSE(ps.unpackFromMessage(&msg, 0));
    EXPECT_TRUE(VXPartSourceData::isNullBlock(&msg, 0));
    EXPECT_EQ(0u, ps.mCRC);

    receive(msg, {});
    EXPECT_TRUE(VXPartSourceData::isNullBlock(&msg, 0));
    EXPECT_FALSE(ps.unpackFromMessage(&msg, 0));

    msg.getTemplateReader()->setMessageData(std::make_unique<VXMsgMessageData>(_PREHASH_ObjectData), 10);
    EXPECT_TRUE(VXPartSourceData::isNullBlock(&msg, 0));
}

TEST(VXPartDataTest, FixedPointFieldsDecodeAtTheirLimits)
{
    std::vector<uint8_t> bytes = legacyBlock(sample());
    // psburstrate at offset 15, psangvelx at 24, pdstartscalex at 68 + 14.
    bytes[15] = 0;
    bytes[16] = 0;
    bytes[24] = 0x00;
    bytes[25] = 0x80;
    bytes[26] = 0;
    bytes[27] = 0;
    bytes[68 + 14] = 0xff;
    VXDataPackerBinaryBuffer dp(bytes.data(), int32_t(bytes.size()));
    VXPartSourceData ps;
    EXPECT_TRUE(ps.unpackLegacy(dp));
    EXPECT_FLOAT_EQ(0.01f, ps.mBurstRate);
    EXPECT_FLOAT_EQ(0.f, ps.mAngularVelocity.mV[0]);
    EXPECT_FLOAT_EQ(-256.f, ps.mAngularVelocity.mV[1]);
    EXPECT_FLOAT_EQ(7.96875f, ps.mPartData.mStartScale.mV[0]);
}

TEST(VXPartDataTest, ShortLegacyDataKeepsUnreadFields)
{
    std::vector<uint8_t> bytes = legacyBlock(sample());
    bytes.resize(40);
    VXDataPackerBinaryBuffer dp(bytes.data(), int32_t(bytes.size()));
    VXPartSourceData ps;
    EXPECT_FALSE(ps.unpackLegacy(dp));
    EXPECT_EQ(0x1234u, ps.mCRC);
    EXPECT_TRUE(ps.mPartImageID.isNull());
    EXPECT_EQ(10.f, ps.mPartData.mMaxAge);
}

TEST(VXPartDataTest, EditorSettersClamp)
{
    VXPartData part;
    part.setMaxAge(45.f);
    EXPECT_EQ(30.f, part.mMaxAge);
    part.setMaxAge(-1.f);
    EXPECT_EQ(0.f, part.mMaxAge);
    part.setEndScale(5.f, 2.f);
    EXPECT_EQ(4.f, part.mEndScale.mV[0]);
    EXPECT_EQ(2.f, part.mEndScale.mV[1]);
    part.setStartColor(VXVector3(0.1f, 0.2f, 0.3f));
    part.setStartAlpha(0.5f);
    EXPECT_EQ(0.3f, part.mStartColor.mV[2]);
    EXPECT_EQ(0.5f, part.mStartColor.mV[3]);
    part.setFlags(0xffffffff);
    EXPECT_EQ(0xffffffffu, part.mFlags);
}

TEST(VXPartDataTest, ExportFormRoundTripsNamedFlagsOnly)
{
    VXPartSourceData sent = sample(VX_PART_DATA_GLOW | VX_PART_RIBBON_MASK | VX_PART_BOUNCE_MASK);
    VXSD sd = sent.toExportVXSD();
    EXPECT_EQ(1, sd["VX_PART_BOUNCE_MASK"].asInteger());
    EXPECT_EQ(0, sd["VX_PART_WIND_MASK"].asInteger());
    EXPECT_EQ(1, sd["VX_PART_SRC_PATTERN_ANGLE_CONE"].asInteger());
    EXPECT_EQ("01234567-89ab-cdef-0123-456789abcdef", sd["PartImageID"].asString());

    VXPartSourceData got;
    EXPECT_TRUE(got.fromExportVXSD(sd));
    EXPECT_EQ(VX_PART_BOUNCE_MASK | VX_PART_EMISSIVE_MASK, got.mPartData.mFlags);
    EXPECT_EQ(VX_PART_SRC_PATTERN_ANGLE_CONE, got.mPattern);
    EXPECT_EQ(sent.mTargetUUID, got.mTargetUUID);
    EXPECT_EQ(12, got.mBurstPartCount);
    EXPECT_EQ(7.96875f, got.mPartData.mEndScale.mV[1]);
    EXPECT_EQ(0.f, got.mPartData.mEndColor.mV[3]);
    EXPECT_EQ(-1.f, got.mAngularVelocity.mV[1]);

    sd.erase("BurstPartCount");
    EXPECT_TRUE(got.fromExportVXSD(sd));
    EXPECT_EQ(0, got.mBurstPartCount);
}

TEST(VXPartDataTest, TextDumpUsesHexadecimalIntegers)
{
    VXPartSourceData ps = sample();
    std::ostringstream s;
    s << ps;
    const std::string text = s.str();
    EXPECT_EQ(0u, text.find("Flags: 2Pattern: 8\nSource Age: [1, 5.5]\nParticle Age: 4\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Burst Part Count: c\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Angular Velocity: ")) << text;
    EXPECT_NE(std::string::npos, text.find("Accel: ")) << text;
}
