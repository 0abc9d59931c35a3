// Tests of the JPEG codec against ImageMagick's files and decoder, and through round trips.
#include "vximagejpeg.h"

#include "vximagetestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace vximagetest;

namespace
{
// ImageMagick's own decode of a file as 8-bit RGB, top row first; empty without ImageMagick.
std::vector<int> imageMagickRgb(const std::string& path)
{
    std::vector<int> values;
    if (!vxtest::haveProgram("convert"))
    {
        return values;
    }
    int status = 0;
    std::istringstream out(vxtest::runCommand("convert '" + path + "' -depth 8 rgb:- | od -An -tu1 -v", &status));
    int v;
    while (status == 0 && out >> v)
    {
        values.push_back(v);
    }
    return values;
}
} // namespace

TEST(VXImageJPEGTest, FixturesDecodeLikeImageMagick)
{
    for (const char* name : {"jpeg_rgb.jpg", "jpeg_grey.jpg", "jpeg_progressive.jpg"})
    {
        VXPointer<VXImageFormatted> image = loadFixture(IMAGE_CODEC_JPEG, name);
        ASSERT_TRUE(image.notNull()) << name << ": " << VXImageFormatted::lastErrorText();
        EXPECT_EQ(image->getWidth(), 40);
        EXPECT_EQ(image->getHeight(), 24);
        EXPECT_EQ(image->getComponents(), 3) << name;
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        EXPECT_TRUE(image->decode(raw, 0.f));
        EXPECT_EQ(VXImageFormatted::lastErrorText(), "No Error") << name;
        ASSERT_EQ(raw->getComponents(), 3);
        ASSERT_EQ(raw->getWidth(), 40);

        // The gradients run from the top row to the bottom one: the top of the picture is the last raw row.
        const std::vector<uint8_t> top = pixelAt(raw, 20, 0);
        const std::vector<uint8_t> bottom = pixelAt(raw, 20, 23);
        if (std::string(name) == "jpeg_grey.jpg")
        {
            EXPECT_GT(top[0], 240);
            EXPECT_LT(bottom[0], 15);
            EXPECT_EQ(top[0], top[1]);
            EXPECT_EQ(top[1], top[2]);
        }
        else
        {
            EXPECT_GT(top[0], 230);
            EXPECT_GT(bottom[2], 230);
        }

        const std::vector<int> reference = imageMagickRgb(vx_test_data(name).string());
        if (!reference.empty())
        {
            ASSERT_EQ(reference.size(), size_t(40 * 24 * 3));
            for (int y = 0; y < 24; ++y)
            {
                for (int x = 0; x < 40; ++x)
                {
                    const std::vector<uint8_t> p = pixelAt(raw, x, y);
                    for (int c = 0; c < 3; ++c)
                    {
                        ASSERT_NEAR(p[c], reference[(y * 40 + x) * 3 + c], 2) << name << " " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(VXImageJPEGTest, BrokenDataIsReportedThroughTheLastError)
{
    const std::string good = fixtureBytes("jpeg_rgb.jpg");
    ASSERT_FALSE(good.empty());

    VXPointer<VXImageFormatted> notJpeg = imageWithBytes(IMAGE_CODEC_JPEG, "xx-not-a-jpeg");
    EXPECT_FALSE(notJpeg->updateData());
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Not a JPEG file: starts with 0x78 0x78");
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    EXPECT_TRUE(notJpeg->decode(raw, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Not a JPEG file: starts with 0x78 0x78");

    // Cut inside the scan: the header reads, the decode reports done with the library's complaint.
    VXPointer<VXImageFormatted> cut = imageWithBytes(IMAGE_CODEC_JPEG, good.substr(0, good.size() / 2 + 100));
    EXPECT_TRUE(cut->updateData());
    EXPECT_TRUE(cut->decode(raw, 0.f));
    EXPECT_NE(VXImageFormatted::lastErrorText(), "No Error");

    // Cut inside the header.
    VXPointer<VXImageFormatted> header = imageWithBytes(IMAGE_CODEC_JPEG, good.substr(0, 30));
    EXPECT_FALSE(header->updateData());
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Empty input file");

    VXPointer<VXImageFormatted> empty = VXImageFormatted::createForCodec(IMAGE_CODEC_JPEG);
    EXPECT_FALSE(empty->updateData());
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Uninitialized instance of VXImageJPEG");
    EXPECT_TRUE(empty->decode(raw, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "VXImageJPEG trying to decode an image with no data!");
}

TEST(VXImageJPEGTest, EncodeRoundTripKeepsRows)
{
    for (int8_t components : {1, 3})
    {
        VXPointer<VXImageRaw> raw = new VXImageRaw(32, 16, components);
        // Bottom half dark, top half bright.
        for (int row = 0; row < 16; ++row)
        {
            memset(raw->getData() + row * 32 * components, row < 8 ? 20 : 230, size_t(32 * components));
        }
        VXPointer<VXImageJPEG> jpeg = new VXImageJPEG(90);
        ASSERT_TRUE(jpeg->encode(raw, 0.f)) << VXImageFormatted::lastErrorText();
        EXPECT_EQ(jpeg->getOutputBufferSize(), 0);
        EXPECT_GT(jpeg->getDataSize(), 100);
        EXPECT_EQ(jpeg->getData()[0], 0xFF);
        EXPECT_EQ(jpeg->getData()[1], 0xD8);

        VXPointer<VXImageRaw> back = new VXImageRaw();
        ASSERT_TRUE(jpeg->updateData());
        ASSERT_TRUE(jpeg->decode(back, 0.f));
        EXPECT_EQ(VXImageFormatted::lastErrorText(), "No Error");
        EXPECT_EQ(back->getComponents(), 3);
        EXPECT_NEAR(back->getData()[0], 20, 4);
        EXPECT_NEAR(back->getData()[back->getDataSize() - 1], 230, 4);

        if (vxtest::haveProgram("convert"))
        {
            vxtest::TempDir dir;
            ASSERT_TRUE(jpeg->saveFile(dir.file("out.jpg")));
            const std::vector<int> reference = imageMagickRgb(dir.file("out.jpg"));
            ASSERT_EQ(reference.size(), size_t(32 * 16 * 3));
            EXPECT_NEAR(reference.front(), 230, 4); // ImageMagick's first row is the top of the picture
            EXPECT_NEAR(reference.back(), 20, 4);
        }
    }
}

TEST(VXImageJPEGTest, QualityChangesTheSize)
{
    VXPointer<VXImageRaw> raw = new VXImageRaw(64, 64, 3);
    for (int i = 0; i < raw->getDataSize(); ++i)
    {
        raw->getData()[i] = uint8_t((i * 37) ^ (i >> 5));
    }
    VXPointer<VXImageJPEG> high = new VXImageJPEG(100);
    VXPointer<VXImageJPEG> low = new VXImageJPEG(10);
    ASSERT_TRUE(high->encode(raw, 0.f));
    ASSERT_TRUE(low->encode(raw, 0.f));
    EXPECT_GT(high->getDataSize(), low->getDataSize());
    VXPointer<VXImageFormatted> factory = VXImageFormatted::createForCodec(IMAGE_CODEC_JPEG);
    EXPECT_EQ(static_cast<VXImageJPEG*>(factory.get())->getEncodeQuality(), 75);
}

TEST(VXImageJPEGTest, EncodeRefusals)
{
    VXPointer<VXImageJPEG> jpeg = new VXImageJPEG();
    VXPointer<VXImageRaw> two = new VXImageRaw(2, 2, 2);
    EXPECT_FALSE(jpeg->encode(two, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Unable to encode a JPEG image that doesn't have 1 or 3 components.");
    VXPointer<VXImageRaw> empty = new VXImageRaw();
    EXPECT_FALSE(jpeg->encode(empty, 0.f));
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "Invalid input, no buffer");
}
