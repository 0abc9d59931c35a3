// Zero-code encoding and expansion of 1 KB message bodies.
#include "vxzerocode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
// A body shaped like object updates: runs of non-zero bytes with zero runs of 1 to 12 bytes between them,
// about a quarter zeros in all.
std::vector<uint8_t> body(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> out;
    while (out.size() < size)
    {
        size_t literal = 1 + random() % 24;
        for (size_t i = 0; i < literal && out.size() < size; ++i)
        {
            out.push_back(static_cast<uint8_t>(1 + random() % 255));
        }
        size_t zeros = 1 + random() % 12;
        for (size_t i = 0; i < zeros && out.size() < size; ++i)
        {
            out.push_back(0);
        }
    }
    return out;
}

void BM_ZeroCodeEncode1K(benchmark::State& state)
{
    std::vector<uint8_t> plain = body(1024, 7);
    std::vector<uint8_t> coded(2 * plain.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vx_zero_code_encode(plain.data(), uint32_t(plain.size()), coded.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_ZeroCodeEncode1K);

void BM_ZeroCodeExpand1K(benchmark::State& state)
{
    std::vector<uint8_t> plain = body(1024, 7);
    std::vector<uint8_t> coded(2 * plain.size());
    coded.resize(vx_zero_code_encode(plain.data(), uint32_t(plain.size()), coded.data()));
    std::vector<uint8_t> out(VX_ZERO_CODE_MAX_PACKET);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(vx_zero_code_expand(coded.data(), int32_t(coded.size()), out.data(), 0));
        benchmark::ClobberMemory();
    }
    // Measured on the expanded body, the same 1 KB as the encoder's.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_ZeroCodeExpand1K);
} // namespace
