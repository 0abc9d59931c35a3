// Tests of the texture-entry block: writing from faces, reading from messages and data packers, applying.
#include "vxprimitive.h"

#include "message_prehash.h"
#include "v4color.h"
#include "vxdatapacker.h"
#include "vxlogcapture.h"
#include "vxmessagestringtable.h"
#include "vxmessagesystem.h"
#include "vxmessagetemplate.h"
#include "vxmsgmessagedata.h"
#include "vxtemplatemessagebuilder.h"
#include "vxtemplatemessagereader.h"
#include "vxtextureentry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr float kPi = 3.14159265f;

VXUUID idFor(int i)
{
    VXUUID id;
    for (int b = 0; b < 16; ++b)
    {
        id.mData[b] = static_cast<uint8_t>(i * 31 + b + 1);
    }
    return id;
}

Bytes packBlock(const VXPrimitive& prim)
{
    VXMessageSystem msg;
    msg.newMessage("ObjectImage");
    msg.nextBlockFast(_PREHASH_ObjectData);
    EXPECT_TRUE(prim.packTEMessage(&msg));
    const VXMsgVarData* var = msg.getTemplateBuilder()
                                  ->getMessageData()
                                  ->findBlock(_PREHASH_ObjectData, 0)
                                  ->findVariable(_PREHASH_TextureEntry);
    if (!var || var->getSize() == 0)
    {
        return {};
    }
    return Bytes(var->getData(), var->getData() + var->getSize());
}

// A message system holding a received "ObjectData" block whose "TextureEntry" is the given bytes.
std::unique_ptr<VXMessageSystem> receive(const Bytes& block)
{
    auto msg = std::make_unique<VXMessageSystem>();
    auto data = std::make_unique<VXMsgMessageData>(VXMessageStringTable::getInstance()->getString("ObjectUpdate"));
    auto blockData = std::make_unique<VXMsgBlockData>(_PREHASH_ObjectData, 1);
    blockData->addData(_PREHASH_TextureEntry, block.data(), static_cast<int32_t>(block.size()), MVT_VARIABLE, 2);
    data->addBlock(std::move(blockData), 0);
    msg->getTemplateReader()->setMessageData(std::move(data), static_cast<int32_t>(block.size()) + 10);
    return msg;
}

// Every face different from every other in every field.
void makeVaried(VXPrimitive& prim, uint8_t faces)
{
    prim.setNumTEs(faces);
    for (uint8_t f = 0; f < faces; ++f)
    {
        prim.setTETexture(f, idFor(f));
        prim.setTEColor(f, VXColor4(f / 64.f, 1.f - f / 64.f, 0.5f, (f + 1) / 64.f));
        prim.setTEScale(f, 1.f + f, 2.f + f);
        prim.setTEOffset(f, f / 100.f, -f / 100.f);
        prim.setTERotation(f, f / 10.f);
        prim.setTEBumpShinyFullbright(f, f);
        prim.setTEMediaTexGen(f, static_cast<uint8_t>(f % 8));
        prim.setTEGlow(f, f / 64.f);
        VXUUID material = idFor(100 + f);
        prim.setTEMaterialID(f, VXMaterialID(material));
    }
}

TEST(VXPrimitiveTEBlockTest, AlikeFacesPackTo63Bytes)
{
    VXPrimitive six;
    six.setNumTEs(6);
    VXPrimitive one;
    one.setNumTEs(1);
    const Bytes block = packBlock(six);
    EXPECT_EQ(block.size(), 63u);
    EXPECT_EQ(packBlock(one), block);
    // Default colour (1, 1, 1, 1) travels inverted as four zero bytes.
    EXPECT_EQ(Bytes(block.begin() + 17, block.begin() + 21), Bytes(4, 0));

    VXPrimitive none;
    EXPECT_TRUE(packBlock(none).empty());
}

TEST(VXPrimitiveTEBlockTest, OneDifferentFaceIsOneException)
{
    VXPrimitive prim;
    prim.setNumTEs(6);
    prim.setTEColor(2, VXColor4(0.f, 0.f, 0.f, 0.f));
    const Bytes block = packBlock(prim);
    ASSERT_EQ(block.size(), 63u + 5u);
    const Bytes colourField(block.begin() + 17, block.begin() + 17 + 10);
    EXPECT_EQ(colourField, (Bytes{0, 0, 0, 0, 0x04, 255, 255, 255, 255, 0x00}));
}

TEST(VXPrimitiveTEBlockTest, ExampleOfSharedException)
{
    // Colours A, B, A: default A, one exception for face 1, face 0 covered by the default.
    VXPrimitive prim;
    prim.setNumTEs(3);
    prim.setTEColor(1, VXColor4(0.f, 0.f, 0.f, 0.f));
    const Bytes block = packBlock(prim);
    EXPECT_EQ(Bytes(block.begin() + 17, block.begin() + 27), (Bytes{0, 0, 0, 0, 0x02, 255, 255, 255, 255, 0x00}));

    // Faces 0 and 1 alike, face 2 the default: one exception naming both.
    VXPrimitive pair;
    pair.setNumTEs(3);
    pair.setTEGlow(0, 1.f);
    pair.setTEGlow(1, 1.f);
    const Bytes pairBlock = packBlock(pair);
    // Glow is field 10: after the image id, colour, scales, offsets, rotation, bump and media fields.
    const size_t glowAt = 17 + 5 + 5 + 5 + 3 + 3 + 3 + 2 + 2;
    EXPECT_EQ(Bytes(pairBlock.begin() + glowAt, pairBlock.begin() + glowAt + 4), (Bytes{0, 0x03, 255, 0}));
}

TEST(VXPrimitiveTEBlockTest, HighFaceMaskUsesSevenBytes)
{
    VXPrimitive prim;
    prim.setNumTEs(45);
    prim.setTEBumpShinyFullbright(43, 7);
    const Bytes block = packBlock(prim);
    const size_t bumpAt = 17 + 5 + 5 + 5 + 3 + 3 + 3;
    EXPECT_EQ(Bytes(block.begin() + bumpAt, block.begin() + bumpAt + 10),
              (Bytes{0, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 7, 0x00}));

    VXPrimitive back;
    back.setNumTEs(45);
    auto msg = receive(block);
    EXPECT_EQ(back.unpackTEMessage(msg.get(), _PREHASH_ObjectData, 0), TE_CHANGE_TEXTURE);
    EXPECT_EQ(back.getTE(43)->getBumpShinyFullbright(), 7);
    EXPECT_EQ(back.getTE(42)->getBumpShinyFullbright(), 0);
    EXPECT_EQ(back.getTE(44)->getBumpShinyFullbright(), 0);
}

TEST(VXPrimitiveTEBlockTest, QuantisedValues)
{
    struct Case
    {
        float offset;
        int16_t packedOffset;
        float rotation;
        int16_t packedRotation;
        float glow;
        uint8_t packedGlow;
    } const cases[] = {
        {1.5f, 32767, kPi, 16384, 0.5f, 128},
        {-1.f, -32767, -kPi / 2.f, -8192, 2.f, 255},
        {0.f, 0, std::nextafter(2.f * kPi, 0.f), -32768, -1.f, 0},
        {-3.f, -32767, 5.f * kPi, 16384, 0.f, 0},
    };
    for (const Case& c : cases)
    {
        VXPrimitive prim;
        prim.setNumTEs(1);
        prim.setTEOffset(0, c.offset, 0.f);
        prim.setTERotation(0, c.rotation);
        prim.setTEGlow(0, c.glow);
        auto msg = receive(packBlock(prim));
        VXParsedTEBlock parsed;
        ASSERT_TRUE(VXPrimitive::parseTEMessage(msg.get(), _PREHASH_ObjectData, 0, parsed, 1));
        EXPECT_EQ(parsed.mOffsetS[0], c.packedOffset) << c.offset;
        EXPECT_EQ(parsed.mImageRotation[0], c.packedRotation) << c.rotation;
        EXPECT_EQ(parsed.mGlow[0], c.packedGlow) << c.glow;
    }

    VXPrimitive black;
    black.setNumTEs(1);
    black.setTEColor(0, VXColor4(0.f, 0.f, 0.f, 0.f));
    const Bytes block = packBlock(black);
    EXPECT_EQ(Bytes(block.begin() + 17, block.begin() + 21), Bytes(4, 255));
}

TEST(VXPrimitiveTEBlockTest, RoundTripThroughMessageAndDataPacker)
{
    VXPrimitive source;
    makeVaried(source, 8);
    // Bits 3-7 of the media byte are carried through unread.
    for (uint8_t f = 0; f < 8; ++f)
    {
        source.setTEMediaTexGen(f, static_cast<uint8_t>(f % 8 | f << 5));
    }
    ASSERT_EQ(source.getTERef(7).getMediaTexGen(), 0xE7);
    const Bytes block = packBlock(source);

    auto check = [&source](const VXPrimitive& target)
    {
        for (uint8_t f = 0; f < 8; ++f)
        {
            const VXTextureEntry& a = source.getTERef(f);
            const VXTextureEntry& b = target.getTERef(f);
            EXPECT_EQ(b.getID(), a.getID()) << int(f);
            EXPECT_EQ(b.getScaleS(), a.getScaleS()) << int(f);
            EXPECT_EQ(b.getScaleT(), a.getScaleT()) << int(f);
            EXPECT_NEAR(b.getOffsetS(), a.getOffsetS(), 1e-4) << int(f);
            EXPECT_NEAR(b.getOffsetT(), a.getOffsetT(), 1e-4) << int(f);
            EXPECT_NEAR(b.getRotation(), a.getRotation(), 1e-3) << int(f);
            EXPECT_EQ(b.getBumpShinyFullbright(), a.getBumpShinyFullbright()) << int(f);
            EXPECT_EQ(b.getMediaTexGen(), a.getMediaTexGen()) << int(f);
            EXPECT_NEAR(b.getGlow(), a.getGlow(), 1.f / 255.f) << int(f);
            EXPECT_EQ(b.getMaterialID(), a.getMaterialID()) << int(f);
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(b.getColor().mV[c], a.getColor().mV[c], 1.f / 255.f) << int(f);
            }
        }
    };

    VXPrimitive fromMessage;
    fromMessage.setNumTEs(8);
    auto msg = receive(block);
    EXPECT_EQ(fromMessage.unpackTEMessage(msg.get(), _PREHASH_ObjectData, -1),
              TE_CHANGE_COLOR | TE_CHANGE_TEXTURE | TE_CHANGE_MEDIA);
    check(fromMessage);
    // Applying the same block again changes nothing.
    EXPECT_EQ(fromMessage.unpackTEMessage(msg.get(), _PREHASH_ObjectData, 0), TE_CHANGE_NONE);

    uint8_t buffer[5000];
    VXDataPackerBinaryBuffer writer(buffer, sizeof(buffer));
    ASSERT_TRUE(writer.packBinaryData(block.data(), static_cast<int32_t>(block.size()), "TextureEntry"));
    VXDataPackerBinaryBuffer reader(buffer, writer.getCurrentSize());
    VXPrimitive fromPacker;
    fromPacker.setNumTEs(8);
    EXPECT_EQ(fromPacker.unpackTEMessage(reader), TE_CHANGE_COLOR | TE_CHANGE_TEXTURE | TE_CHANGE_MEDIA);
    check(fromPacker);
}

TEST(VXPrimitiveTEBlockTest, DataPackerFailuresAndEmptyBlocks)
{
    VXPrimitive prim;
    prim.setNumTEs(2);
    uint8_t buffer[8] = {};
    {
        VXDataPackerBinaryBuffer exhausted(buffer, 2);
        vxtest::LogCapture log;
        EXPECT_EQ(prim.unpackTEMessage(exhausted), TE_INVALID);
        EXPECT_TRUE(log.contains("Bad texture entry block!  Abort!")) << log.text();
    }
    VXDataPackerBinaryBuffer empty(buffer, sizeof(buffer));
    EXPECT_EQ(prim.unpackTEMessage(empty), TE_CHANGE_NONE);

    // A length with a malformed block behind it.
    uint8_t shortBlock[4 + 3] = {3, 0, 0, 0, 1, 2, 3};
    VXDataPackerBinaryBuffer malformed(shortBlock, sizeof(shortBlock));
    vxtest::LogCapture log;
    EXPECT_EQ(prim.unpackTEMessage(malformed), TE_CHANGE_NONE);
    EXPECT_TRUE(log.contains("Failure parsing Texture Entry Message due to malformed TE Field!")) << log.text();
}

TEST(VXPrimitiveTEBlockTest, DamagedBlocks)
{
    VXPrimitive source;
    makeVaried(source, 4);
    const Bytes block = packBlock(source);

    // Cut inside the fourth field (scale t): nothing changes.
    {
        const size_t fourth = 17 + 5 * 4 + 5 * 4 + 1;
        const Bytes cut(block.begin(), block.begin() + static_cast<long>(fourth + 5));
        VXPrimitive target;
        target.setNumTEs(4);
        vxtest::LogCapture log;
        EXPECT_EQ(target.unpackTEMessage(receive(cut).get(), _PREHASH_ObjectData, 0), TE_CHANGE_NONE);
        EXPECT_TRUE(log.contains("Buffer exhausted!")) << log.text();
        EXPECT_TRUE(log.contains("Dropping changes on the floor.")) << log.text();
        EXPECT_EQ(target.getTE(0)->getID(), VXUUID());
    }

    // Ending right after field 10: everything but the material ids applies.
    {
        VXPrimitive plain;
        makeVaried(plain, 4);
        Bytes full = packBlock(plain);
        VXPrimitive zeroMaterials;
        makeVaried(zeroMaterials, 4);
        for (uint8_t f = 0; f < 4; ++f)
        {
            zeroMaterials.setTEMaterialID(f, VXMaterialID());
        }
        const Bytes withNull = packBlock(zeroMaterials);
        // Field 11 of the null-id object is its last 16 bytes.
        const Bytes head(withNull.begin(), withNull.end() - 16);
        VXPrimitive target;
        target.setNumTEs(4);
        target.setTEMaterialID(1, VXMaterialID(idFor(7)));
        target.unpackTEMessage(receive(head).get(), _PREHASH_ObjectData, 0);
        EXPECT_EQ(target.getTE(3)->getID(), idFor(3));
        EXPECT_TRUE(target.getTE(1)->getMaterialID().isNull());
    }

    // A damaged material-id field alone: null ids, the rest applies.
    {
        Bytes damaged = block;
        damaged.resize(damaged.size() - 3);
        damaged.push_back(0x81); // a mask that never ends
        VXPrimitive target;
        target.setNumTEs(4);
        target.unpackTEMessage(receive(damaged).get(), _PREHASH_ObjectData, 0);
        EXPECT_EQ(target.getTE(2)->getID(), idFor(2));
        EXPECT_TRUE(target.getTE(2)->getMaterialID().isNull());
    }
}

TEST(VXPrimitiveTEBlockTest, HandWrittenMasks)
{
    // One byte fields are easiest to write by hand: every field a one-byte default of zero except the
    // bump field, which carries the masks under test. Sizes: 16, 4, 4, 4, 2, 2, 2, 1, 1, 1.
    auto blockWithBumpField = [](const Bytes& bumpField)
    {
        Bytes block;
        for (size_t size : {16u, 4u, 4u, 4u, 2u, 2u, 2u})
        {
            block.insert(block.end(), size, 0);
            block.push_back(0);
        }
        block.insert(block.end(), bumpField.begin(), bumpField.end());
        block.insert(block.end(), {0, 0, 0, 0});
        return block;
    };
    struct Case
    {
        Bytes bumpField;
        uint8_t face0;
        uint8_t face1;
    } const cases[] = {
        {{5, 0x80, 0x00, 0x02, 9, 0}, 5, 5},       // a two-byte zero mask ends the field
        {{5, 0x02, 9, 0}, 5, 9},                   // bit 1: face 1
        {{5, 0x04, 9, 0}, 5, 5},                   // bit 2: no such face
        {{5, 0x81, 0x00, 9, 0}, 5, 5},             // 128: bit 7 only
        {{5, 0x80, 0x80, 0x80, 0x03, 9, 0}, 9, 9}, // leading zero groups
    };
    for (const Case& c : cases)
    {
        VXPrimitive prim;
        prim.setNumTEs(2);
        prim.unpackTEMessage(receive(blockWithBumpField(c.bumpField)).get(), _PREHASH_ObjectData, 0);
        EXPECT_EQ(prim.getTE(0)->getBumpShinyFullbright(), c.face0);
        EXPECT_EQ(prim.getTE(1)->getBumpShinyFullbright(), c.face1);
    }
}

TEST(VXPrimitiveTEBlockTest, OversizedVariableIsTruncated)
{
    VXPrimitive source;
    source.setNumTEs(2);
    source.setTEGlow(0, 1.f);
    Bytes block = packBlock(source);
    block.resize(5000, 0);
    VXPrimitive target;
    target.setNumTEs(2);
    vxtest::LogCapture log;
    EXPECT_EQ(target.unpackTEMessage(receive(block).get(), _PREHASH_ObjectData, 0), TE_CHANGE_TEXTURE);
    EXPECT_TRUE(log.contains("Excessive buffer size detected in Texture Entry! Truncating.")) << log.text();
    EXPECT_EQ(target.getTE(0)->getGlow(), 1.f);

    VXParsedTEBlock parsed;
    auto msg = receive(block);
    EXPECT_TRUE(VXPrimitive::parseTEMessage(msg.get(), _PREHASH_ObjectData, 0, parsed, 2));
    EXPECT_EQ(parsed.mSize, 4096);
}

TEST(VXPrimitiveTEBlockTest, EmptyOrAbsentVariableAndZeroFaces)
{
    VXPrimitive prim;
    prim.setNumTEs(3);
    VXParsedTEBlock parsed;
    parsed.mFaceCount = 9;
    auto empty = receive({});
    EXPECT_FALSE(prim.parseTEMessage(empty.get(), _PREHASH_ObjectData, 0, parsed));
    EXPECT_EQ(parsed.mFaceCount, 0);
    EXPECT_EQ(prim.unpackTEMessage(empty.get(), _PREHASH_ObjectData, 0), TE_CHANGE_NONE);
    EXPECT_EQ(prim.unpackTEMessage(empty.get(), _PREHASH_PSBlock, 0), TE_CHANGE_NONE);

    VXPrimitive source;
    makeVaried(source, 3);
    VXPrimitive faceless;
    auto msg = receive(packBlock(source));
    EXPECT_TRUE(faceless.parseTEMessage(msg.get(), _PREHASH_ObjectData, 0, parsed));
    EXPECT_EQ(faceless.applyTEBlock(parsed), TE_CHANGE_NONE);
    EXPECT_EQ(faceless.getNumTEs(), 0);
}

TEST(VXPrimitiveTEBlockTest, MostVariedObjectStaysWithinTheBuffer)
{
    // 45 carried faces differing in every field (the media byte has only eight settable values).
    VXPrimitive source;
    makeVaried(source, 60);
    vxtest::LogCapture log;
    const Bytes block = packBlock(source);
    EXPECT_LE(block.size(), 4095u);
    EXPECT_FALSE(log.contains("too long")) << log.text();

    VXPrimitive target;
    target.setNumTEs(60);
    EXPECT_NE(target.unpackTEMessage(receive(block).get(), _PREHASH_ObjectData, 0), TE_CHANGE_NONE);
    for (uint8_t f = 0; f < 45; ++f)
    {
        EXPECT_EQ(target.getTE(f)->getID(), idFor(f)) << int(f);
        EXPECT_EQ(target.getTE(f)->getScaleT(), 2.f + f) << int(f);
        EXPECT_EQ(target.getTE(f)->getMediaTexGen(), f % 8) << int(f);
        EXPECT_EQ(target.getTE(f)->getMaterialID(), VXMaterialID(idFor(100 + f))) << int(f);
    }
    // Faces past 45 are not carried at all.
    EXPECT_EQ(target.getTE(50)->getID(), VXUUID());
}
} // namespace
