// Tests of mip containers: level sizes and offsets, discard levels from partial data, header refusals,
// uncompressed decodes and the encoder's mip chain.
#include "vximagedxt.h"

#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
VXPointer<VXImageRaw> pattern(uint16_t width, uint16_t height, int8_t components)
{
    VXPointer<VXImageRaw> raw = new VXImageRaw(width, height, components);
    uint8_t* p = raw->getData();
    for (int i = 0; i < width * height * components; ++i)
    {
        p[i] = uint8_t(i * 13 + 7);
    }
    return raw;
}

std::vector<uint8_t> encoded(const VXPointer<VXImageRaw>& raw)
{
    VXPointer<VXImageDXT> image = new VXImageDXT();
    EXPECT_TRUE(image->encode(raw, 0.f));
    return std::vector<uint8_t>(image->getData(), image->getData() + image->getDataSize());
}

VXPointer<VXImageDXT> fromBytes(const std::vector<uint8_t>& bytes, size_t count)
{
    VXPointer<VXImageDXT> image = new VXImageDXT();
    auto* data = static_cast<uint8_t*>(std::malloc(std::max<size_t>(count, 1)));
    std::memcpy(data, bytes.data(), count);
    image->takeData(data, int32_t(count));
    return image;
}

TEST(VXImageDXTTest, LevelsAreStoredSmallestFirst)
{
    const std::vector<uint8_t> bytes = encoded(pattern(256, 64, 4));
    ASSERT_EQ(bytes.size(), 87504u);
    VXPointer<VXImageDXT> image = fromBytes(bytes, bytes.size());
    ASSERT_TRUE(image->updateData());
    EXPECT_EQ(image->getFileFormat(), VXImageDXT::FORMAT_RGBA8);
    EXPECT_EQ(image->getMipOffset(0), 21968);
    EXPECT_EQ(image->getMipOffset(6), 128);
    EXPECT_EQ(image->getMipOffset(99), 128); // clamped to the smallest level
    EXPECT_EQ(image->calcDataSize(6), 144);
}

TEST(VXImageDXTTest, PartialDataGivesTheBestCompleteLevel)
{
    const std::vector<uint8_t> bytes = encoded(pattern(256, 64, 4));
    const struct
    {
        size_t bytes;
        int level;
    } cases[] = {{87504, 0}, {21968, 1}, {150, 6}, {140, 6}, {132, 6}, {131, -1}};
    for (const auto& c : cases)
    {
        VXPointer<VXImageDXT> image = fromBytes(bytes, c.bytes);
        ASSERT_TRUE(image->updateData()) << c.bytes;
        EXPECT_EQ(image->getDiscardLevel(), c.level) << c.bytes;
    }
    // 140 bytes claim level 6 but do not hold it.
    VXPointer<VXImageDXT> short140 = fromBytes(bytes, 140);
    ASSERT_TRUE(short140->updateData());
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    EXPECT_FALSE(short140->decode(raw, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "VXImageDXT trying to decode an image with not enough data!");
}

TEST(VXImageDXTTest, DecodesEachLevelOfTheMipChain)
{
    VXPointer<VXImageRaw> source = pattern(8, 4, 3);
    const std::vector<uint8_t> bytes = encoded(source);
    VXPointer<VXImageDXT> image = fromBytes(bytes, bytes.size());
    ASSERT_TRUE(image->updateData());
    VXPointer<VXImageRaw> full = new VXImageRaw();
    ASSERT_TRUE(image->decode(full, 0.f));
    EXPECT_EQ(std::memcmp(full->getData(), source->getData(), 8 * 4 * 3), 0);

    image->setDiscardLevel(1);
    VXPointer<VXImageRaw> half = new VXImageRaw();
    ASSERT_TRUE(image->decode(half, 0.f));
    ASSERT_EQ(half->getWidth(), 4);
    ASSERT_EQ(half->getHeight(), 2);
    // Box filter: the truncated mean of each 2 x 2 block.
    const uint8_t* s = source->getData();
    const int expected = (s[0] + s[3] + s[24] + s[27]) >> 2;
    EXPECT_EQ(half->getData()[0], expected);
}

TEST(VXImageDXTTest, OddLevelsArePaddedToWords)
{
    const std::vector<uint8_t> bytes = encoded(pattern(3, 3, 3));
    // Two levels: 3 x 3 (27 bytes, 28 stored) and 1 x 1 (3 bytes, 4 stored).
    EXPECT_EQ(bytes.size(), 128u + 28u + 4u);
}

std::vector<uint8_t> ddsHeader(const char fourcc[4], uint32_t width, uint32_t height, uint32_t mips)
{
    std::vector<uint8_t> header(128 + 4096, 0);
    std::memcpy(header.data(), "DDS ", 4);
    std::memcpy(header.data() + 84, fourcc, 4);
    std::memcpy(header.data() + 16, &width, 4);
    std::memcpy(header.data() + 12, &height, 4);
    std::memcpy(header.data() + 28, &mips, 4);
    return header;
}

TEST(VXImageDXTTest, HeadersAreRefusedOrLimitedAsTheyDeserve)
{
    {
        vxtest::LogCapture log;
        const std::vector<uint8_t> dxt1 = ddsHeader("DXT1", 16, 16, 5);
        EXPECT_FALSE(fromBytes(dxt1, dxt1.size())->updateData());
        EXPECT_TRUE(log.contains("getMipOffset called with old (unsupported) format"));
    }
    {
        vxtest::LogCapture log;
        const std::vector<uint8_t> dxr1 = ddsHeader("DXR1", 16, 16, 5);
        VXPointer<VXImageDXT> image = fromBytes(dxr1, dxr1.size());
        EXPECT_TRUE(image->updateData());
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        EXPECT_FALSE(image->decode(raw, 0.f));
        EXPECT_TRUE(log.contains("Attempt to decode compressed VXImageDXT to Raw (unsupported)"));
    }
    {
        const std::vector<uint8_t> many = ddsHeader("RGBA", 8192, 8192, 20);
        VXPointer<VXImageDXT> image = fromBytes(many, many.size());
        ASSERT_TRUE(image->updateData());
        EXPECT_LE(image->getDiscardLevel(), 12);
    }
    {
        vxtest::LogCapture log;
        const std::vector<uint8_t> unknown = ddsHeader("ABCD", 16, 16, 5);
        EXPECT_FALSE(fromBytes(unknown, unknown.size())->updateData());
        EXPECT_TRUE(log.contains("VXImageDXT::Unknown format: 0"));
    }
    {
        vxtest::LogCapture log;
        const std::vector<uint8_t> dds = ddsHeader("RGBA", 16, 16, 5);
        EXPECT_FALSE(fromBytes(dds, 100)->updateData());
        EXPECT_TRUE(log.contains("VXImageDXT: not enough data"));
    }
    {
        const std::vector<uint8_t> huge = ddsHeader("RGBA", 0x7FFFFFFF, 0x7FFFFFFF, 12);
        EXPECT_FALSE(fromBytes(huge, huge.size())->updateData());
    }
    VXPointer<VXImageDXT> empty = new VXImageDXT();
    EXPECT_FALSE(empty->updateData());
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "VXImageDXT uninitialized");
}

TEST(VXImageDXTTest, ShortHeaderAndOneComponentImages)
{
    // Encoding one component writes "A8  ", read back as the alpha format with one component.
    const std::vector<uint8_t> bytes = encoded(pattern(4, 4, 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 84, 4), "A8  ");
    VXPointer<VXImageDXT> image = fromBytes(bytes, bytes.size());
    ASSERT_TRUE(image->updateData());
    EXPECT_EQ(image->getFileFormat(), VXImageDXT::FORMAT_A8);
    EXPECT_EQ(image->getComponents(), 1);

    // A short header: format 3 (RGB), highest level 0, 2 x 2.
    std::vector<uint8_t> shortForm(16 + 12 + 4 + 4, 0);
    const uint32_t fields[4] = {3, 0, 2, 2};
    std::memcpy(shortForm.data(), fields, sizeof(fields));
    VXPointer<VXImageDXT> small = fromBytes(shortForm, shortForm.size());
    ASSERT_TRUE(small->updateData());
    EXPECT_EQ(small->getHeaderSize(), 16);
    EXPECT_EQ(small->getDiscardLevel(), 0);

    VXPointer<VXImageRaw> two = new VXImageRaw(4, 4, 2);
    VXPointer<VXImageDXT> refused = new VXImageDXT();
    EXPECT_FALSE(refused->encode(two, 0.f));
}
} // namespace
