// Tests of header probing for image dimensions.
#include "vximagedimensionsinfo.h"

#include "vximageformatted.h"
#include "vximagetestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

using namespace vximagetest;

TEST(VXImageDimensionsInfoTest, FixturesReportTheirSize)
{
    const struct
    {
        const char* file;
        int8_t codec;
        int32_t width, height;
    } cases[] = {{"bmp_rgb.bmp", IMAGE_CODEC_BMP, 6, 3},
                 {"tga_rgb_rle.tga", IMAGE_CODEC_TGA, 6, 3},
                 {"png_interlaced.png", IMAGE_CODEC_PNG, 6, 3},
                 {"jpeg_rgb.jpg", IMAGE_CODEC_JPEG, 40, 24},
                 {"jpeg_progressive.jpg", IMAGE_CODEC_JPEG, 40, 24},
                 {"tga_ramp_rle.tga", IMAGE_CODEC_TGA, 256, 2}};
    for (const auto& c : cases)
    {
        VXImageDimensionsInfo info;
        EXPECT_TRUE(info.openAndProbe(vx_test_data(c.file).string(), c.codec)) << c.file;
        EXPECT_EQ(info.getWidth(), c.width) << c.file;
        EXPECT_EQ(info.getHeight(), c.height) << c.file;
        EXPECT_EQ(info.getWarning(), "");
    }
}

TEST(VXImageDimensionsInfoTest, HeaderFieldsAreReadAsTheFormatsStoreThem)
{
    vxtest::TempDir dir;
    // A BMP stored top row first reports its negative height.
    std::string bmp = fixtureBytes("bmp_rgb.bmp");
    bmp[22] = char(0x9C);
    bmp[23] = bmp[24] = bmp[25] = char(0xFF);
    ASSERT_TRUE(vxtest::writeFile(dir.file("top.bmp"), bmp));
    // A PNG of 1000 x 2.
    std::string png = fixtureBytes("png_rgb.png");
    png.replace(16, 8, std::string("\x00\x00\x03\xE8\x00\x00\x00\x02", 8));
    ASSERT_TRUE(vxtest::writeFile(dir.file("wide.png"), png));
    // TGA has no signature: any 16 bytes give a size.
    ASSERT_TRUE(vxtest::writeFile(dir.file("text.tga"), "this is not an image at all"));

    VXImageDimensionsInfo info;
    ASSERT_TRUE(info.openAndProbe(dir.file("top.bmp"), IMAGE_CODEC_BMP));
    EXPECT_EQ(info.getHeight(), -100);
    ASSERT_TRUE(info.openAndProbe(dir.file("wide.png"), IMAGE_CODEC_PNG));
    EXPECT_EQ(info.getWidth(), 1000);
    EXPECT_EQ(info.getHeight(), 2);
    ASSERT_TRUE(info.openAndProbe(dir.file("text.tga"), IMAGE_CODEC_TGA));
    EXPECT_EQ(info.getWidth(), 'a' + 256 * 'n');
}

TEST(VXImageDimensionsInfoTest, FailuresReportTextAndKey)
{
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::writeFile(dir.file("empty"), ""));
    ASSERT_TRUE(vxtest::writeFile(dir.file("short"), std::string(15, 'x')));
    ASSERT_TRUE(vxtest::writeFile(dir.file("png"), fixtureBytes("png_rgb.png")));
    ASSERT_TRUE(vxtest::writeFile(dir.file("bmp"), fixtureBytes("bmp_rgb.bmp")));
    const std::string jpeg = fixtureBytes("jpeg_rgb.jpg");
    ASSERT_TRUE(vxtest::writeFile(dir.file("cut.jpg"), jpeg.substr(0, 40)));

    struct Case
    {
        std::string file;
        int8_t codec;
        const char* log;
        std::string lastError;
        const char* warning;
    };
    const Case cases[] = {
        {dir.file("missing"), IMAGE_CODEC_PNG, "", "Unable to open file for reading FILE: " + dir.file("missing"), ""},
        {dir.file("empty"), IMAGE_CODEC_TGA, "", "File is empty FILE: " + dir.file("empty"), "texture_load_empty_file"},
        {dir.file("empty"), IMAGE_CODEC_J2C, "", "File is empty FILE: " + dir.file("empty"), "texture_load_empty_file"},
        {dir.file("short"), IMAGE_CODEC_TGA, "Premature end of file", "", ""},
        {dir.file("png"), IMAGE_CODEC_BMP, "Not a BMP", "", "texture_load_format_error"},
        {dir.file("png"), IMAGE_CODEC_JPEG, "Not a JPEG", "", "texture_load_format_error"},
        {dir.file("bmp"), IMAGE_CODEC_PNG, "Not a PNG", "", "texture_load_format_error"},
        {dir.file("cut.jpg"), IMAGE_CODEC_JPEG, "Libjpeg has encountered an error!", "", ""},
        {dir.file("png"), IMAGE_CODEC_J2C, "", "", ""},
    };
    for (const Case& c : cases)
    {
        vxtest::LogCapture log;
        VXImageDimensionsInfo info;
        EXPECT_FALSE(info.openAndProbe(c.file, c.codec)) << c.file;
        EXPECT_TRUE(log.contains(c.log)) << c.log;
        EXPECT_EQ(info.getLastError(), c.lastError);
        EXPECT_EQ(info.getWarning(), c.warning);
        EXPECT_EQ(info.getWidth(), 0);
    }
}
