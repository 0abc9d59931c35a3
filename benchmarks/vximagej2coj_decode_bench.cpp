// JPEG 2000 decoding of a 1024 x 1024 texture at discard levels 0, 2 and 4 through our engine, against the same
// codestream decoded by OpenJPEG called directly; the codestream check alone; a decode of only the first bytes;
// and the decode pool's speed-up on a batch of textures with 8 threads against 1.
#include "vximagedecodethread.h"
#include "vximagej2coj.h"
#include "vxj2cstreamcheck.h"

#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A lossy texture made by our encoder (layers and resolutions as uploads get them) from a smooth pattern with
// some detail, so the code blocks are not trivially empty.
const std::vector<uint8_t>& texture(int side)
{
    static std::vector<uint8_t> bytes[2];
    std::vector<uint8_t>& cached = bytes[side == 1024 ? 0 : 1];
    if (cached.empty())
    {
        VXImageJ2COJ::registerCodec();
        VXPointer<VXImageRaw> raw = new VXImageRaw(uint16_t(side), uint16_t(side), 4);
        uint8_t* p = raw->getData();
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                uint8_t* px = p + (size_t(y) * side + x) * 4;
                px[0] = uint8_t(x ^ y);
                px[1] = uint8_t((x * 3 + y) >> 2);
                px[2] = uint8_t((x * y) >> 6);
                px[3] = uint8_t(255 - (y >> 2));
            }
        }
        VXPointer<VXImageJ2C> image = new VXImageJ2C();
        image->encode(raw, 0.f);
        cached.assign(image->getData(), image->getData() + image->getDataSize());
    }
    return cached;
}

VXPointer<VXImageJ2C> loaded(const std::vector<uint8_t>& bytes)
{
    VXPointer<VXImageJ2C> image = new VXImageJ2C();
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    image->checkData(copy, int32_t(bytes.size()));
    return image;
}

void BM_J2CDecodeOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = texture(1024);
    VXPointer<VXImageJ2C> image = loaded(bytes);
    for (auto _ : state)
    {
        image->setDiscardLevel(int8_t(state.range(0)));
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        if (!image->decode(raw, 0.f))
        {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(raw->getData());
    }
}
BENCHMARK(BM_J2CDecodeOurs)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// What the reference command-line decoder does once the file is read: header, reduction, decode, no copy out.
struct DirectStream
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void BM_J2CDecodeOpenJPEGDirect(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = texture(1024);
    for (auto _ : state)
    {
        DirectStream in{bytes.data(), bytes.size(), 0};
        opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
        opj_stream_set_user_data(stream, &in, nullptr);
        opj_stream_set_user_data_length(stream, in.size);
        opj_stream_set_read_function(stream,
                                     [](void* buf, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T
                                     {
                                         auto* s = static_cast<DirectStream*>(user);
                                         if (s->pos >= s->size)
                                         {
                                             return OPJ_SIZE_T(-1);
                                         }
                                         const size_t count = std::min<size_t>(n, s->size - s->pos);
                                         std::memcpy(buf, s->data + s->pos, count);
                                         s->pos += count;
                                         return count;
                                     });
        opj_stream_set_skip_function(stream,
                                     [](OPJ_OFF_T n, void* user) -> OPJ_OFF_T
                                     {
                                         auto* s = static_cast<DirectStream*>(user);
                                         s->pos = std::min<size_t>(s->size, s->pos + size_t(n));
                                         return n;
                                     });
        opj_stream_set_seek_function(stream,
                                     [](OPJ_OFF_T n, void* user) -> OPJ_BOOL
                                     {
                                         static_cast<DirectStream*>(user)->pos = size_t(n);
                                         return OPJ_TRUE;
                                     });
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_setup_decoder(codec, &parameters);
        opj_set_decoded_resolution_factor(codec, OPJ_UINT32(state.range(0)));
        opj_image_t* image = nullptr;
        if (!opj_read_header(stream, codec, &image) || !opj_decode(codec, stream, image))
        {
            state.SkipWithError("decode failed");
        }
        opj_end_decompress(codec, stream);
        benchmark::DoNotOptimize(image);
        opj_image_destroy(image);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
    }
}
BENCHMARK(BM_J2CDecodeOpenJPEGDirect)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The codestream check every decode runs before the library sees the data: headers and every packet header.
void BM_J2CStreamCheck(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = texture(1024);
    const size_t size = state.range(1) ? bytes.size() / 4 : bytes.size();
    for (auto _ : state)
    {
        VXJ2CStreamCheck check;
        if (!check.readMainHeader(bytes.data(), size) || !check.prepare(uint32_t(state.range(0))))
        {
            state.SkipWithError("check failed");
            break;
        }
        benchmark::DoNotOptimize(check.size());
    }
}
BENCHMARK(BM_J2CStreamCheck)->Args({0, 0})->Args({2, 0})->Args({4, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);

// The first layers only: a quarter of the codestream, as a partial download gives it.
void BM_J2CDecodeFirstBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = texture(1024);
    VXPointer<VXImageJ2C> image = loaded(bytes);
    image->setMaxBytes(int32_t(bytes.size() / 4));
    for (auto _ : state)
    {
        image->setDiscardLevel(0);
        VXPointer<VXImageRaw> raw = new VXImageRaw();
        image->decode(raw, 0.f);
        benchmark::DoNotOptimize(raw->getData());
    }
}
BENCHMARK(BM_J2CDecodeFirstBytes)->Unit(benchmark::kMillisecond);

class CountingResponder : public VXImageDecodeThread::Responder
{
public:
    void decodeFinished(bool, const std::string&, VXImageRaw*, VXImageRaw*, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mDone;
        mCondition.notify_all();
    }
    void waitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [&] { return mDone >= count; });
        mDone = 0;
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    int mDone = 0;
};

// 64 textures of 256 x 256 through the pool; compare the times of 1 and 8 threads.
void BM_DecodePoolBatch64(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = texture(256);
    VXImageDecodeThread service(size_t(state.range(0)));
    VXPointer<CountingResponder> responder = new CountingResponder();
    for (auto _ : state)
    {
        // The compressed images arrive ready, as the texture fetcher hands them over; only decoding is timed.
        state.PauseTiming();
        std::vector<VXPointer<VXImageJ2C>> batch;
        for (int i = 0; i < 64; ++i)
        {
            batch.push_back(loaded(bytes));
        }
        state.ResumeTiming();
        for (const VXPointer<VXImageJ2C>& image : batch)
        {
            service.decodeImage(VXPointer<VXImageFormatted>(image.get()), 0, false, responder.get());
        }
        responder->waitFor(64);
    }
    service.closePool();
}
BENCHMARK(BM_DecodePoolBatch64)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same batch on plain threads without the pool: the machine's own scaling, for comparison.
void BM_DecodeThreadsBatch64(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = texture(256);
    const int threads = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<VXPointer<VXImageJ2C>> batch;
        for (int i = 0; i < 64; ++i)
        {
            batch.push_back(loaded(bytes));
        }
        state.ResumeTiming();
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
        {
            workers.emplace_back(
                [&]
                {
                    for (int i = next++; i < 64; i = next++)
                    {
                        batch[size_t(i)]->setDiscardLevel(0);
                        VXPointer<VXImageRaw> raw = new VXImageRaw();
                        batch[size_t(i)]->decode(raw, 0.f);
                    }
                });
        }
        for (std::thread& worker : workers)
        {
            worker.join();
        }
    }
}
BENCHMARK(BM_DecodeThreadsBatch64)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
