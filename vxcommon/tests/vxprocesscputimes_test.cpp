// Tests of the process processor-time sample.
#include "vxprocesscputimes.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(VXProcessCPUTimesTest, BusyLoopAddsUserTimeAndSamplesNeverDecrease)
{
    uint64_t user0 = 0;
    uint64_t system0 = 0;
    vx_process_cpu_times(&user0, &system0);

    // Spin until the process clock says 50 ms of processor time went by (a loaded machine gives the test less
    // processor per wall second); the wall-clock cap keeps a broken clock from hanging the test.
    volatile uint64_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    uint64_t spentUser = user0;
    uint64_t spentSystem = system0;
    while ((spentUser - user0) + (spentSystem - system0) < 60000u &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    {
        for (int i = 0; i < 100000; ++i)
        {
            sink = sink + uint64_t(i);
        }
        vx_process_cpu_times(&spentUser, &spentSystem);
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
