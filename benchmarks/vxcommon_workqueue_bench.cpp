// Work-queue throughput: small callables posted and run, one producer to one consumer thread, and four
// producers to a pool of four.
#include "threadpool.h"
#include "workqueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int64_t kItems = 1 << 20;
std::atomic<uint64_t> gSink{0};

void BM_PostRunSameThread(benchmark::State& state)
{
    VX::WorkQueue queue("bench-same-thread", kItems, false);
    uint64_t local = 0;
    for (auto _ : state)
    {
        for (int64_t i = 0; i < 1024; ++i)
        {
            queue.post([&local, i] { local += i; });
        }
        queue.runAvailable();
    }
    benchmark::DoNotOptimize(local);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_PostRunSameThread);

void BM_OneProducerOneConsumer(benchmark::State& state)
{
    static int run = 0;
    for (auto _ : state)
    {
        VX::WorkQueue queue("bench-1p1c-" + std::to_string(run++), 1024 * 1024, false);
        std::atomic<uint64_t> sum{0};
        std::thread consumer([&] { queue.runUntilClosed(); });
        for (int64_t i = 0; i < kItems; ++i)
        {
            queue.post([&sum, i] { sum.fetch_add(static_cast<uint64_t>(i), std::memory_order_relaxed); });
        }
        queue.close();
        consumer.join();
        gSink += sum.load();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_OneProducerOneConsumer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FourProducersPoolOfFour(benchmark::State& state)
{
    static int run = 0;
    constexpr int kProducers = 4;
    for (auto _ : state)
    {
        VX::ThreadPool pool("bench-pool-" + std::to_string(run++), 4, 1024 * 1024, false);
        pool.start();
        std::atomic<uint64_t> sum{0};
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
        {
            producers.emplace_back(
                [&]
                {
                    for (int64_t i = 0; i < kItems / kProducers; ++i)
                    {
                        pool.getQueue().post([&sum, i]
                                             { sum.fetch_add(static_cast<uint64_t>(i), std::memory_order_relaxed); });
                    }
                });
        }
        for (auto& producer : producers)
        {
            producer.join();
        }
        pool.close();
        gSink += sum.load();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_FourProducersPoolOfFour)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
