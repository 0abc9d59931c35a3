// Codecs decoding on several threads at once: per-call library state and per-thread last errors.
#include "vximagetestutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vximagetest;

TEST(VXImageCodecThreadsTest, DecodesOnManyThreadsKeepTheirOwnErrors)
{
    const std::string jpeg = fixtureBytes("jpeg_rgb.jpg");
    const std::string png = fixtureBytes("png_rgba.png");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back(
            [&, t]()
            {
                for (int i = 0; i < 30; ++i)
                {
                    // Odd threads feed broken data: their library errors must neither end nor disturb the others.
                    const bool broken = (t % 2) == 1;
                    const int8_t codec = (i % 2) ? IMAGE_CODEC_JPEG : IMAGE_CODEC_PNG;
                    const std::string& good = codec == IMAGE_CODEC_JPEG ? jpeg : png;
                    VXPointer<VXImageFormatted> image =
                        imageWithBytes(codec, broken ? "xx" + good.substr(2, good.size() / 2) : good);
                    image->updateData();
                    VXPointer<VXImageRaw> raw = new VXImageRaw();
                    image->decode(raw, 0.f);
                    const bool clean = VXImageFormatted::lastErrorText() == "No Error";
                    if (clean == broken || (!broken && raw->getWidth() == 0))
                    {
                        ++failures;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}
