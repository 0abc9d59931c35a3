// Cost of posting one event to a pump with ten listeners.
#include "vxevents.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_PostTenListeners(benchmark::State& state)
{
    VXEventStream pump("bench_pump", true);
    int calls = 0;
    for (int i = 0; i < 10; ++i)
    {
        pump.listen("l" + std::to_string(i),
                    [&calls](const VXSD&)
                    {
                        ++calls;
                        return false;
                    });
    }
    VXSD event(42);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pump.post(event));
    }
    state.counters["posts_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_PostTenListeners);
