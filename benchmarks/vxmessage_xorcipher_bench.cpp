// The repeating-key XOR cipher on 1 MB against memcpy of the same buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "vxxorcipher.h"

namespace
{
constexpr uint32_t kSize = 1 << 20;

void BM_XORCipher1MB(benchmark::State& state)
{
    std::vector<uint8_t> key(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < key.size(); ++i)
    {
        key[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    VXXORCipher cipher(key.data(), static_cast<uint32_t>(key.size()));
    std::vector<uint8_t> in(kSize, 0x5a);
    std::vector<uint8_t> out(kSize);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cipher.encipher(in.data(), kSize, out.data(), kSize));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_XORCipher1MB)->Arg(1)->Arg(16)->Arg(37);

void BM_Memcpy1MB(benchmark::State& state)
{
    std::vector<uint8_t> in(kSize, 0x5a);
    std::vector<uint8_t> out(kSize);
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), kSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_Memcpy1MB);
} // namespace
