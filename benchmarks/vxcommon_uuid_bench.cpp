// Cost of reading, writing, comparing and making identifiers.
#include "vxuuid.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
void BM_UUIDParse(benchmark::State& state)
{
    const std::string text = "d2114404-dd59-4a4d-8e6c-49359e91bbf0";
    VXUUID id;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(id.set(text, false));
    }
}
BENCHMARK(BM_UUIDParse);

void BM_UUIDToString(benchmark::State& state)
{
    const VXUUID id("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    std::string out;
    for (auto _ : state)
    {
        id.toString(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_UUIDToString);

void BM_UUIDEquality(benchmark::State& state)
{
    const VXUUID a("d2114404-dd59-4a4d-8e6c-49359e91bbf0");
    VXUUID b = a;
    b.mData[15] ^= 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a == b);
        benchmark::DoNotOptimize(a.isNull());
    }
}
BENCHMARK(BM_UUIDEquality);

void BM_UUIDMapLookup(benchmark::State& state)
{
    std::map<VXUUID, int> map;
    std::vector<VXUUID> keys;
    for (int i = 0; i < state.range(0); ++i)
    {
        keys.push_back(VXUUID::makeNew("key" + std::to_string(i)));
        map[keys.back()] = i;
    }
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(keys[i++ % keys.size()]));
    }
}
BENCHMARK(BM_UUIDMapLookup)->Arg(1000)->Arg(100000);

void BM_UUIDGenerate(benchmark::State& state)
{
    VXUUID id;
    for (auto _ : state)
    {
        id.generate();
        benchmark::DoNotOptimize(id.mData);
    }
}
BENCHMARK(BM_UUIDGenerate);
} // namespace
