// Cost of log statements: a filtered-out statement, and an enabled one sent to a recorder that drops it.
#include "vxerror.h"
#include "vxerrorcontrol.h"

#include <benchmark/benchmark.h>

namespace
{
std::string noTime()
{
    return std::string();
}

void configure(bool withRecorder, VXError::TimeFunction timeFunction)
{
    VXError::resetSettings();
    VXError::setDefaultLevel(VXError::LEVEL_INFO);
    VXError::setTimeFunction(timeFunction);
    if (withRecorder)
    {
        VXError::addRecorder(std::make_shared<VXError::GenericRecorder>([](VXError::ELevel, const std::string& line)
                                                                        { benchmark::DoNotOptimize(line.data()); }));
    }
}

void BM_FilteredOutStatement(benchmark::State& state)
{
    configure(true, &noTime);
    int value = 0;
    for (auto _ : state)
    {
        VX_DEBUGS("Bench") << "value " << value << VX_ENDL;
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_FilteredOutStatement);

void BM_FilteredOutStatementFourThreads(benchmark::State& state)
{
    if (state.thread_index() == 0)
    {
        configure(true, &noTime);
    }
    int value = 0;
    for (auto _ : state)
    {
        VX_DEBUGS("Bench") << "value " << value << VX_ENDL;
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_FilteredOutStatementFourThreads)->Threads(4);

void BM_EnabledStatementToNullRecorder(benchmark::State& state)
{
    configure(true, &noTime);
    int value = 0;
    for (auto _ : state)
    {
        VX_INFOS("Bench") << "value " << value << VX_ENDL;
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_EnabledStatementToNullRecorder);

void BM_EnabledStatementToNullRecorderWithUtcTime(benchmark::State& state)
{
    configure(true, &VXError::utcTime);
    int value = 0;
    for (auto _ : state)
    {
        VX_INFOS("Bench") << "value " << value << VX_ENDL;
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_EnabledStatementToNullRecorderWithUtcTime);

void BM_EnabledStatementWithoutRecorders(benchmark::State& state)
{
    configure(false, &noTime);
    int value = 0;
    for (auto _ : state)
    {
        VX_INFOS("Bench") << "value " << value << VX_ENDL;
        benchmark::DoNotOptimize(++value);
    }
}
BENCHMARK(BM_EnabledStatementWithoutRecorders);
} // namespace
