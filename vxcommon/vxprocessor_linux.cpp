// Reading the running processor: cpuid, the extended control register and the clock measured on one core.
#include "vxprocessor.h"

#include <cpuid.h>
#include <pthread.h>
#include <sched.h>
#include <x86intrin.h>

#include <ctime>

namespace
{
class NativeCPUID : public VXCPUIDSource
{
public:
    VXCPUIDRegisters cpuid(uint32_t leaf, uint32_t subleaf) const override
    {
        VXCPUIDRegisters r;
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }

    uint64_t xgetbv0() const override
    {
        uint32_t low = 0;
        uint32_t high = 0;
        // Spelled out so the file needs no XSAVE target option.
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (static_cast<uint64_t>(high) << 32) | low;
    }
};

int64_t now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Pins the calling thread to one core at the highest priority it is allowed, and puts things back.
// Neither is essential to the measurement, so refusals (no privilege, restricted core set) are ignored.
class MeasurementScope
{
public:
    MeasurementScope()
    {
        mHaveAffinity = sched_getaffinity(0, sizeof(mAffinity), &mAffinity) == 0;
        if (mHaveAffinity)
        {
            // The first core the process may use, which need not be core 0 inside a restricted set.
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            {
                if (CPU_ISSET(cpu, &mAffinity))
                {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    mBound = sched_setaffinity(0, sizeof(one), &one) == 0;
                    break;
                }
            }
        }
        if (pthread_getschedparam(pthread_self(), &mPolicy, &mParam) == 0)
        {
            sched_param realtime{};
            realtime.sched_priority = sched_get_priority_max(SCHED_FIFO);
            mRaised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
        }
    }

    ~MeasurementScope()
    {
        if (mRaised)
        {
            pthread_setschedparam(pthread_self(), mPolicy, &mParam);
        }
        if (mBound)
        {
            sched_setaffinity(0, sizeof(mAffinity), &mAffinity);
        }
    }

    MeasurementScope(const MeasurementScope&) = delete;
    MeasurementScope& operator=(const MeasurementScope&) = delete;

private:
    cpu_set_t mAffinity{};
    bool mHaveAffinity = false;
    bool mBound = false;
    int mPolicy = SCHED_OTHER;
    sched_param mParam{};
    bool mRaised = false;
};

// Time-stamp counts over 50 ms of the system's monotonic clock.
double measure_clock_mhz()
{
    constexpr int64_t window_ns = 50 * 1000000;
    int64_t elapsed = 0;
    uint64_t ticks = 0;
    {
        MeasurementScope scope;
        unsigned a = 0;
        unsigned b = 0;
        unsigned c = 0;
        unsigned d = 0;
        __cpuid(0, a, b, c, d); // keeps earlier instructions from drifting into the measurement
        const int64_t start = now_ns();
        const uint64_t startTicks = __rdtsc();
        int64_t end = start;
        do
        {
            end = now_ns();
        } while (end - start < window_ns);
        ticks = __rdtsc() - startTicks;
        elapsed = end - start;
    }
    if (elapsed <= 0)
    {
        return 0.0;
    }
    return static_cast<double>(ticks) / (static_cast<double>(elapsed) / 1e9) / 1e6;
}
} // namespace

VXProcessorInfoLinuxImpl::VXProcessorInfoLinuxImpl()
{
    if (__get_cpuid_max(0, nullptr) > 0)
    {
        readProcessor(NativeCPUID());
    }
    setFrequency(measure_clock_mhz());
}
