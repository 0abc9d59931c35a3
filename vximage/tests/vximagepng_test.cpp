// Tests of the PNG codec against ImageMagick's files and through round trips.
#include "vximagepng.h"

#include "vximagetestutil.h"
#include "vxpngwrapper.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <sstream>

using namespace vximagetest;

TEST(VXImagePNGTest, FixturesDecodeToTheReferencePicture)
{
    struct Case
    {
        const char* file;
        int components;
        bool alpha; // the reference alpha is expected
    };
    const Case cases[] = {{"png_rgb.png", 3, false},
                          {"png_rgba.png", 4, true},
                          {"png_rgba16.png", 4, true},
                          {"png_interlaced.png", 4, true},
                          {"png_palette.png", 3, false}};
    for (const Case& c : cases)
    {
        VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_PNG, c.file);
        ASSERT_TRUE(image.notNull()) << c.file << ": " << VXImageFormatted::lastErrorText();
        EXPECT_EQ(image->getWidth(), REF_WIDTH);
        EXPECT_EQ(image->getHeight(), REF_HEIGHT);
        EXPECT_EQ(image->getComponents(), c.components) << c.file;
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        ASSERT_TRUE(image->decode(raw, 0.f)) << c.file << ": " << VXImageFormatted::lastErrorText();
        ASSERT_EQ(raw->getComponents(), c.components);
        for (int y = 0; y < REF_HEIGHT; ++y)
        {
            for (int x = 0; x < REF_WIDTH; ++x)
            {
                const auto ref = refPixel(x, y);
                std::vector<uint8_t> expected(ref.begin(), ref.begin() + c.components);
                EXPECT_EQ(pixelAt(raw, x, y), expected) << c.file << " at " << x << "," << y;
            }
        }
    }
}

TEST(VXImagePNGTest, GreyAndTransparencyExpand)
{
    struct Case
    {
        const char* file;
        int components;
    };
    // 16-bit grey, 1-bit grey: RGB; palette or RGB with a tRNS chunk: RGBA.
    const Case cases[] = {
        {"png_grey16.png", 3}, {"png_grey1.png", 3}, {"png_palette_trns.png", 4}, {"png_rgb_trns.png", 4}};
    for (const Case& c : cases)
    {
        VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_PNG, c.file);
        ASSERT_TRUE(image.notNull()) << c.file;
        EXPECT_EQ(image->getComponents(), c.components) << c.file;
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        ASSERT_TRUE(image->decode(raw, 0.f)) << c.file;
        EXPECT_EQ(raw->getComponents(), c.components) << c.file;
        if (c.components == 3)
        {
            for (int x = 0; x < REF_WIDTH; ++x)
            {
                const std::vector<uint8_t> p = pixelAt(raw, x, 1);
                EXPECT_EQ(p[0], p[1]);
                EXPECT_EQ(p[1], p[2]);
            }
        }
        else
        {
            // The colour made transparent is the top-left pixel; its neighbour stays opaque.
            EXPECT_EQ(pixelAt(raw, 0, 0)[3], 0) << c.file;
            EXPECT_EQ(pixelAt(raw, 1, 0)[3], 255) << c.file;
        }
    }
}

TEST(VXImagePNGTest, RoundTripKeepsRowsAndMatchesImageMagick)
{
    for (int8_t components : {1, 2, 3, 4})
    {
        VXPointer<VXImageRaw> raw = new VXImageRaw(5, 3, components);
        for (int i = 0; i < raw->getDataSize(); ++i)
        {
            raw->getData()[i] = uint8_t(i * 7);
        }
        VXPointer<VXImagePNG> png = new VXImagePNG();
        ASSERT_TRUE(png->encode(raw, 0.f));
        const uint8_t* data = png->getData();
        EXPECT_EQ(data[24], 8);                                                                   // bit depth
        EXPECT_EQ(data[25], components == 1 ? 0 : components == 2 ? 4 : components == 3 ? 2 : 6); // colour type
        EXPECT_EQ(data[28], 0);                                                                   // not interlaced
        // The data ends with the IEND chunk: final size and data size agree.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + png->getDataSize() - 8, 4), "IEND");

        ASSERT_TRUE(png->updateData());
        VXPointer<VXImageRaw> back = new VXImageRaw();
        ASSERT_TRUE(png->decode(back, 0.f));
        if (components >= 3)
        {
            ASSERT_EQ(back->getDataSize(), raw->getDataSize());
            EXPECT_EQ(memcmp(back->getData(), raw->getData(), size_t(raw->getDataSize())), 0);
        }

        if (components == 3 && vxtest::haveProgram("convert"))
        {
            vxtest::TempDir dir;
            ASSERT_TRUE(png->saveFile(dir.file("out.png")));
            int status = 0;
            const std::string rgb =
                vxtest::runCommand("convert '" + dir.file("out.png") + "' -depth 8 rgb:- | od -An -tu1 -v", &status);
            ASSERT_EQ(status, 0);
            // ImageMagick lists the top row first: raw row 2 comes out first.
            std::istringstream values(rgb);
            std::vector<int> got;
            int v;
            while (values >> v)
            {
                got.push_back(v);
            }
            ASSERT_EQ(got.size(), 45u);
            EXPECT_EQ(got[0], raw->getData()[2 * 15]);
            EXPECT_EQ(got[44], raw->getData()[14]);
        }
    }
}

TEST(VXImagePNGTest, DamagedDataFailsWithTheCodecText)
{
    const std::string good = fixtureBytes("png_rgb.png");
    ASSERT_FALSE(good.empty());
    struct Case
    {
        std::string bytes;
        bool headerOk;
        std::string error;
    };
    std::string badCrc = good;
    badCrc[20] ^= 0x40; // inside the header chunk: its CRC no longer matches
    const Case cases[] = {
        {std::string(20, 'x'), false, "VXImagePNG data does not have a valid PNG header!"},
        {good.substr(0, 5), false, "VXImagePNG data does not have a valid PNG header!"},
        {good.substr(0, 20), false, "Data read error. Requested data size exceeds available data size."},
        {good.substr(0, good.size() - 60), true, "Data read error. Requested data size exceeds available data size."},
        {badCrc, false, "IHDR: CRC error"},
    };
    for (const Case& c : cases)
    {
        VXPointer<VXImageFormatted> image = imageWithBytes(IMAGE_CODEC_PNG, c.bytes);
        EXPECT_EQ(image->updateData(), c.headerOk);
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        EXPECT_FALSE(image->decode(raw, 0.f));
        EXPECT_EQ(VXImageFormatted::lastErrorText(), c.error);
    }
    VXPointer<VXImageFormatted> empty = VXImageFormatted::createForCodec(IMAGE_CODEC_PNG);
    EXPECT_FALSE(empty->updateData());
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Uninitialized instance of VXImagePNG");
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    EXPECT_FALSE(empty->decode(raw, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "VXImagePNG trying to decode an image with no data!");
}

TEST(VXImagePNGTest, HugeDeclaredSizeIsRefused)
{
    std::string bytes = fixtureBytes("png_rgb.png");
    // Width 0x00100000: beyond what an image can hold; libpng refuses it before anything is allocated.
    bytes[16] = 0;
    bytes[17] = 0x10;
    bytes[18] = 0;
    bytes[19] = 0;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()) + 12, 17);
    for (int i = 0; i < 4; ++i)
    {
        bytes[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    }
    VXPointer<VXImageFormatted> image = imageWithBytes(IMAGE_CODEC_PNG, bytes);
    EXPECT_FALSE(image->updateData());
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    EXPECT_FALSE(image->decode(raw, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Invalid IHDR data");
}

TEST(VXImagePNGTest, EncodeRefusals)
{
    VXPointer<VXImagePNG> png = new VXImagePNG();
    VXPointer<VXImageRaw> empty = new VXImageRaw();
    EXPECT_FALSE(png->encode(empty, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Invalid input, no buffer");

    VXPointer<VXImageRaw> five = new VXImageRaw(1, 1, 5);
    EXPECT_FALSE(png->encode(five, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Unsupported image: unexpected number of channels");

    VXPngWrapper wrapper;
    VXPointer<VXImageRaw> noise = new VXImageRaw(64, 64, 3);
    for (int i = 0; i < noise->getDataSize(); ++i)
    {
        noise->getData()[i] = uint8_t((i * 2654435761u) >> 13);
    }
    uint8_t small[100];
    EXPECT_FALSE(wrapper.writePng(noise, small, sizeof(small)));
    EXPECT_EQ(wrapper.getErrorMessage(), "Data write error. Requested data size exceeds available data size.");
}

TEST(VXImagePNGTest, FileGammaIsAppliedForTheScreen)
{
    // A linear file (gamma 1.0) shown on a 2.2 screen comes out brighter; the reference files (gamma 1/2.2) do not.
    VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_PNG, "png_gamma1.png");
    ASSERT_TRUE(image.notNull());
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    ASSERT_TRUE(image->decode(raw, 0.f));
    const std::vector<uint8_t> p = pixelAt(raw, 2, 1); // reference (90, 100, 160)
    EXPECT_GT(p[0], 90 + 40);
    EXPECT_GT(p[1], 100 + 40);
    EXPECT_LT(p[2], 255);
}

TEST(VXImagePNGTest, CreateFromBytesParsesByMimeType)
{
    const std::string bytes = fixtureBytes("png_rgba.png");
    VXPointer<VXImageFormatted> image = VXImageFormatted::createFromBytes(
        reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), "image/png");
    ASSERT_TRUE(image.notNull());
    EXPECT_EQ(image->codecCode(), IMAGE_CODEC_PNG);
    EXPECT_EQ(image->getWidth(), REF_WIDTH);
    EXPECT_EQ(image->getComponents(), 4);
    EXPECT_EQ(image->preferredExtension(), "png");
    // The same bytes under another type fail to parse and give nothing.
    EXPECT_EQ(VXImageFormatted::createFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()),
                                                "image/jpeg"),
              nullptr);
}
