// Decoding the same 1024 x 1024 PNG and JPEG data through the image codecs and through the libraries called directly.
#include "vximagejpeg.h"
#include "vximagepng.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int SIDE = 1024;

// A picture with smooth areas, edges and some noise, so that both formats do typical work.
const std::vector<uint8_t>& picture()
{
    static const std::vector<uint8_t> pixels = []()
    {
        std::vector<uint8_t> p(size_t(SIDE) * SIDE * 3);
        uint32_t seed = 12345;
        for (int y = 0; y < SIDE; ++y)
        {
            for (int x = 0; x < SIDE; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28);
                uint8_t* px = &p[(size_t(y) * SIDE + x) * 3];
                px[0] = uint8_t((x / 4 + noise) & 0xFF);
                px[1] = uint8_t(((x ^ y) / 8 + noise) & 0xFF);
                px[2] = uint8_t(((y / 64) % 2 ? 200 : 40) + noise);
            }
        }
        return p;
    }();
    return pixels;
}

VXPointer<VXImageRaw> pictureImage()
{
    return new VXImageRaw(picture().data(), SIDE, SIDE, 3);
}

const std::vector<uint8_t>& pngFile()
{
    static const std::vector<uint8_t> bytes = []()
    {
        VXPointer<VXImagePNG> png = new VXImagePNG();
        if (!png->encode(pictureImage(), 0.f))
        {
            throw std::runtime_error("PNG encode failed");
        }
        return std::vector<uint8_t>(png->getData(), png->getData() + png->getDataSize());
    }();
    return bytes;
}

const std::vector<uint8_t>& jpegFile()
{
    static const std::vector<uint8_t> bytes = []()
    {
        VXPointer<VXImageJPEG> jpeg = new VXImageJPEG(90);
        if (!jpeg->encode(pictureImage(), 0.f))
        {
            throw std::runtime_error("JPEG encode failed");
        }
        return std::vector<uint8_t>(jpeg->getData(), jpeg->getData() + jpeg->getDataSize());
    }();
    return bytes;
}

template <class Codec>
VXPointer<VXImageFormatted> imageOf(const std::vector<uint8_t>& bytes)
{
    VXPointer<VXImageFormatted> image = new Codec();
    memcpy(image->allocateData(int32_t(bytes.size())), bytes.data(), bytes.size());
    image->updateData();
    return image;
}

struct MemoryReader
{
    const uint8_t* mData;
    size_t mOffset;
    size_t mSize;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->mOffset + length > reader->mSize)
    {
        png_error(png, "read past the end");
    }
    memcpy(out, reader->mData + reader->mOffset, length);
    reader->mOffset += length;
}
} // namespace

static void BM_PngDecodeCodec(benchmark::State& state)
{
    VXPointer<VXImageFormatted> image = imageOf<VXImagePNG>(pngFile());
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    for (auto _ : state)
    {
        if (!image->decode(raw, 0.f))
        {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(raw->getData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(BM_PngDecodeCodec)->Unit(benchmark::kMillisecond);

static void BM_PngDecodeLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = pngFile();
    std::vector<uint8_t> pixels(size_t(SIDE) * SIDE * 3);
    std::vector<png_bytep> rows(SIDE);
    for (int i = 0; i < SIDE; ++i)
    {
        rows[i] = pixels.data() + size_t(SIDE - 1 - i) * SIDE * 3;
    }
    for (auto _ : state)
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        MemoryReader reader{bytes.data(), 0, bytes.size()};
        png_set_read_fn(png, &reader, &readFromMemory);
        png_read_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(BM_PngDecodeLibpng)->Unit(benchmark::kMillisecond);

static void BM_JpegDecodeCodec(benchmark::State& state)
{
    VXPointer<VXImageFormatted> image = imageOf<VXImageJPEG>(jpegFile());
    VXPointer<VXImageRaw> raw = new VXImageRaw();
    for (auto _ : state)
    {
        image->decode(raw, 0.f);
        benchmark::DoNotOptimize(raw->getData());
    }
    if (VXImageFormatted::lastErrorText() != "No Error")
    {
        state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(BM_JpegDecodeCodec)->Unit(benchmark::kMillisecond);

static void BM_JpegDecodeLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = jpegFile();
    std::vector<uint8_t> pixels(size_t(SIDE) * SIDE * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW row = pixels.data() + stride * (cinfo.output_height - 1 - cinfo.output_scanline);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 3);
}
BENCHMARK(BM_JpegDecodeLibjpeg)->Unit(benchmark::kMillisecond);
