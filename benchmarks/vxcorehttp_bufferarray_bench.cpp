// Appending 64 MB to a body buffer and reading it back, against memcpy into and out of a std::vector.
#include "bufferarray.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr size_t TOTAL = 64 * 1024 * 1024;
constexpr size_t CHUNK = 16 * 1024;

const std::vector<char>& source()
{
    static std::vector<char> bytes(CHUNK, 'x');
    return bytes;
}

void BM_BufferArrayAppendRead(benchmark::State& state)
{
    std::vector<char> out(CHUNK);
    for (auto _ : state)
    {
        auto* array = new VXCore::BufferArray();
        for (size_t done = 0; done < TOTAL; done += CHUNK)
        {
            array->append(source().data(), CHUNK);
        }
        for (size_t pos = 0; pos < TOTAL; pos += CHUNK)
        {
            array->read(pos, out.data(), CHUNK);
            benchmark::DoNotOptimize(out.data());
        }
        array->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TOTAL) * 2);
}

void BM_VectorMemcpyAppendRead(benchmark::State& state)
{
    std::vector<char> out(CHUNK);
    for (auto _ : state)
    {
        std::vector<char> vec;
        for (size_t done = 0; done < TOTAL; done += CHUNK)
        {
            const size_t at = vec.size();
            vec.resize(at + CHUNK);
            std::memcpy(vec.data() + at, source().data(), CHUNK);
        }
        for (size_t pos = 0; pos < TOTAL; pos += CHUNK)
        {
            std::memcpy(out.data(), vec.data() + pos, CHUNK);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TOTAL) * 2);
}
} // namespace

BENCHMARK(BM_BufferArrayAppendRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorMemcpyAppendRead)->Unit(benchmark::kMillisecond);
