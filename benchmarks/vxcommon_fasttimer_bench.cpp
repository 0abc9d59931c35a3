// Cost of a block timer's enter and exit, and of recording a statistic value, on a recording thread.
#include "vxfasttimer.h"
#include "vxtracethreadrecorder.h"

#include <benchmark/benchmark.h>

namespace
{
VXTrace::BlockTimerStatHandle sBenchTimer("bench.timer");
VXTrace::BlockTimerStatHandle sBenchInner("bench.inner");
VXTrace::CountStatHandle<> sBenchCount("bench.count");
VXTrace::EventStatHandle<> sBenchEvent("bench.event");

void BM_BlockTimerEnterExit(benchmark::State& state)
{
    VXTrace::ThreadRecorder recorder;
    for (auto _ : state)
    {
        VXTrace::BlockTimer timer(sBenchTimer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlockTimerEnterExit);

void BM_NestedBlockTimers(benchmark::State& state)
{
    VXTrace::ThreadRecorder recorder;
    for (auto _ : state)
    {
        VXTrace::BlockTimer outer(sBenchTimer);
        VXTrace::BlockTimer inner(sBenchInner);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NestedBlockTimers);

void BM_BlockTimerWithoutRecorder(benchmark::State& state)
{
    for (auto _ : state)
    {
        VXTrace::BlockTimer timer(sBenchTimer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlockTimerWithoutRecorder);

void BM_AddToCount(benchmark::State& state)
{
    VXTrace::ThreadRecorder recorder;
    for (auto _ : state)
    {
        VXTrace::addToCount(sBenchCount, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AddToCount);

void BM_RecordEvent(benchmark::State& state)
{
    VXTrace::ThreadRecorder recorder;
    double value = 0.0;
    for (auto _ : state)
    {
        VXTrace::recordEvent(sBenchEvent, value);
        value += 1.0;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordEvent);
} // namespace
