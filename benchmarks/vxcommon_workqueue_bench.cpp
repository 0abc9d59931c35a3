// Work-queue throughput: small callables posted and run, one producer to one consumer thread, and four
// producers to a pool of four; and the thread-safe queue under them between two coroutines of one thread.
#include "threadpool.h"
#include "vxthreadsafequeue.h"
#include "workqueue.h"

#include <benchmark/benchmark.h>
#include <boost/fiber/fiber.hpp>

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

// A coroutine popping what the thread's main coroutine pushes through a small queue: every wait on a full or
// empty queue is a switch between coroutines, not a sleep of the thread.
void BM_CoroutinesOfOneThread(benchmark::State& state)
{
    constexpr int64_t kCoroItems = 1 << 18;
    for (auto _ : state)
    {
        VXThreadSafeQueue<int64_t> queue(64);
        int64_t sum = 0;
        boost::fibers::fiber consumer(
            [&]
            {
                try
                {
                    for (;;)
                    {
                        sum += queue.pop();
                    }
                }
                catch (const VXThreadSafeQueueInterrupt&)
                {
                }
            });
        for (int64_t i = 0; i < kCoroItems; ++i)
        {
            queue.push(i);
        }
        queue.close();
        consumer.join();
        gSink += static_cast<uint64_t>(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCoroItems);
}
BENCHMARK(BM_CoroutinesOfOneThread)->Unit(benchmark::kMillisecond);
} // namespace
