// Tests of raw image buffers: allocation limits, resampling, copies, flips, mips and power-of-two sizes.
#include "vximage.h"

#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
VXPointer<VXImageRaw> makeImage(uint16_t w, uint16_t h, int8_t c, std::vector<uint8_t> pixels)
{
    VXPointer<VXImageRaw> image = new VXImageRaw(w, h, c);
    EXPECT_EQ(size_t(image->getDataSize()), pixels.size());
    memcpy(image->getData(), pixels.data(), pixels.size());
    return image;
}

std::vector<uint8_t> pixelsOf(const VXImageRaw* image)
{
    const uint8_t* data = image->getData();
    return std::vector<uint8_t>(data, data + image->getDataSize());
}
} // namespace

TEST(VXImageRawTest, AllocationLimits)
{
    VXPointer<VXImageRaw> image = new VXImageRaw();
    {
        vxtest::LogCapture log;
        EXPECT_EQ(image->allocateData(0), nullptr);
        EXPECT_TRUE(log.contains("VXImageBase::allocateData: bad size: 0"));
        EXPECT_TRUE(image->hasInvalidBuffer());
        EXPECT_EQ(image->getData(), nullptr);
    }
    {
        vxtest::LogCapture log;
        EXPECT_EQ(image->allocateData(-1), nullptr);
        EXPECT_TRUE(log.contains("VXImageBase::allocateData called with bad dimensions: 0x0x0"));
    }
    const int32_t before = VXImageBase::badAllocationCount();
    EXPECT_EQ(image->allocateData(VX_IMAGE_MAX_ALLOCATION + 1), nullptr);
    EXPECT_EQ(VXImageBase::badAllocationCount(), before + 1);

    EXPECT_NE(image->allocateData(VX_IMAGE_MAX_ALLOCATION), nullptr);
    EXPECT_EQ(image->getDataSize(), VX_IMAGE_MAX_ALLOCATION);
    image->deleteData();

    image->setAllowOversize(true);
    EXPECT_NE(image->allocateData(VX_IMAGE_MAX_ALLOCATION + 1), nullptr);
    image->deleteData();
    EXPECT_NE(image->allocateData(0), nullptr);
    EXPECT_EQ(image->getDataSize(), 0);
    EXPECT_FALSE(image->hasInvalidBuffer());
    image->deleteData();
}

TEST(VXImageRawTest, ForcedAllocationFailureIsRefusedOnce)
{
    VXPointer<VXImageRaw> image = new VXImageRaw();
    image->setDimensions(4, 4, 3);
    VXImageBase::failNextAllocation();
    vxtest::LogCapture log;
    EXPECT_EQ(image->allocateData(), nullptr);
    EXPECT_TRUE(log.contains("Failed to allocate image data size [48]"));
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_TRUE(image->hasInvalidBuffer());
    EXPECT_TRUE(image->reshape(4, 4, 3));
}

TEST(VXImageRawTest, ReshapeRefusesUnstorableSizes)
{
    VXPointer<VXImageRaw> image = new VXImageRaw(2, 2, 3);
    EXPECT_FALSE(image->reshape(70000, 2, 3));
    EXPECT_TRUE(image->hasInvalidBuffer());
    // 65535 x 65535 x 4 passes the storable test but not the allocation limit.
    EXPECT_FALSE(image->reshape(65535, 65535, 4));
    EXPECT_TRUE(image->reshape(3, 1, 1));
    EXPECT_EQ(image->getDataSize(), 3);
}

TEST(VXImageRawTest, ReshapeKeepsContentsWhenUnchanged)
{
    VXPointer<VXImageRaw> image = makeImage(2, 1, 1, {7, 9});
    EXPECT_TRUE(image->reshape(2, 1, 1));
    EXPECT_EQ(pixelsOf(image), (std::vector<uint8_t>{7, 9}));
}

TEST(VXImageRawTest, UpscaleOnePixelRepeatsIt)
{
    for (int8_t c : {1, 3, 4})
    {
        std::vector<uint8_t> px = {10, 20, 30, 40};
        px.resize(size_t(c));
        VXPointer<VXImageRaw> image = makeImage(1, 1, c, px);
        ASSERT_TRUE(image->scale(4, 4));
        ASSERT_EQ(image->getWidth(), 4);
        const std::vector<uint8_t> out = pixelsOf(image);
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i], px[i % size_t(c)]);
        }
    }
}

TEST(VXImageRawTest, ResampleKeepsUniformValuesInEveryAxisMix)
{
    struct Case
    {
        uint16_t sw, sh, dw, dh;
    };
    const Case cases[] = {{4, 4, 1, 1}, {4, 4, 8, 8}, {5, 3, 2, 7}, {3, 9, 11, 2}, {7, 5, 3, 2}, {1, 6, 4, 1}};
    for (const Case& t : cases)
    {
        VXPointer<VXImageRaw> image = new VXImageRaw(t.sw, t.sh, 3);
        image->clear(200, 200, 200);
        ASSERT_TRUE(image->scale(t.dw, t.dh)) << t.sw << "x" << t.sh;
        for (uint8_t v : pixelsOf(image))
        {
            // Box weights sum to the whole, so a uniform image keeps its value (truncation may lose one step).
            EXPECT_NEAR(v, 200, 1) << t.sw << "x" << t.sh << " -> " << t.dw << "x" << t.dh;
        }
    }
    VXPointer<VXImageRaw> exact = new VXImageRaw(4, 4, 1);
    exact->clear(200);
    ASSERT_TRUE(exact->scale(1, 1));
    EXPECT_EQ(pixelsOf(exact), (std::vector<uint8_t>{200}));
}

TEST(VXImageRawTest, ResampleInterpolatesBetweenNeighbours)
{
    VXPointer<VXImageRaw> image = makeImage(2, 1, 1, {0, 255});
    ASSERT_TRUE(image->scale(4, 1));
    const std::vector<uint8_t> out = pixelsOf(image);
    EXPECT_EQ(out.front(), 0);
    EXPECT_EQ(out.back(), 255);
    EXPECT_LT(out[1], out[2]);
}

TEST(VXImageRawTest, ScaleRefusals)
{
    VXPointer<VXImageRaw> two = new VXImageRaw(2, 2, 2);
    vxtest::LogCapture log;
    EXPECT_FALSE(two->scale(4, 4));
    EXPECT_TRUE(log.contains("Invalid getComponents value (2)"));
    EXPECT_EQ(two->scaled(4, 4), nullptr);

    VXPointer<VXImageRaw> same = makeImage(1, 2, 1, {1, 2});
    EXPECT_TRUE(same->scale(1, 2));
    EXPECT_EQ(pixelsOf(same), (std::vector<uint8_t>{1, 2}));
}

TEST(VXImageRawTest, ScaleWithoutDataPadsWithZeros)
{
    VXPointer<VXImageRaw> image = makeImage(2, 2, 1, {1, 2, 3, 4});
    ASSERT_TRUE(image->scale(3, 3, false));
    EXPECT_EQ(pixelsOf(image), (std::vector<uint8_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
    ASSERT_TRUE(image->scale(1, 1, false));
    EXPECT_EQ(pixelsOf(image), (std::vector<uint8_t>{1}));
}

TEST(VXImageRawTest, ScaledMakesNewImage)
{
    VXPointer<VXImageRaw> image = new VXImageRaw(8, 8, 4);
    image->clear(1, 2, 3, 4);
    VXPointer<VXImageRaw> small = image->scaled(2, 2);
    ASSERT_TRUE(small.notNull());
    EXPECT_EQ(small->getWidth(), 2);
    EXPECT_EQ(pixelsOf(small), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(image->getWidth(), 8);
}

TEST(VXImageRawTest, PowerOfTwoHelpers)
{
    EXPECT_EQ(VXImageRaw::biasedPowerOfTwo(100, 2048), 64);
    EXPECT_EQ(VXImageRaw::biasedPowerOfTwo(120, 2048), 128);
    EXPECT_EQ(VXImageRaw::biasedPowerOfTwo(5000, 4096), 4096);
    EXPECT_EQ(VXImageRaw::biasedPowerOfTwo(1, 4096), 4);
    EXPECT_EQ(VXImageRaw::powerOfTwoAtLeast(3), 4);
    EXPECT_EQ(VXImageRaw::powerOfTwoAtLeast(5), 8);
    EXPECT_EQ(VXImageRaw::powerOfTwoAtLeast(64), 64);
    EXPECT_EQ(VXImageRaw::powerOfTwoAtLeast(9000), 4096);
    EXPECT_EQ(VXImageRaw::powerOfTwoAtMost(100), 64);
    EXPECT_EQ(VXImageRaw::powerOfTwoAtMost(1), 4);

    VXPointer<VXImageRaw> image = new VXImageRaw(100, 5, 3);
    image->clear(9, 9, 9);
    image->growToPowerOfTwo();
    EXPECT_EQ(image->getWidth(), 128);
    EXPECT_EQ(image->getHeight(), 8);
    image->roundToPowerOfTwo();
    EXPECT_EQ(image->getWidth(), 128);
}

TEST(VXImageRawTest, CopyConvertsComponents)
{
    VXPointer<VXImageRaw> rgb = makeImage(1, 1, 3, {1, 2, 3});
    VXPointer<VXImageRaw> rgba = new VXImageRaw(1, 1, 4);
    rgba->copy(rgb);
    EXPECT_EQ(pixelsOf(rgba), (std::vector<uint8_t>{1, 2, 3, 255}));

    VXPointer<VXImageRaw> back = new VXImageRaw(1, 1, 3);
    VXPointer<VXImageRaw> src4 = makeImage(1, 1, 4, {4, 5, 6, 7});
    back->copy(src4);
    EXPECT_EQ(pixelsOf(back), (std::vector<uint8_t>{4, 5, 6}));

    VXPointer<VXImageRaw> bigger = new VXImageRaw(2, 2, 4);
    bigger->copy(rgb);
    EXPECT_EQ(pixelsOf(bigger), (std::vector<uint8_t>{1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255}));

    // One component into three is not a conversion the copy knows: nothing changes.
    VXPointer<VXImageRaw> grey = makeImage(1, 1, 1, {50});
    VXPointer<VXImageRaw> target = makeImage(1, 1, 3, {0, 0, 0});
    target->copy(grey);
    EXPECT_EQ(pixelsOf(target), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(VXImageRawTest, CopyScaledRefusesMismatchedComponents)
{
    VXPointer<VXImageRaw> rgb = makeImage(1, 1, 3, {1, 2, 3});
    VXPointer<VXImageRaw> grey = makeImage(2, 1, 1, {0, 0});
    vxtest::LogCapture log;
    grey->copyScaled(rgb);
    EXPECT_TRUE(log.contains("ASSERT (src->getComponents() == dst->getComponents())"));
    EXPECT_EQ(pixelsOf(grey), (std::vector<uint8_t>{0, 0}));
}

TEST(VXImageRawTest, ValidateReportsBothSides)
{
    VXPointer<VXImageRaw> empty = new VXImageRaw();
    VXPointer<VXImageRaw> good = new VXImageRaw(1, 1, 1);
    vxtest::LogCapture log;
    EXPECT_FALSE(VXImageRaw::validateSrcAndDst("Caller", nullptr, empty));
    EXPECT_TRUE(log.contains("Caller: Source: Null pointer; Destination: Invalid buffer."));
    EXPECT_TRUE(VXImageRaw::validateSrcAndDst("Caller", good, good));
}

TEST(VXImageRawTest, UnscaledAlphaMask)
{
    VXPointer<VXImageRaw> mask = makeImage(2, 1, 1, {10, 250});
    VXPointer<VXImageRaw> image = new VXImageRaw(2, 1, 4);
    const uint8_t fill[3] = {1, 2, 3};
    image->copyUnscaledAlphaMask(mask, fill);
    EXPECT_EQ(pixelsOf(image), (std::vector<uint8_t>{1, 2, 3, 10, 1, 2, 3, 250}));
}

TEST(VXImageRawTest, FlipAndAlphaTests)
{
    VXPointer<VXImageRaw> image = makeImage(1, 3, 1, {1, 2, 3});
    image->flipVertically();
    EXPECT_EQ(pixelsOf(image), (std::vector<uint8_t>{3, 2, 1}));
    VXPointer<VXImageRaw> oneRow = makeImage(2, 1, 1, {1, 2});
    oneRow->flipVertically();
    EXPECT_EQ(pixelsOf(oneRow), (std::vector<uint8_t>{1, 2}));

    VXPointer<VXImageRaw> rgba = makeImage(2, 1, 4, {1, 2, 3, 255, 4, 5, 6, 255});
    EXPECT_FALSE(rgba->hasTranslucentPixels());
    EXPECT_TRUE(rgba->dropOpaqueAlpha());
    EXPECT_EQ(rgba->getComponents(), 3);
    EXPECT_EQ(pixelsOf(rgba), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(rgba->dropOpaqueAlpha());

    VXPointer<VXImageRaw> seeThrough = makeImage(1, 1, 4, {1, 2, 3, 254});
    EXPECT_TRUE(seeThrough->hasTranslucentPixels());
    EXPECT_FALSE(seeThrough->dropOpaqueAlpha());
}

TEST(VXImageRawTest, ClearOnInvalidBufferWarns)
{
    VXPointer<VXImageRaw> image = new VXImageRaw();
    vxtest::LogCapture log;
    image->clear(1, 2, 3, 4);
    EXPECT_TRUE(log.contains("Invalid image buffer"));
}

TEST(VXImageRawTest, GenerateMipAveragesBlocks)
{
    const uint8_t in[16] = {0, 4, 8, 12, 1, 1, 1, 1, 2, 2, 3, 3, 2, 3, 3, 3};
    uint8_t out[4] = {};
    VXImageBase::generateMip(in, out, 2, 2, 1);
    EXPECT_EQ(out[0], (0 + 4 + 1 + 1) >> 2);
    EXPECT_EQ(out[1], (8 + 12 + 1 + 1) >> 2);
    EXPECT_EQ(out[3], (3 + 3 + 3 + 3) >> 2);
    vxtest::LogCapture log;
    VXImageBase::generateMip(in, out, 1, 1, 5);
    EXPECT_TRUE(log.contains("generateMmip called with bad num channels: 5"));
}

TEST(VXImageRawTest, WritableCopyOnlyWhenShared)
{
    VXPointer<VXImageRaw> image = makeImage(1, 1, 1, {5});
    EXPECT_EQ(image->writableCopy().get(), image.get());
    VXPointer<VXImageRaw> other = image;
    VXPointer<VXImageRaw> copy = image->writableCopy();
    EXPECT_NE(copy.get(), image.get());
    EXPECT_EQ(pixelsOf(copy), (std::vector<uint8_t>{5}));
}

TEST(VXImageRawTest, AdoptAndDetach)
{
    VXPointer<VXImageRaw> image = new VXImageRaw();
    uint8_t* buffer = static_cast<uint8_t*>(malloc(6));
    image->adoptBuffer(buffer, 2, 1, 3);
    EXPECT_EQ(image->getData(), buffer);
    EXPECT_EQ(image->getDataSize(), 6);
    image->detachBuffer();
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getWidth(), 0);
    free(buffer);
}

TEST(VXImageRawTest, SanityCheckAndDumpReportTheFields)
{
    VXPointer<VXImageRaw> image = new VXImageRaw(2, 1, 3);
    {
        vxtest::LogCapture log;
        image->sanityCheck();
        image->dump();
        EXPECT_FALSE(log.contains("Failed VXImageBase::sanityCheck"));
        EXPECT_TRUE(log.contains("VXImageBase mComponents 3 mData "));
        EXPECT_TRUE(log.contains(" mDataSize 6 mWidth 2 mHeight 1"));
    }
    image->setDimensions(5000, 1, 3);
    vxtest::LogCapture log;
    image->sanityCheck();
    EXPECT_TRUE(log.contains("Failed VXImageBase::sanityCheck width 5000height 1datasize 6components 3data "));
}
