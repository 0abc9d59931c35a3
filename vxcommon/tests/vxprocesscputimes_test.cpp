// Tests of the process processor-time sample.
#include "vxprocesscputimes.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(VXProcessCPUTimesTest, BusyLoopAddsUserTimeAndSamplesNeverDecrease)
{
    uint64_t user0 = 0;
    uint64_t system0 = 0;
    vx_process_cpu_times(&user0, &system0);

    volatile uint64_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200))
    {
        for (int i = 0; i < 1000; ++i)
        {
            sink = sink + uint64_t(i);
        }
    }

    uint64_t user1 = 0;
    uint64_t system1 = 0;
    vx_process_cpu_times(&user1, &system1);
    EXPECT_GE(user1, user0);
    EXPECT_GE(system1, system0);
    // Spinning on the clock spends most of the time in user space; leave room for a loaded machine.
    EXPECT_GE((user1 - user0) + (system1 - system0), 50000u);
    vx_process_cpu_times(nullptr, nullptr);
}
