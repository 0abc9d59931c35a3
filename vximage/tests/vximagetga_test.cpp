// Tests of the TGA codec against ImageMagick's files, crafted headers and round trips.
#include "vximagetga.h"

#include "vximagetestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace vximagetest;

namespace
{
// An 18-byte header followed by the given bytes.
std::string tgaBytes(uint8_t type, uint16_t width, uint16_t height, uint8_t pixelSize, uint8_t descriptor,
                     const std::string& body, uint8_t mapType = 0, uint16_t mapStart = 0, uint16_t mapLength = 0,
                     uint8_t mapDepth = 0)
{
    std::string h(18, '\0');
    h[1] = char(mapType);
    h[2] = char(type);
    h[3] = char(mapStart & 0xFF);
    h[4] = char(mapStart >> 8);
    h[5] = char(mapLength & 0xFF);
    h[6] = char(mapLength >> 8);
    h[7] = char(mapDepth);
    h[12] = char(width & 0xFF);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xFF);
    h[15] = char(height >> 8);
    h[16] = char(pixelSize);
    h[17] = char(descriptor);
    return h + body;
}

VXPointer<VXImageRaw> decodeBytes(const std::string& bytes, bool* ok = nullptr)
{
    VXPointer<VXImageFormatted> image = imageWithBytes(IMAGE_CODEC_TGA, bytes);
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    const bool parsed = image->updateData();
    const bool decoded = parsed && image->decode(raw, 0.f);
    if (ok)
    {
        *ok = decoded;
    }
    return raw;
}
} // namespace

TEST(VXImageTGATest, FixturesDecodeToTheReferencePicture)
{
    struct Case
    {
        const char* file;
        int components; // 4: the reference alpha is expected
    };
    // Every origin, compression and colour model lands on the same raw image.
    const Case cases[] = {{"tga_rgb.tga", 3},         {"tga_rgb_rle.tga", 3},     {"tga_rgb_top.tga", 3},
                          {"tga_rgba.tga", 4},        {"tga_rgba_rle.tga", 4},    {"tga_rgba_rle_top.tga", 4},
                          {"tga_rgba_opaque.tga", 3}, {"tga_cmap.tga", 3},        {"tga_cmap_rle.tga", 3},
                          {"tga_cmap_top.tga", 3},    {"tga_cmap_rle_top.tga", 3}};
    for (const Case& c : cases)
    {
        VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_TGA, c.file);
        ASSERT_TRUE(image.notNull()) << c.file << ": " << VXImageFormatted::lastErrorText();
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        ASSERT_TRUE(image->decode(raw, 0.f)) << c.file << ": " << VXImageFormatted::lastErrorText();
        ASSERT_EQ(raw->getComponents(), c.components) << c.file;
        ASSERT_EQ(raw->getWidth(), REF_WIDTH);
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

TEST(VXImageTGATest, GreyFixturesMatchImageMagick)
{
    for (const char* name : {"tga_grey.tga", "tga_grey_rle.tga"})
    {
        VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_TGA, name);
        ASSERT_TRUE(image.notNull());
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        ASSERT_TRUE(image->decode(raw, 0.f));
        EXPECT_EQ(raw->getComponents(), 1);
        if (vxtest::haveProgram("convert"))
        {
            int status = 0;
            std::istringstream out(vxtest::runCommand("convert '" + vx_test_data(name).string() +
                                                          "' -auto-orient -depth 8 gray:- | od -An -tu1 -v",
                                                      &status));
            for (int y = 0; y < REF_HEIGHT; ++y)
            {
                for (int x = 0; x < REF_WIDTH; ++x)
                {
                    int v = -1;
                    out >> v;
                    EXPECT_EQ(pixelAt(raw, x, y)[0], v) << name;
                }
            }
        }
    }
}

TEST(VXImageTGATest, OpaqueAlphaIsDroppedOnlyWhenEveryPixelIsOpaque)
{
    const std::string opaque = std::string("\x01\x02\x03\xFF\x04\x05\x06\xFF", 8);
    const VXPointer<VXImageRaw> three = decodeBytes(tgaBytes(2, 2, 1, 32, 8, opaque));
    EXPECT_EQ(three->getComponents(), 3);
    EXPECT_EQ(pixelAt(three, 0, 0), (std::vector<uint8_t>{3, 2, 1}));

    std::string seeThrough = opaque;
    seeThrough[7] = '\xFE';
    const VXPointer<VXImageRaw> four = decodeBytes(tgaBytes(2, 2, 1, 32, 8, seeThrough));
    EXPECT_EQ(four->getComponents(), 4);
    EXPECT_EQ(pixelAt(four, 1, 0), (std::vector<uint8_t>{6, 5, 4, 254}));
}

TEST(VXImageTGATest, FifteenBitPixelsWiden)
{
    const VXPointer<VXImageRaw> raw = decodeBytes(tgaBytes(2, 3, 1, 16, 0, std::string("\xFF\x7F\x21\x04\x00\x7C", 6)));
    ASSERT_EQ(raw->getComponents(), 3);
    EXPECT_EQ(pixelAt(raw, 0, 0), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(pixelAt(raw, 1, 0), (std::vector<uint8_t>{8, 8, 8}));
    EXPECT_EQ(pixelAt(raw, 2, 0), (std::vector<uint8_t>{255, 0, 0}));
}

TEST(VXImageTGATest, ColourMapIndexesAreClamped)
{
    // Map of 2 grey entries starting at index 10; pixels 3 (below), 10, 11 and 200 (above).
    const std::string body = std::string("\x40\x80", 2) + std::string("\x03\x0A\x0B\xC8", 4);
    const VXPointer<VXImageRaw> raw = decodeBytes(tgaBytes(1, 4, 1, 8, 0, body, 1, 10, 2, 8));
    ASSERT_EQ(raw->getComponents(), 1);
    EXPECT_EQ(pixelAt(raw, 0, 0)[0], 0x40);
    EXPECT_EQ(pixelAt(raw, 1, 0)[0], 0x40);
    EXPECT_EQ(pixelAt(raw, 2, 0)[0], 0x80);
    EXPECT_EQ(pixelAt(raw, 3, 0)[0], 0x80);
}

TEST(VXImageTGATest, RunLengthPackets)
{
    // 0x83: one pixel repeated 4 times; 0x03: 4 literal pixels; a last packet running past the image is cut.
    const std::string body = std::string("\x83\x07\x03\x01\x02\x03\x04\x85\x09", 9);
    const VXPointer<VXImageRaw> raw = decodeBytes(tgaBytes(11, 10, 1, 8, 0, body));
    ASSERT_EQ(raw->getComponents(), 1);
    const uint8_t expected[10] = {7, 7, 7, 7, 1, 2, 3, 4, 9, 9};
    EXPECT_EQ(memcmp(raw->getData(), expected, 10), 0);

    VXPointer<VXImageFormatted> flat = loadFixture(IMAGE_CODEC_TGA, "tga_flat_rle.tga");
    VXPointer<VXImageRaw> flatRaw = new VXImageRaw();
    ASSERT_TRUE(flat->decode(flatRaw, 0.f));
    for (int i = 0; i < flatRaw->getDataSize(); i += 3)
    {
        EXPECT_EQ(flatRaw->getData()[i], 1);
        EXPECT_EQ(flatRaw->getData()[i + 2], 3);
    }
}

TEST(VXImageTGATest, HeaderRefusals)
{
    const struct
    {
        std::string bytes;
        const char* error;
    } cases[] = {
        {tgaBytes(0, 1, 1, 8, 0, "x"), "Unable to load file.  TGA file contains no image data."},
        {tgaBytes(1, 1, 1, 16, 0, "xx"), "Unable to load file.  Colormapped images must have 8 bits per pixel."},
        {tgaBytes(3, 1, 1, 24, 0, "xxx"), "Unable to load file.  Monochrome images must have 8 bits per pixel."},
        {tgaBytes(4, 1, 1, 8, 0, "x"), "Unable to load file.  Unrecoginzed TGA image type."},
        {tgaBytes(2, 1, 1, 12, 0, "xx"), "Unable to load file. Unknown pixel size."},
        {std::string("\x00\x00\x02", 3), "Unable to load file.  TGA file is shorter than its header."},
        {tgaBytes(1, 1, 1, 8, 0, "xx", 1, 0, 300, 24),
         "Unable to load file.  TGA file is shorter than its colour map."},
    };
    for (const auto& c : cases)
    {
        VXPointer<VXImageFormatted> image = imageWithBytes(IMAGE_CODEC_TGA, c.bytes);
        EXPECT_FALSE(image->updateData());
        EXPECT_EQ(VXImageFormatted::lastErrorText(), c.error);
    }
    // An image ID longer than the data.
    std::string longId = tgaBytes(2, 1, 1, 24, 0, "abc");
    longId[0] = char(200);
    EXPECT_FALSE(imageWithBytes(IMAGE_CODEC_TGA, longId)->updateData());
}

TEST(VXImageTGATest, ShortPixelDataFailsWithoutReadingPastIt)
{
    const std::string full = fixtureBytes("tga_rgb.tga");
    const std::string rle = fixtureBytes("tga_rgba_rle.tga");
    for (const std::string& bytes :
         {full.substr(0, full.size() - 1), rle.substr(0, rle.size() - 3), tgaBytes(10, 100, 100, 24, 0, "\xFF")})
    {
        bool ok = true;
        decodeBytes(bytes, &ok);
        EXPECT_FALSE(ok);
    }
    // A declared size far beyond the data is refused before any pixel is read.
    bool ok = true;
    decodeBytes(tgaBytes(2, 65535, 65535, 32, 0, "abcd"), &ok);
    EXPECT_FALSE(ok);
}

TEST(VXImageTGATest, RightOriginIsRefused)
{
    VXPointer<VXImageFormatted> image = imageWithBytes(IMAGE_CODEC_TGA, tgaBytes(3, 1, 1, 8, 0x10, "x"));
    ASSERT_TRUE(image->updateData());
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    EXPECT_FALSE(image->decode(raw, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "TGA images with origin on right side are not supported.");
}

TEST(VXImageTGATest, EncodeWritesUncompressedImagesImageMagickReads)
{
    struct Case
    {
        int8_t components;
        uint8_t type, pixelSize, descriptor;
    };
    const Case cases[] = {{1, 3, 8, 0}, {2, 2, 32, 8}, {3, 2, 24, 0}, {4, 2, 32, 8}};
    for (const Case& c : cases)
    {
        VXPointer<VXImageRaw> raw = new VXImageRaw(3, 2, c.components);
        for (int i = 0; i < raw->getDataSize(); ++i)
        {
            raw->getData()[i] = uint8_t(10 + i * 9);
        }
        VXPointer<VXImageTGA> tga = new VXImageTGA();
        ASSERT_TRUE(tga->encode(raw, 0.f));
        const uint8_t* d = tga->getData();
        EXPECT_EQ(d[2], c.type);
        EXPECT_EQ(d[16], c.pixelSize);
        EXPECT_EQ(d[17], c.descriptor);
        if (c.components == 2)
        {
            // Grey into blue, green and red, then alpha.
            EXPECT_EQ(d[18], 10);
            EXPECT_EQ(d[19], 10);
            EXPECT_EQ(d[20], 10);
            EXPECT_EQ(d[21], 19);
            continue;
        }
        ASSERT_TRUE(tga->updateData());
        VXPointer<VXImageRaw> back = new VXImageRaw();
        ASSERT_TRUE(tga->decode(back, 0.f));
        ASSERT_EQ(back->getDataSize(), raw->getDataSize());
        EXPECT_EQ(memcmp(back->getData(), raw->getData(), size_t(raw->getDataSize())), 0);

        if (c.components == 3 && vxtest::haveProgram("convert"))
        {
            vxtest::TempDir dir;
            ASSERT_TRUE(tga->saveFile(dir.file("out.tga")));
            int status = 0;
            std::istringstream out(vxtest::runCommand(
                "convert '" + dir.file("out.tga") + "' -auto-orient -depth 8 rgb:- | od -An -tu1 -v", &status));
            int first = -1;
            out >> first;
            // ImageMagick starts at the top row: raw row 1.
            EXPECT_EQ(first, raw->getData()[9]);
        }
    }
}

TEST(VXImageTGATest, DecodeAndProcessMapsTheMask)
{
    VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_TGA, "tga_ramp_rle.tga");
    ASSERT_TRUE(image.notNull());
    VXImageTGA* tga = static_cast<VXImageTGA*>(image.get());
    VXPointer<VXImageRaw> plain = new VXImageRaw();
    ASSERT_TRUE(tga->decode(plain, 0.f));

    VXPointer<VXImageRaw> hard = new VXImageRaw();
    ASSERT_TRUE(tga->decodeAndProcess(hard, 0.f, 0.5f));
    VXPointer<VXImageRaw> ramp = new VXImageRaw();
    ASSERT_TRUE(tga->decodeAndProcess(ramp, 0.5f, 1.f));
    bool saw127 = false;
    bool saw64 = false;
    for (int i = 0; i < plain->getDataSize(); ++i)
    {
        const int v = plain->getData()[i];
        EXPECT_EQ(hard->getData()[i], v >= 127 ? 255 : 0) << v;
        saw127 |= v == 127;
        if (v == 64)
        {
            saw64 = true;
            EXPECT_EQ(ramp->getData()[i], 128);
        }
        if (v >= 128)
        {
            EXPECT_EQ(ramp->getData()[i], 255);
        }
    }
    EXPECT_TRUE(saw127);
    EXPECT_TRUE(saw64);

    VXPointer<VXImageFormatted> rgb = loadFixture(IMAGE_CODEC_TGA, "tga_rgb_rle.tga");
    vxtest::LogCapture log;
    EXPECT_FALSE(static_cast<VXImageTGA*>(rgb.get())->decodeAndProcess(hard, 0.f, 0.5f));
    EXPECT_TRUE(log.contains("getComponents(): 3 mImageType: 10 mOriginTopBit:0 mOriginRightBit: 0"));
}

TEST(VXImageTGATest, LoadFileChecksTheExtension)
{
    vxtest::TempDir dir;
    const std::string upper = dir.file("mask.TGA");
    const std::string other = dir.file("mask.png");
    ASSERT_TRUE(vxtest::writeFile(upper, fixtureBytes("tga_grey.tga")));
    ASSERT_TRUE(vxtest::writeFile(other, fixtureBytes("tga_grey.tga")));
    VXPointer<VXImageTGA> tga = new VXImageTGA(upper);
    EXPECT_EQ(tga->getWidth(), REF_WIDTH);
    VXPointer<VXImageTGA> second = new VXImageTGA();
    EXPECT_FALSE(second->loadFile(other));
    EXPECT_FALSE(second->loadFile("a.tg"));
    EXPECT_FALSE(second->loadFile(dir.file("missing.tga")));
}
