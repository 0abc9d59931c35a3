// Tests of filter programs: colour transforms, the stencil, lookup tables, convolutions and bad programs.
#include "vximagefilter.h"

#include "vxlogcapture.h"
#include "vxsdserialize.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
VXPointer<VXImageRaw> solid(uint16_t width, uint16_t height, uint8_t r, uint8_t g, uint8_t b, int8_t components = 3)
{
    VXPointer<VXImageRaw> raw = new VXImageRaw(width, height, components);
    raw->clear(r, g, b, 200);
    return raw;
}

VXSD command(std::initializer_list<VXSD> parts)
{
    VXSD c = VXSD::emptyArray();
    for (const VXSD& part : parts)
    {
        c.append(VXSD(part));
    }
    return c;
}

VXSD program(std::initializer_list<VXSD> commands)
{
    VXSD p = VXSD::emptyArray();
    for (const VXSD& c : commands)
    {
        p.append(VXSD(c));
    }
    return p;
}

const uint8_t* pixelAt(const VXPointer<VXImageRaw>& raw, int x, int y)
{
    return raw->getData() + (size_t(y) * raw->getWidth() + x) * raw->getComponents();
}

TEST(VXImageFilterTest, GrayscaleAndItsStencilledBlend)
{
    VXPointer<VXImageRaw> red = solid(2, 2, 255, 0, 0, 4);
    VXImageFilter(program({command({"grayscale"})})).executeFilter(red);
    EXPECT_EQ(pixelAt(red, 1, 1)[0], 54);
    EXPECT_EQ(pixelAt(red, 1, 1)[1], 54);
    EXPECT_EQ(pixelAt(red, 1, 1)[3], 200) << "alpha untouched";

    VXPointer<VXImageRaw> half = solid(2, 2, 255, 0, 0);
    VXImageFilter(program({command({"stencil", "uniform", "blend", 0, 0.5}), command({"grayscale"})}))
        .executeFilter(half);
    EXPECT_EQ(pixelAt(half, 0, 0)[0], 154); // 255 / 2 + 54 / 2
    EXPECT_EQ(pixelAt(half, 0, 0)[1], 27);
}

TEST(VXImageFilterTest, VignetteIsFullAtTheCentreAndOneOverEAtTheCorners)
{
    VXPointer<VXImageRaw> image = solid(64, 64, 255, 0, 0);
    VXImageFilter filter(
        program({command({"stencil", "vignette", "blend", 0, 1, 0, 0, 1, 1}), command({"grayscale"})}));
    filter.executeFilter(image);
    EXPECT_EQ(pixelAt(image, 32, 32)[0], 54);
    // 255 (1 - a) + 54 a with a = e^-1
    const float a = std::exp(-1.f);
    EXPECT_NEAR(pixelAt(image, 0, 0)[0], 255.f * (1.f - a) + 54.f * a, 1.0f);
}

TEST(VXImageFilterTest, SepiaSaturateAndRotateFollowTheirMatrices)
{
    VXPointer<VXImageRaw> image = solid(1, 1, 100, 150, 200);
    VXImageFilter(program({command({"sepia"})})).executeFilter(image);
    EXPECT_EQ(pixelAt(image, 0, 0)[0], int(0.3588f * 100 + 0.7044f * 150 + 0.1368f * 200));
    EXPECT_EQ(pixelAt(image, 0, 0)[2], int(0.2392f * 100 + 0.4696f * 150 + 0.0912f * 200));

    // Saturation 1 and a rotation by 0 degrees leave colours (almost) as they were; saturation 0 makes grey.
    for (const VXSD& p : {program({command({"saturate", 1})}), program({command({"rotate", 0})})})
    {
        VXPointer<VXImageRaw> same = solid(1, 1, 100, 150, 200);
        VXImageFilter(p).executeFilter(same);
        EXPECT_NEAR(pixelAt(same, 0, 0)[0], 100, 1);
        EXPECT_NEAR(pixelAt(same, 0, 0)[2], 200, 1);
    }
    VXPointer<VXImageRaw> grey = solid(1, 1, 100, 150, 200);
    VXImageFilter(program({command({"saturate", 0})})).executeFilter(grey);
    EXPECT_NEAR(pixelAt(grey, 0, 0)[0], pixelAt(grey, 0, 0)[2], 1);
}

TEST(VXImageFilterTest, LookupTableCommands)
{
    struct Case
    {
        VXSD program;
        uint8_t in;
        uint8_t expected;
    } cases[] = {
        {program({command({"brighten", 0.1, 1, 1, 1})}), 100, 125},
        {program({command({"darken", 0.1, 1, 1, 1})}), 100, 75},
        {program({command({"brighten", 0.5, 0, 0, 0})}), 100, 100}, // no amount, no change
        {program({command({"contrast", 2, 1, 1, 1})}), 100, 72},    // 100 x 2 - 128
        {program({command({"colorize", 1, 1, 1, 0.5, 0.5, 0.5})}), 100, 177},
        {program({command({"gamma", 1, 1, 1, 1})}), 100, 100},
    };
    for (const Case& c : cases)
    {
        VXPointer<VXImageRaw> image = solid(2, 2, c.in, c.in, c.in);
        VXImageFilter(c.program).executeFilter(image);
        EXPECT_EQ(pixelAt(image, 1, 0)[1], c.expected) << c.program;
    }
}

TEST(VXImageFilterTest, PosterizeClampsItsLevels)
{
    auto distinct = [](int levels)
    {
        VXPointer<VXImageRaw> ramp = new VXImageRaw(256, 1, 3);
        for (int x = 0; x < 256; ++x)
        {
            uint8_t* p = ramp->getData() + x * 3;
            p[0] = p[1] = p[2] = uint8_t(x);
        }
        VXImageFilter(program({command({"posterize", levels, 1, 1, 1})})).executeFilter(ramp);
        std::set<int> values;
        for (int x = 0; x < 256; ++x)
        {
            values.insert(ramp->getData()[x * 3]);
        }
        return values.size();
    };
    EXPECT_EQ(distinct(1), 2u);
    EXPECT_EQ(distinct(2), 2u);
    EXPECT_GT(distinct(300), 100u);
    EXPECT_EQ(distinct(300), distinct(255));
}

TEST(VXImageFilterTest, LinearizeStretchesTheUsedRange)
{
    VXPointer<VXImageRaw> image = new VXImageRaw(100, 1, 3);
    for (int x = 0; x < 100; ++x)
    {
        uint8_t* p = image->getData() + x * 3;
        p[0] = p[1] = p[2] = uint8_t(100 + x / 2); // 100..149
    }
    VXImageFilter(program({command({"linearize", 0.01, 1, 1, 1})})).executeFilter(image);
    EXPECT_EQ(image->getData()[0], 0);
    EXPECT_GE(image->getData()[99 * 3], 250);
}

TEST(VXImageFilterTest, BlurKeepsUniformInsidesAndBlackensTheBorder)
{
    VXPointer<VXImageRaw> image = solid(5, 4, 90, 90, 90);
    VXImageFilter(program({command({"blur"})})).executeFilter(image);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            const bool border = x == 0 || y == 0 || x == 4 || y == 3;
            EXPECT_EQ(pixelAt(image, x, y)[0], border ? 0 : 90) << x << "," << y;
        }
    }
    // Gradient of a uniform image: nothing inside.
    VXPointer<VXImageRaw> flat = solid(4, 4, 90, 90, 90);
    VXImageFilter(program({command({"gradient"})})).executeFilter(flat);
    EXPECT_EQ(pixelAt(flat, 1, 1)[0], 0);
    VXPointer<VXImageRaw> sharp = solid(4, 4, 90, 90, 90);
    VXImageFilter(program({command({"convolve", 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0})})).executeFilter(sharp);
    EXPECT_EQ(pixelAt(sharp, 1, 1)[0], 90) << "identity kernel";
}

TEST(VXImageFilterTest, UnknownCommandsAreSkippedAndOddProgramsDoNoHarm)
{
    vxtest::LogCapture log;
    VXPointer<VXImageRaw> image = solid(3, 3, 255, 0, 0);
    VXImageFilter(program({command({"melt"}), command({"grayscale"})})).executeFilter(image);
    EXPECT_TRUE(log.contains("Filter unknown, cannot execute filter command : melt"));
    EXPECT_EQ(pixelAt(image, 0, 0)[0], 54);

    // Degenerate parameters: a gradient of no length, a vignette of no width, no screen period, gamma 0.
    VXPointer<VXImageRaw> odd = solid(8, 8, 120, 60, 30);
    VXImageFilter(program({command({"stencil", "gradient", "add", -5, 5}), command({"screen", "line", 0, 45}),
                           command({"stencil", "vignette", "fade", 0, 1, 0, 0, 0, 0}), command({"gamma", 0, 1, 1, 1}),
                           command({"stencil", "scanlines", "add_back", 0, 1}), command({"screen", "2Dsine", 0.1, 30}),
                           command({"convolve", 1, 1}), command({"colortransform", 1e30, -1e30}),
                           command({"posterize", -4, 1e20, 0, 0}), command({"linearize", 7})}))
        .executeFilter(odd);

    // Fewer than three components: untouched.
    VXPointer<VXImageRaw> mono = new VXImageRaw(2, 2, 1);
    mono->clear(77);
    VXImageFilter(program({command({"grayscale"})})).executeFilter(mono);
    EXPECT_EQ(mono->getData()[0], 77);
}

TEST(VXImageFilterTest, ProgramsComeFromXmlFiles)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("grey.xml");
    std::ostringstream xml;
    VXSDSerialize::toXML(program({command({"grayscale"})}), xml);
    vxtest::writeFile(path, xml.str());
    VXImageFilter filter(path);
    ASSERT_EQ(filter.getProgram().size(), 1u);
    VXPointer<VXImageRaw> image = solid(1, 1, 255, 0, 0);
    filter.executeFilter(image);
    EXPECT_EQ(pixelAt(image, 0, 0)[0], 54);

    VXImageFilter missing(dir.file("none.xml"));
    EXPECT_EQ(missing.getProgram().size(), 0u);
    vxtest::writeFile(dir.file("bad.xml"), "<not closed");
    VXImageFilter bad(dir.file("bad.xml"));
    VXPointer<VXImageRaw> kept = solid(1, 1, 255, 0, 0);
    bad.executeFilter(kept);
    EXPECT_EQ(pixelAt(kept, 0, 0)[0], 255);
}
} // namespace
