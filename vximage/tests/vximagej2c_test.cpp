// Tests of the JPEG 2000 image's size estimates and of its behaviour without data or without an engine.
#include "vximagej2c.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
struct EstimateCase
{
    uint16_t width;
    uint16_t height;
    int32_t level;
    int32_t bytes;
};

TEST(VXImageJ2CTest, SizeEstimatesFollowTheCodeBlockLayers)
{
    const EstimateCase cases[] = {
        {0, 0, 0, 2648},     {0, 0, 5, 2648},     {64, 64, 0, 2648},    {64, 64, 3, 2648},
        {128, 128, 0, 4696}, {128, 128, 5, 2648}, {128, 128, -1, 4696}, // clamped to level 0
        {128, 128, 9, 2648},                                            // clamped to level 5
    };
    for (const EstimateCase& c : cases)
    {
        VXPointer<VXImageJ2C> image = new VXImageJ2C();
        image->setDimensions(c.width, c.height, 3);
        EXPECT_EQ(image->calcDataSize(c.level), c.bytes) << c.width << "x" << c.height << " level " << c.level;
    }
    // Larger images cost more at fine levels, never less.
    EXPECT_GT(VXImageJ2C::estimateBytes(1024, 1024, 0, 0.125f), VXImageJ2C::estimateBytes(1024, 1024, 2, 0.125f));
    EXPECT_EQ(VXImageJ2C::estimateBytes(65535, 65535, 0, 1000.f), INT32_MAX);
}

TEST(VXImageJ2CTest, DiscardLevelForBytesNeedsThePercentageOfALevel)
{
    VXPointer<VXImageJ2C> image = new VXImageJ2C();
    image->setDimensions(1024, 1024, 4);
    EXPECT_EQ(image->discardLevelForBytes(0), 5);
    EXPECT_EQ(image->discardLevelForBytes(image->calcDataSize(0)), 0);
    const int32_t level2 = image->calcDataSize(2);
    const int32_t percent = VXImageFormatted::minimalReverseByteRangePercent();
    EXPECT_EQ(image->discardLevelForBytes(int32_t(int64_t(level2) * percent / 100)), 2);
    EXPECT_EQ(image->discardLevelForBytes(1), 5);

    // The cache follows the area.
    image->setDimensions(64, 64, 4);
    EXPECT_EQ(image->calcDataSize(0), 2648);
}

TEST(VXImageJ2CTest, TooLittleDataIsUninitialised)
{
    VXPointer<VXImageJ2C> image = new VXImageJ2C();
    EXPECT_FALSE(image->updateData());
    EXPECT_EQ(image->getLastError(), "VXImageJ2C uninitialized");
    EXPECT_EQ(VXImageFormatted::lastErrorText(), "VXImageJ2C uninitialized");

    auto* data = static_cast<uint8_t*>(std::malloc(8));
    std::memset(data, 0xFF, 8);
    image->takeData(data, 8);
    VXPointer<VXImageRaw> raw = new VXImageRaw(4, 4, 3);
    // Reported done, with the raw image left as it was.
    EXPECT_TRUE(image->decode(raw, 0.f));
    EXPECT_FALSE(raw->isBufferInvalid());
    EXPECT_EQ(raw->getWidth(), 4);
}

TEST(VXImageJ2CTest, LoadFileAndCheckReportsFileErrors)
{
    VXPointer<VXImageJ2C> image = new VXImageJ2C();
    EXPECT_FALSE(image->loadFileAndCheck("/nonexistent/texture.j2c"));
    EXPECT_EQ(image->getLastError(), "Unable to open file for reading FILE: /nonexistent/texture.j2c");
    EXPECT_FALSE(image->loadFileAndCheck("/dev/null"));
}
} // namespace
