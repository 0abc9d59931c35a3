// Copying a structured-data value costs the same whatever its size: a copy shares the implementation.
// A deep copy (vxsd_clone) is measured beside it for scale.
#include "vxsd.h"
#include "vxsdutil.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
VXSD makeMap(int64_t count)
{
    VXSD map = VXSD::emptyMap();
    for (int64_t i = 0; i < count; ++i)
    {
        VXSD& entry = map["key" + std::to_string(i)];
        entry["id"] = static_cast<int32_t>(i);
        entry["name"] = "element name " + std::to_string(i);
    }
    return map;
}

VXSD makeArray(int64_t count)
{
    VXSD array = VXSD::emptyArray(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
    {
        array.append(VXSD("element " + std::to_string(i)));
    }
    return array;
}

void BM_CopyMap(benchmark::State& state)
{
    const VXSD source = makeMap(state.range(0));
    for (auto _ : state)
    {
        VXSD copy = source;
        benchmark::DoNotOptimize(copy);
    }
}

void BM_CopyArray(benchmark::State& state)
{
    const VXSD source = makeArray(state.range(0));
    for (auto _ : state)
    {
        VXSD copy = source;
        benchmark::DoNotOptimize(copy);
    }
}

// Copy, then change one entry of the copy: the first change duplicates one level of the container.
void BM_CopyThenWriteMap(benchmark::State& state)
{
    const VXSD source = makeMap(state.range(0));
    for (auto _ : state)
    {
        VXSD copy = source;
        copy["key0"] = 1;
        benchmark::DoNotOptimize(copy);
    }
}

void BM_CloneMap(benchmark::State& state)
{
    const VXSD source = makeMap(state.range(0));
    for (auto _ : state)
    {
        VXSD copy = vxsd_clone(source);
        benchmark::DoNotOptimize(copy);
    }
}
} // namespace

BENCHMARK(BM_CopyMap)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CopyArray)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CopyThenWriteMap)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CloneMap)->Arg(10)->Arg(1000)->Arg(100000);
