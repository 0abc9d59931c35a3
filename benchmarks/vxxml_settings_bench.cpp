// Benchmarks of reading settings: through a cached handle and by name, in a group of realistic size.
#include "vxcontrol.h"
#include "vxcontrolcache.h"
#include "vxerrorcontrol.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A group the size of the main settings group, so the look-up sees a realistic table.
VXControlGroup& benchGroup()
{
    static VXControlGroup* group = []
    {
        VXError::setDefaultLevel(VXError::LEVEL_WARN);
        auto* g = new VXControlGroup("Bench");
        for (int i = 0; i < 2000; ++i)
        {
            g->declareF32("RenderSetting" + std::to_string(i), static_cast<float>(i), "bench");
        }
        return g;
    }();
    return *group;
}
} // namespace

static void BM_CachedControlRead(benchmark::State& state)
{
    VXCachedControl<float> handle(benchGroup(), "RenderSetting1234");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(handle());
    }
}
BENCHMARK(BM_CachedControlRead);

static void BM_GetF32ByName(benchmark::State& state)
{
    VXControlGroup& group = benchGroup();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(group.getF32("RenderSetting1234"));
    }
}
BENCHMARK(BM_GetF32ByName);

static void BM_GetControlByName(benchmark::State& state)
{
    VXControlGroup& group = benchGroup();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(group.getControl("RenderSetting1234").get());
    }
}
BENCHMARK(BM_GetControlByName);

// The cost a write pays to keep the cache current: validate, compare, commit signal, cache update.
static void BM_SetF32WithCachedHandle(benchmark::State& state)
{
    VXControlGroup& group = benchGroup();
    VXCachedControl<float> handle(group, "RenderSetting7");
    float value = 0.f;
    for (auto _ : state)
    {
        value += 1.f;
        group.setF32("RenderSetting7", value);
        benchmark::DoNotOptimize(handle());
    }
}
BENCHMARK(BM_SetF32WithCachedHandle);
