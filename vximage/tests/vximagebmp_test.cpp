// Tests of the BMP codec against ImageMagick's files, patched headers and round trips.
#include "vximagebmp.h"

#include "vximagetestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace vximagetest;

namespace
{
void put32(std::string& bytes, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[offset + i] = char((v >> (8 * i)) & 0xFF);
    }
}

// Parses and decodes; the raw image is returned in any case.
VXPointer<VXImageRaw> decodeBytes(const std::string& bytes, bool* parsed, bool* decoded)
{
    VXPointer<VXImageFormatted> image = imageWithBytes(IMAGE_CODEC_BMP, bytes);
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    *parsed = image->updateData();
    *decoded = *parsed && image->decode(raw, 0.f);
    return raw;
}
} // namespace

TEST(VXImageBMPTest, FixturesDecodeToTheReferencePicture)
{
    for (const char* name : {"bmp_rgb.bmp", "bmp_rgba32.bmp", "bmp_v5.bmp", "bmp_palette.bmp"})
    {
        VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_BMP, name);
        ASSERT_TRUE(image.notNull()) << name << ": " << VXImageFormatted::lastErrorText();
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        ASSERT_TRUE(image->decode(raw, 0.f)) << name << ": " << VXImageFormatted::lastErrorText();
        ASSERT_EQ(raw->getComponents(), 3);
        for (int y = 0; y < REF_HEIGHT; ++y)
        {
            for (int x = 0; x < REF_WIDTH; ++x)
            {
                const auto ref = refPixel(x, y);
                EXPECT_EQ(pixelAt(raw, x, y), std::vector<uint8_t>(ref.begin(), ref.begin() + 3))
                    << name << " at " << x << "," << y;
            }
        }
    }
}

TEST(VXImageBMPTest, TopDownRowsDecodeToTheSameImage)
{
    // 6 pixels of 3 bytes: rows of 18 + 2 bytes. Reverse the rows and negate the height.
    std::string bytes = fixtureBytes("bmp_rgb.bmp");
    const size_t row = 20;
    std::string flipped = bytes.substr(0, 54);
    for (int r = 2; r >= 0; --r)
    {
        flipped += bytes.substr(54 + row * r, row);
    }
    put32(flipped, 22, uint32_t(-3));
    bool parsed = false;
    bool decoded = false;
    VXPointer<VXImageRaw> raw = decodeBytes(flipped, &parsed, &decoded);
    ASSERT_TRUE(decoded);
    for (int y = 0; y < REF_HEIGHT; ++y)
    {
        for (int x = 0; x < REF_WIDTH; ++x)
        {
            const auto ref = refPixel(x, y);
            EXPECT_EQ(pixelAt(raw, x, y), std::vector<uint8_t>(ref.begin(), ref.begin() + 3)) << x << "," << y;
        }
    }
}

TEST(VXImageBMPTest, EightBitNeedsAFullPalette)
{
    const std::string grey = fixtureBytes("bmp_grey256.bmp");
    bool parsed = false;
    bool decoded = false;
    VXPointer<VXImageRaw> raw = decodeBytes(grey, &parsed, &decoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(raw->getWidth(), 256);

    std::string sixteen = grey;
    put32(sixteen, 46, 16);
    decodeBytes(sixteen, &parsed, &decoded);
    EXPECT_TRUE(parsed);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "No Error");

    std::string zero = grey;
    put32(zero, 46, 0);
    decodeBytes(zero, &parsed, &decoded);
    EXPECT_TRUE(decoded);
}

TEST(VXImageBMPTest, RefusalsName)
{
    std::string v4Bits24 = fixtureBytes("bmp_rgb.bmp");
    put32(v4Bits24, 30, 3);
    std::string bits16 = v4Bits24;
    bits16[28] = 16;
    std::string hugeTable = fixtureBytes("bmp_palette.bmp");
    put32(hugeTable, 46, 0x40000000);
    std::string unknownCompression = fixtureBytes("bmp_rgb.bmp");
    put32(unknownCompression, 30, 7);
    std::string os2v2 = fixtureBytes("bmp_rgb.bmp");
    put32(os2v2, 14, 64);
    const struct
    {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"BA" + std::string(60, '\0'), "OS/2 bitmap array BMP files are not supported"},
        {fixtureBytes("png_rgb.png"), "Does not appear to be a bitmap file"},
        {"B", "Does not appear to be a bitmap file"},
        {fixtureBytes("bmp_rgb.bmp").substr(0, 40), "BMP file is shorter than its headers"},
        {fixtureBytes("bmp_os2.bmp"), "Windows 2.x and OS/2 1.x BMP files are not supported"},
        {os2v2, "OS/2 2.x BMP files are not supported"},
        {fixtureBytes("bmp_565.bmp"), "Unsupported bit depth"},
        {fixtureBytes("bmp_rle8.bmp"), "8 bit RLE compression not supported."},
        {v4Bits24, "Bitfield encoding requires 16 or 32 bits per pixel."},
        {bits16, "Unsupported bit depth"},
        {unknownCompression, "Unsupported compression format."},
        {hugeTable, "BMP file is shorter than its colour table"},
    };
    for (const auto& c : cases)
    {
        VXPointer<VXImageFormatted> image = imageWithBytes(IMAGE_CODEC_BMP, c.bytes);
        EXPECT_FALSE(image->updateData()) << c.error;
        EXPECT_EQ(VXImageFormatted::lastErrorText(), c.error);
    }
}

TEST(VXImageBMPTest, ShortPixelDataAndWildOffsetsFail)
{
    const std::string good = fixtureBytes("bmp_rgb.bmp");
    std::string farOffset = good;
    put32(farOffset, 10, 0x7FFFFFF0);
    std::string bigger = good;
    put32(bigger, 18, 60000);
    put32(bigger, 22, 60000);
    for (const std::string& bytes : {good.substr(0, good.size() - 1), farOffset, bigger})
    {
        bool parsed = false;
        bool decoded = true;
        decodeBytes(bytes, &parsed, &decoded);
        EXPECT_FALSE(decoded);
    }
}

TEST(VXImageBMPTest, EncodeSizesRowsAndGrey)
{
    struct Case
    {
        uint16_t w, h;
        int8_t components;
        int32_t fileSize;
    };
    // 3 x 2 x 3: rows of 9 + 3; 4 x 2 x 3: rows of 12; 5 x 1 x 1: 1078 + 8.
    const Case cases[] = {{3, 2, 3, 54 + 24}, {4, 2, 3, 54 + 24}, {5, 1, 1, 1086}, {2, 1, 2, 1078 + 4}};
    for (const Case& c : cases)
    {
        VXPointer<VXImageRaw> raw = new VXImageRaw(c.w, c.h, c.components);
        for (int i = 0; i < raw->getDataSize(); ++i)
        {
            raw->getData()[i] = uint8_t(200 - i * 3);
        }
        if (c.components == 2)
        {
            raw->getData()[0] = 200;
            raw->getData()[1] = 128;
        }
        VXPointer<VXImageBMP> bmp = new VXImageBMP();
        ASSERT_TRUE(bmp->encode(raw, 0.f));
        EXPECT_EQ(bmp->getDataSize(), c.fileSize);
        if (c.components == 2)
        {
            EXPECT_EQ(bmp->getData()[1078], 200 * 128 / 255);
            continue;
        }
        ASSERT_TRUE(bmp->updateData());
        if (c.components == 3)
        {
            VXPointer<VXImageRaw> back = new VXImageRaw();
            ASSERT_TRUE(bmp->decode(back, 0.f));
            EXPECT_EQ(memcmp(back->getData(), raw->getData(), size_t(raw->getDataSize())), 0);
        }
        if (vxtest::haveProgram("convert"))
        {
            vxtest::TempDir dir;
            ASSERT_TRUE(bmp->saveFile(dir.file("out.bmp")));
            int status = 0;
            std::istringstream out(
                vxtest::runCommand("convert '" + dir.file("out.bmp") + "' -depth 8 gray:- | od -An -tu1 -v", &status));
            if (c.components == 1)
            {
                int first = -1;
                out >> first;
                EXPECT_EQ(first, raw->getData()[0]);
            }
            const std::string dims = vxtest::runCommand("identify -format '%w %h' '" + dir.file("out.bmp") + "'");
            EXPECT_EQ(dims, std::to_string(c.w) + " " + std::to_string(c.h));
        }
    }
}

TEST(VXImageBMPTest, EncodeRefusesMissingPixels)
{
    VXPointer<VXImageBMP> bmp = new VXImageBMP();
    VXPointer<VXImageRaw> empty = new VXImageRaw();
    EXPECT_FALSE(bmp->encode(empty, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Invalid input, no buffer");
}
