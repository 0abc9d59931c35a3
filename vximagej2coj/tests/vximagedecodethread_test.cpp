// Tests of the image decode service with JPEG 2000 textures: handles, responders, auxiliary channels, shut-down.
#include "vximagedecodethread.h"
#include "vximagej2coj.h"

#include "vxerrorcontrol.h"
#include "vxlogcapture.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
struct Result
{
    bool success = false;
    std::string error;
    VXPointer<VXImageRaw> raw;
    VXPointer<VXImageRaw> aux;
    uint32_t handle = 0;
};

class CollectingResponder : public VXImageDecodeThread::Responder
{
public:
    void decodeFinished(bool success, const std::string& error, VXImageRaw* raw, VXImageRaw* aux,
                        uint32_t handle) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Result r;
        r.success = success;
        r.error = error;
        r.raw = raw;
        r.aux = aux;
        r.handle = handle;
        mResults.push_back(r);
        mDone.notify_all();
    }

    std::vector<Result> waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait_for(lock, std::chrono::seconds(30), [&] { return mResults.size() >= count; });
        return mResults;
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    std::vector<Result> mResults;
};

VXPointer<VXImageFormatted> texture(const std::string& name)
{
    const std::string bytes = vxtest::readFile(vx_test_data(name));
    VXPointer<VXImageFormatted> image = VXImageFormatted::createForCodec(IMAGE_CODEC_J2C);
    auto* data = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    image->takeData(data, int32_t(bytes.size()));
    return image;
}

class VXImageDecodeThreadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VXImageJ2COJ::registerCodec(); }
};

TEST_F(VXImageDecodeThreadTest, DecodesAtTheRequestedOrOwnLevelAndReportsToTheResponder)
{
    VXImageDecodeThread service(2);
    VXPointer<CollectingResponder> responder = new CollectingResponder();
    EXPECT_EQ(service.decodeImage(texture("rgb256_comment.j2c"), 2, false, responder.get()), 1u);
    // The image's own level follows from how much of the codestream it holds.
    VXPointer<VXImageFormatted> own = texture("rgba256.j2c");
    EXPECT_EQ(service.decodeImage(own, -1, false, responder.get()), 2u);
    const std::vector<Result> results = responder->waitFor(2);
    ASSERT_EQ(results.size(), 2u);
    for (const Result& r : results)
    {
        ASSERT_TRUE(r.success) << r.error;
        ASSERT_TRUE(r.raw.notNull());
        if (r.handle == 1)
        {
            EXPECT_EQ(r.raw->getWidth(), 64);
            EXPECT_EQ(r.raw->getComponents(), 3);
        }
        else
        {
            EXPECT_EQ(r.raw->getWidth(), 256 >> own->getDiscardLevel());
            EXPECT_EQ(r.raw->getComponents(), 4);
        }
    }
}

TEST_F(VXImageDecodeThreadTest, AuxiliaryChannelOfAFourComponentTextureFailsButKeepsTheMainDecode)
{
    VXImageDecodeThread service(1);
    VXPointer<CollectingResponder> responder = new CollectingResponder();
    ASSERT_NE(service.decodeImage(texture("rgba256.j2c"), 0, true, responder.get()), 0u);
    const std::vector<Result> results = responder->waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].success);
    ASSERT_TRUE(results[0].raw.notNull());
    EXPECT_EQ(results[0].raw->getWidth(), 256);
}

TEST_F(VXImageDecodeThreadTest, DamagedImagesReportFailure)
{
    VXImageDecodeThread service(1);
    VXPointer<CollectingResponder> responder = new CollectingResponder();
    VXPointer<VXImageFormatted> damaged = VXImageFormatted::createForCodec(IMAGE_CODEC_J2C);
    auto* data = static_cast<uint8_t*>(std::malloc(64));
    std::memset(data, 0xAB, 64);
    damaged->takeData(data, 64);
    service.decodeImage(damaged, 0, false, responder.get());
    const std::vector<Result> results = responder->waitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].success);
}

TEST_F(VXImageDecodeThreadTest, HandlesSkipZeroAndAClosedPoolRefuses)
{
    VXImageDecodeThread service(1);
    service.setRequestCounter(0xFFFFFFFFu);
    EXPECT_EQ(service.decodeImage(VXPointer<VXImageFormatted>(), 0, false, VXPointer<VXImageDecodeThread::Responder>()),
              1u);
    service.closePool();
    VXError::setDefaultLevel(VXError::LEVEL_DEBUG);
    vxtest::LogCapture log;
    EXPECT_EQ(service.decodeImage(texture("rgba256.j2c"), 0, false, VXPointer<VXImageDecodeThread::Responder>()), 0u);
    VXError::setDefaultLevel(VXError::LEVEL_INFO);
    EXPECT_TRUE(log.contains("Tried to start decoding on shutdown")) << log.text();
    EXPECT_EQ(service.pendingCount(), 0u);
}
TEST(VXImageDecodeThreadWidthTest, StartUpWidthFollowsCoresAndSettings)
{
    const struct
    {
        int32_t cores;
        int32_t emulate;
        int32_t setting;
        int32_t width;
    } cases[] = {
        {16, 0, 0, 8}, {8, 0, 0, 4},  {6, 0, 0, 2},    {4, 0, 0, 2},   {16, 6, 0, 2},
        {4, 16, 0, 2}, {16, 0, 3, 3}, {16, 0, 99, 32}, {16, 0, -5, 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VXImageDecodeThread::configuredWidth(c.cores, c.emulate, c.setting), c.width)
            << c.cores << " " << c.emulate << " " << c.setting;
    }
}
} // namespace
