// Throughput of the MD5, CRC-32 and XXH3 digests, with zlib's crc32 beside ours for the ratio.
#include "vxcrc.h"
#include "vxmd5.h"
#include "vxxxhash.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

namespace
{
std::string payload(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes)
    {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

void BM_MD5(benchmark::State& state)
{
    const std::string bytes = payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        VXMD5 md5;
        md5.update(bytes);
        md5.finalize();
        unsigned char raw[16];
        md5.raw_digest(raw);
        benchmark::DoNotOptimize(raw);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_CRC32(benchmark::State& state)
{
    const std::string bytes = payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        VXCRC crc;
        crc.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        benchmark::DoNotOptimize(crc.getCRC());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_CRC32Zlib(benchmark::State& state)
{
    const std::string bytes = payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32Zlib)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_XXH3_64(benchmark::State& state)
{
    const std::string bytes = payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(WRXXH64::digest(bytes));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XXH3_64)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_XXH3_128(benchmark::State& state)
{
    const std::string bytes = payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(WRXXH128::digest(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XXH3_128)->Arg(64)->Arg(4096)->Arg(1 << 20);
} // namespace
