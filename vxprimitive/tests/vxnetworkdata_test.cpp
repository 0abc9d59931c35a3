// Tests of the extra-parameter blocks: byte layouts, clamping, short blocks, equality, copying, structured data.
#include "vxextendedmeshparams.h"
#include "vxflexibleobjectdata.h"
#include "vxlightimageparams.h"
#include "vxlightparams.h"
#include "vxnetworkdata.h"
#include "vxreflectionprobeparams.h"
#include "vxrendermaterialparams.h"
#include "vxsculptparams.h"

#include "vxdatapacker.h"
#include "vxsd.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
const VXUUID ID_A = VXUUID::fromLiteral("11111111-2222-3333-4444-555555555555");
const VXUUID ID_B = VXUUID::fromLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

// Packs a block into a generous buffer and returns exactly the bytes written.
std::vector<uint8_t> packed(const VXNetworkData& block)
{
    std::vector<uint8_t> buffer(1024);
    VXDataPackerBinaryBuffer dp(buffer.data(), static_cast<int32_t>(buffer.size()));
    EXPECT_TRUE(block.pack(dp));
    buffer.resize(static_cast<size_t>(dp.getCurrentSize()));
    return buffer;
}

bool unpacked(VXNetworkData& block, std::vector<uint8_t> bytes)
{
    VXDataPackerBinaryBuffer dp(bytes.data(), static_cast<int32_t>(bytes.size()));
    return block.unpack(dp);
}

std::vector<uint8_t> f32Bytes(float v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}
} // namespace

TEST(VXNetworkDataTest, CreateMakesEachBlockByTypeCode)
{
    const uint16_t codes[] = {0x10, 0x20, 0x30, 0x40, 0x70, 0x80, 0x90};
    for (uint16_t code : codes)
    {
        auto block = VXNetworkData::create(code);
        ASSERT_NE(block, nullptr) << code;
        EXPECT_EQ(block->mType, code);
    }
    for (uint16_t code : {0x00, 0x50, 0x60, 0xA0, 0xFFFF})
    {
        EXPECT_EQ(VXNetworkData::create(code), nullptr) << code;
    }
}

TEST(VXNetworkDataTest, BlockSizesAndRoundTrips)
{
    VXFlexibleObjectData flex;
    flex.mSimulateLOD = 3;
    // Values the tenth steps and the colour bytes carry exactly.
    flex.mTension = 2.5f;
    flex.mGravity = 0.5f;
    flex.mUserForce = VXVector3(1.f, -2.f, 3.5f);
    VXLightParams light;
    light.setColor(VXColor4(1.f, 0.f, 1.f, 1.f));
    light.setRadius(5.f);
    VXSculptParams sculpt;
    sculpt.setSculptTexture(ID_A, 0x45);
    VXLightImageParams image;
    image.mLightTexture = ID_B;
    image.mParams = VXVector3(0.5f, 1.f, 0.25f);
    VXExtendedMeshParams mesh;
    mesh.mFlags = 0xDEADBEEF;
    VXRenderMaterialParams mat;
    mat.setMaterial(2, ID_A);
    mat.setMaterial(5, ID_B);
    VXReflectionProbeParams probe;
    probe.setAmbiance(3.f);
    probe.setClipDistance(12.f);
    probe.setIsDynamic(true);

    struct Case
    {
        const VXNetworkData* block;
        size_t size;
    };
    const Case cases[] = {{&flex, 16}, {&light, 16}, {&sculpt, 17}, {&image, 28}, {&mesh, 4}, {&mat, 35}, {&probe, 9}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = packed(*c.block);
        EXPECT_EQ(bytes.size(), c.size) << c.block->mType;
        auto back = VXNetworkData::create(c.block->mType);
        EXPECT_TRUE(unpacked(*back, bytes)) << c.block->mType;
        EXPECT_TRUE(*back == *c.block) << c.block->mType;
        // A block of another type never compares equal.
        EXPECT_FALSE(*back == (c.block == &mesh ? static_cast<const VXNetworkData&>(probe) : mesh));
    }
}

TEST(VXNetworkDataTest, DefaultFlexibleBlockBytes)
{
    const std::vector<uint8_t> bytes = packed(VXFlexibleObjectData());
    std::vector<uint8_t> expected = {0x8A, 0x14, 0x67, 0x00};
    expected.resize(16, 0);
    EXPECT_EQ(bytes, expected);

    VXFlexibleObjectData back;
    back.mSimulateLOD = 0;
    back.mTension = 9.f;
    ASSERT_TRUE(unpacked(back, bytes));
    EXPECT_EQ(back.mSimulateLOD, 2);
    EXPECT_FLOAT_EQ(back.mTension, 1.f);
    EXPECT_FLOAT_EQ(back.mAirFriction, 2.f);
    EXPECT_NEAR(back.mGravity, 0.3f, 1e-5f);
    EXPECT_EQ(back.mWindSensitivity, 0.f);
}

TEST(VXNetworkDataTest, FlexibleLevelBitsAndShortBlocks)
{
    struct Case
    {
        int32_t lod;
        uint8_t tensionBit;
        uint8_t dragBit;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0x80}, Case{2, 0x80, 0}, Case{3, 0x80, 0x80}})
    {
        VXFlexibleObjectData flex;
        flex.mSimulateLOD = c.lod;
        const std::vector<uint8_t> bytes = packed(flex);
        EXPECT_EQ(bytes[0] & 0x80, c.tensionBit) << c.lod;
        EXPECT_EQ(bytes[1] & 0x80, c.dragBit) << c.lod;
        VXFlexibleObjectData back;
        ASSERT_TRUE(unpacked(back, bytes));
        EXPECT_EQ(back.mSimulateLOD, c.lod);
    }

    // Four bytes: no user force, which reads as zero.
    VXFlexibleObjectData flex;
    flex.mUserForce = VXVector3(1.f, 1.f, 1.f);
    ASSERT_TRUE(unpacked(flex, {0x0A, 0x14, 0x67, 0x05}));
    EXPECT_EQ(flex.mUserForce, VXVector3(0.f, 0.f, 0.f));
    EXPECT_EQ(flex.mSimulateLOD, 0);
    EXPECT_FLOAT_EQ(flex.mWindSensitivity, 0.5f);

    // Fewer than four, or a partial user force: refused, the block unchanged.
    vxtest::LogCapture log;
    VXFlexibleObjectData before;
    before.mTension = 7.f;
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0}})
    {
        VXFlexibleObjectData block = before;
        EXPECT_FALSE(unpacked(block, bytes)) << bytes.size();
        EXPECT_TRUE(block == before);
    }
    EXPECT_TRUE(log.contains("Flexible parameter block"));
}

TEST(VXNetworkDataTest, FlexibleOutOfRangeValuesPackWithoutFault)
{
    VXFlexibleObjectData flex;
    flex.mTension = NAN;
    flex.mGravity = -1e30f;
    flex.mAirFriction = 1e30f;
    flex.mWindSensitivity = -0.05f;
    const std::vector<uint8_t> bytes = packed(flex);
    EXPECT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 0x80); // NaN tension counts as 0; level bit stays
    EXPECT_EQ(bytes[3], 0x00);
}

TEST(VXNetworkDataTest, LightClampsOnReading)
{
    std::vector<uint8_t> bytes = {255, 0, 51, 255};
    append(bytes, f32Bytes(25.f));  // radius
    append(bytes, f32Bytes(-10.f)); // cutoff
    append(bytes, f32Bytes(NAN));   // falloff
    VXLightParams light;
    ASSERT_TRUE(unpacked(light, bytes));
    EXPECT_EQ(light.mRadius, 20.f);
    EXPECT_EQ(light.mCutoff, 0.f);
    EXPECT_EQ(light.mFalloff, 0.f);
    EXPECT_FLOAT_EQ(light.mColor.mV[0], 1.f);
    EXPECT_FLOAT_EQ(light.mColor.mV[2], 51 * 0.003921569f);

    // Colour bytes from the float colour, rounded.
    VXLightParams out;
    out.setColor(VXColor4(0.5f, 2.f, -1.f, 1.f));
    EXPECT_EQ(out.mColor, VXColor4(0.5f, 1.f, 0.f, 1.f));
    const std::vector<uint8_t> written = packed(out);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 4), (std::vector<uint8_t>{128, 255, 0, 255}));

    VXLightParams shortBlock;
    bytes.resize(15);
    EXPECT_FALSE(unpacked(shortBlock, bytes));
    EXPECT_TRUE(shortBlock == VXLightParams());
}

TEST(VXNetworkDataTest, SculptTypeRule)
{
    struct Case
    {
        uint8_t type;
        bool valid;
    };
    const Case cases[] = {{0x45, true},  {0x01, true},  {0xC6, true},  {0x00, true},
                          {0x07, false}, {0x08, false}, {0x20, false}, {0xFF, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes(ID_A.mData, ID_A.mData + 16);
        bytes.push_back(c.type);
        VXSculptParams sculpt;
        ASSERT_TRUE(unpacked(sculpt, bytes));
        EXPECT_EQ(sculpt.mSculptTexture, c.valid ? ID_A : DEFAULT_SCULPT_TEXTURE_ID) << int(c.type);
        EXPECT_EQ(sculpt.mSculptType, c.valid ? c.type : 1) << int(c.type);
    }

    // Copying goes through the same rule.
    VXSculptParams bad;
    bad.mSculptTexture = ID_B;
    bad.mSculptType = 0x0F;
    VXSculptParams copy;
    copy.copy(bad);
    EXPECT_EQ(copy.mSculptTexture, DEFAULT_SCULPT_TEXTURE_ID);
    EXPECT_EQ(copy.mSculptType, 1);
}

TEST(VXNetworkDataTest, RenderMaterialEntries)
{
    VXRenderMaterialParams mat;
    mat.setMaterial(3, VXUUID());
    ASSERT_EQ(mat.mEntries.size(), 1u);
    EXPECT_TRUE(mat.mEntries[0].id.isNull());
    mat.setMaterial(3, ID_A);
    EXPECT_EQ(mat.getMaterial(3), ID_A);
    mat.setMaterial(4, ID_B);
    mat.setMaterial(3, VXUUID());
    ASSERT_EQ(mat.mEntries.size(), 1u);
    EXPECT_TRUE(mat.getMaterial(3).isNull());
    EXPECT_EQ(mat.getMaterial(4), ID_B);

    // Order does not matter for equality; the count does.
    VXRenderMaterialParams a, b;
    a.setMaterial(1, ID_A);
    a.setMaterial(2, ID_B);
    b.setMaterial(2, ID_B);
    b.setMaterial(1, ID_A);
    EXPECT_TRUE(a == b);
    b.setMaterial(7, ID_A);
    EXPECT_FALSE(a == b);

    // Twenty entries write fourteen.
    VXRenderMaterialParams many;
    for (uint8_t i = 0; i < 20; ++i)
    {
        many.setMaterial(i, ID_A);
    }
    const std::vector<uint8_t> bytes = packed(many);
    EXPECT_EQ(bytes.size(), 239u);
    EXPECT_EQ(bytes[0], 14);
    VXRenderMaterialParams back;
    ASSERT_TRUE(unpacked(back, bytes));
    EXPECT_EQ(back.mEntries.size(), 14u);
    EXPECT_EQ(back.mEntries[13].te_idx, 13);

    // A count the data does not hold is refused and the list kept.
    std::vector<uint8_t> truncated = bytes;
    truncated[0] = 200;
    EXPECT_FALSE(unpacked(back, truncated));
    EXPECT_EQ(back.mEntries.size(), 14u);
    EXPECT_FALSE(unpacked(back, {}));

    // Copy takes the other's list; copying itself keeps it.
    VXRenderMaterialParams copy;
    copy.copy(a);
    EXPECT_TRUE(copy == a);
    copy.copy(copy);
    EXPECT_EQ(copy.mEntries.size(), 2u);
}

// Equality is an equivalence even for blocks that list a face twice or hold null ids.
TEST(VXNetworkDataTest, RenderMaterialEqualityIsAnEquivalence)
{
    std::vector<uint8_t> twice = {2, 3};
    twice.insert(twice.end(), 16, 0xAA);
    twice.push_back(3);
    twice.insert(twice.end(), 16, 0xBB);
    VXRenderMaterialParams repeated;
    {
        vxtest::LogCapture log;
        ASSERT_TRUE(unpacked(repeated, twice));
    }
    EXPECT_TRUE(repeated == repeated);
    ASSERT_EQ(repeated.mEntries.size(), 1u);
    EXPECT_EQ(repeated.getMaterial(3).mData[0], 0xBB);

    // A null entry for one face against a real id for another face: neither side equals the other.
    VXRenderMaterialParams nullThree;
    nullThree.setMaterial(3, VXUUID());
    VXRenderMaterialParams idFour;
    idFour.setMaterial(4, ID_A);
    EXPECT_FALSE(nullThree == idFour);
    EXPECT_FALSE(idFour == nullThree);
    VXRenderMaterialParams nullFour;
    nullFour.setMaterial(4, VXUUID());
    EXPECT_FALSE(nullThree == nullFour);
    EXPECT_TRUE(nullFour == nullFour);
}

// A received unclamped field that is not a finite number takes its default, so the block equals itself.
TEST(VXNetworkDataTest, NonFiniteUnclampedFieldsTakeTheirDefaults)
{
    std::vector<uint8_t> bytes(16, 0x11);
    append(bytes, f32Bytes(std::numeric_limits<float>::quiet_NaN()));
    append(bytes, f32Bytes(0.5f));
    append(bytes, f32Bytes(-std::numeric_limits<float>::infinity()));
    VXLightImageParams image;
    ASSERT_TRUE(unpacked(image, bytes));
    EXPECT_TRUE(image == image);
    EXPECT_EQ(image.mParams.mV[0], 1.5707964f);
    EXPECT_EQ(image.mParams.mV[1], 0.5f);
    EXPECT_EQ(image.mParams.mV[2], 0.f);

    std::vector<uint8_t> flexible = {0x8A, 0x14, 0x67, 0x00};
    append(flexible, f32Bytes(std::numeric_limits<float>::infinity()));
    append(flexible, f32Bytes(std::numeric_limits<float>::quiet_NaN()));
    append(flexible, f32Bytes(-2.f));
    VXFlexibleObjectData flex;
    ASSERT_TRUE(unpacked(flex, flexible));
    EXPECT_TRUE(flex == flex);
    EXPECT_EQ(flex.mUserForce.x, 0.f);
    EXPECT_EQ(flex.mUserForce.y, 0.f);
    EXPECT_EQ(flex.mUserForce.z, -2.f);
}

TEST(VXNetworkDataTest, CopyOfAnotherTypeIsFatal)
{
    VXRenderMaterialParams mat;
    VXLightParams light;
    EXPECT_DEATH(mat.copy(light), "data.mType == PARAMS_RENDER_MATERIAL");
    EXPECT_DEATH(light.copy(mat), "PARAMS_LIGHT");
}

TEST(VXNetworkDataTest, ReflectionProbeClampsAndFlags)
{
    std::vector<uint8_t> bytes = f32Bytes(150.f);
    append(bytes, f32Bytes(5000.f));
    bytes.push_back(0xF5);
    VXReflectionProbeParams probe;
    ASSERT_TRUE(unpacked(probe, bytes));
    EXPECT_EQ(probe.mAmbiance, 100.f);
    EXPECT_EQ(probe.mClipDistance, 1024.f);
    EXPECT_EQ(probe.mFlags, 0xF5);
    EXPECT_TRUE(probe.getIsBox());
    EXPECT_FALSE(probe.getIsDynamic());
    EXPECT_TRUE(probe.getIsMirror());

    probe.setIsBox(false);
    probe.setIsDynamic(true);
    EXPECT_EQ(probe.mFlags, 0xF6);
    probe.setIsMirror(false);
    EXPECT_EQ(probe.mFlags, 0xF2);

    bytes.pop_back();
    VXReflectionProbeParams shortBlock;
    EXPECT_FALSE(unpacked(shortBlock, bytes));
    EXPECT_TRUE(shortBlock == VXReflectionProbeParams());
}

TEST(VXNetworkDataTest, PackReportsAFullBuffer)
{
    uint8_t buffer[8];
    VXDataPackerBinaryBuffer dp(buffer, sizeof(buffer));
    VXFlexibleObjectData flex;
    EXPECT_FALSE(flex.pack(dp));
}

TEST(VXNetworkDataTest, StructuredDataForms)
{
    VXFlexibleObjectData flex;
    flex.mSimulateLOD = 1;
    flex.mUserForce = VXVector3(0.5f, 0.f, -1.f);
    VXSD sd = flex.asVXSD();
    EXPECT_EQ(sd["simulate_lod"].type(), VXSD::TypeInteger);
    EXPECT_EQ(sd["user_force"].size(), 3u);
    VXFlexibleObjectData back;
    EXPECT_TRUE(back.fromVXSD(sd));
    EXPECT_TRUE(back == flex);

    sd["gravity"] = VXSD(50.0);
    sd["simulate_lod"] = VXSD(int32_t(9));
    sd["tension"] = VXSD(-3.0);
    EXPECT_TRUE(back.fromVXSD(sd));
    EXPECT_EQ(back.mGravity, 10.f);
    EXPECT_EQ(back.mSimulateLOD, 3);
    EXPECT_EQ(back.mTension, 0.f);

    // The first missing key stops reading; earlier fields keep their new values.
    VXSD partial;
    partial["air_friction"] = VXSD(4.0);
    VXFlexibleObjectData p;
    EXPECT_FALSE(p.fromVXSD(partial));
    EXPECT_EQ(p.mAirFriction, 4.f);

    VXLightParams light;
    light.setColor(VXColor4(0.25f, 0.5f, 1.f, 1.f));
    light.setCutoff(45.f);
    VXLightParams lightBack;
    EXPECT_TRUE(lightBack.fromVXSD(light.asVXSD()));
    EXPECT_TRUE(lightBack == light);
    sd = light.asVXSD();
    sd["radius"] = VXSD(99.0);
    sd.erase("cutoff");
    EXPECT_FALSE(lightBack.fromVXSD(sd));
    EXPECT_EQ(lightBack.mRadius, 20.f);

    VXLightImageParams image;
    image.mLightTexture = ID_A;
    image.mParams = VXVector3(1.f, 2.f, 3.f);
    VXLightImageParams imageBack;
    EXPECT_TRUE(imageBack.fromVXSD(image.asVXSD()));
    EXPECT_TRUE(imageBack == image);
    VXSD textureOnly;
    textureOnly["texture"] = VXSD(ID_B);
    EXPECT_TRUE(imageBack.fromVXSD(textureOnly));
    EXPECT_EQ(imageBack.mParams, VXVector3(0.f, 0.f, 0.f));
    EXPECT_FALSE(imageBack.fromVXSD(VXSD()));

    VXSculptParams sculpt;
    sculpt.setSculptTexture(ID_B, 0x83);
    VXSculptParams sculptBack;
    EXPECT_TRUE(sculptBack.fromVXSD(sculpt.asVXSD()));
    EXPECT_TRUE(sculptBack == sculpt);
    VXSD typeOnly;
    typeOnly["type"] = VXSD(int32_t(2));
    EXPECT_FALSE(sculptBack.fromVXSD(typeOnly));
    EXPECT_TRUE(sculptBack == sculpt);
}
