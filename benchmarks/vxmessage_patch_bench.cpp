// Layer-data patches: our reconstruction (dequantise, 2-D inverse cosine transform, scale) beside FFTW's 2-D
// REDFT01 plan on the same block, and a whole 256-patch land layer decoded from its bit stream.
#include "vxpatchdecode.h"
#include "vxpatchencode.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

namespace
{
std::vector<int32_t> randomCoefficients(uint32_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<int32_t> coefficients(size * size, 0);
    for (uint32_t i = 0; i < size * size / 2; ++i)
    {
        coefficients[i] = int32_t(rng() % 200) - 100;
    }
    return coefficients;
}

void reconstruct(benchmark::State& state)
{
    const uint32_t size = uint32_t(state.range(0));
    VXPatchGroupHeader group{uint16_t(size), uint8_t(size), 0};
    preparePatchDecoder(size);
    setPatchGroupHeader(&group);
    VXPatchHeader header;
    header.quantWord = 0x24;
    header.range = 500;
    header.dcOffset = 20.f;
    const std::vector<int32_t> coefficients = randomCoefficients(size, size);
    std::vector<float> output(size * size);
    for (auto _ : state)
    {
        reconstructPatch(output.data(), coefficients.data(), header);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    setPatchGroupHeader(nullptr);
}

void fftwRedft01(benchmark::State& state)
{
    const int size = int(state.range(0));
    float* in = fftwf_alloc_real(size_t(size * size));
    float* out = fftwf_alloc_real(size_t(size * size));
    fftwf_plan plan = fftwf_plan_r2r_2d(size, size, in, out, FFTW_REDFT01, FFTW_REDFT01, FFTW_PATIENT);
    const std::vector<int32_t> coefficients = randomCoefficients(uint32_t(size), uint32_t(size));
    for (int i = 0; i < size * size; ++i)
    {
        in[i] = float(coefficients[size_t(i)]);
    }
    for (auto _ : state)
    {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

// A 256 x 256 land layer: 16 x 16 patches of 16 x 16 cells, stride 256, decoded from its stream.
void landLayer(benchmark::State& state)
{
    VXPatchBitWriter writer;
    writer.writeGroupHeader({256, 16, 76});
    std::mt19937 rng(11);
    for (uint32_t p = 0; p < 256; ++p)
    {
        VXPatchHeader header;
        header.quantWord = 0x48;
        header.range = uint16_t(100 + rng() % 50);
        header.dcOffset = float(rng() % 40);
        header.patchIds = ((p / 16) << 5) | (p % 16);
        writer.writePatchHeader(header, false);
        std::vector<int32_t> coefficients = randomCoefficients(16, p);
        writer.writePatchCoefficients(coefficients.data(), 256, header.quantWord);
    }
    VXPatchHeader end;
    end.quantWord = VX_PATCH_END_OF_PATCHES;
    writer.writePatchHeader(end, false);
    const std::vector<uint8_t> bytes = writer.bytes();
    std::vector<float> heights(256 * 256);
    int32_t coefficients[16 * 16];
    for (auto _ : state)
    {
        VXPatchBitReader reader(bytes.data(), uint32_t(bytes.size()));
        VXPatchGroupHeader group;
        readPatchGroupHeader(reader, group);
        preparePatchDecoder(group.patchSize);
        setPatchGroupHeader(&group);
        for (;;)
        {
            VXPatchHeader header;
            readPatchHeader(reader, header, false);
            if (header.quantWord == VX_PATCH_END_OF_PATCHES)
            {
                break;
            }
            const uint32_t x = header.patchIds >> 5;
            const uint32_t y = header.patchIds & 0x1f;
            readPatchCoefficients(reader, coefficients);
            reconstructPatch(heights.data() + y * 16 * 256 + x * 16, coefficients, header);
        }
        benchmark::DoNotOptimize(heights.data());
        benchmark::ClobberMemory();
    }
    setPatchGroupHeader(nullptr);
}
} // namespace

BENCHMARK(reconstruct)->Arg(16)->Arg(32);
BENCHMARK(fftwRedft01)->Arg(16)->Arg(32);
BENCHMARK(landLayer)->Unit(benchmark::kMicrosecond);
