// Process-wide memory figures: refresh, log, reservation probe and the memory-pressure factor.
#include "vxmemory.h"

#include "vxerror.h"
#include "vxframetimer.h"
#include "vxmemoryinfo.h"
#include "vxtrace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Recorded in megabytes from figures kept in kilobytes.
VXTrace::SampleStatHandle<double> sAllocatedMemStat("allocated_mem", "active memory in use by application", "MB",
                                                    1.0 / 1024.0);
VXTrace::SampleStatHandle<double> sVirtualMemStat("virtual_mem", "virtual memory assigned to application", "MB",
                                                  1.0 / 1024.0);

// Written by whichever thread refreshes, read by any: each figure is whole on its own.
std::atomic<uint32_t> sAllocatedMemKB{0};
std::atomic<uint32_t> sAllocatedPageSizeKB{0};
std::atomic<uint32_t> sAvailPhysicalMemKB{std::numeric_limits<uint32_t>::max()};
std::atomic<int32_t> sAvailPageFileMB{-1};
std::atomic<uint32_t> sMaxPhysicalMemKB{0};
std::atomic<uint32_t> sMaxHeapSizeKB{std::numeric_limits<uint32_t>::max()};

// Main thread only.
float sPressureFactor = 1.0f;
bool sWasLow = false;
int64_t sLastFactorFrame = 0;

VXFrameTimer& updateTimer()
{
    static VXFrameTimer timer;
    return timer;
}

std::string megabytes(const char* format, uint32_t kilobytes)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, static_cast<double>(kilobytes) / 1024.0);
    return text;
}
} // namespace

uint32_t VXMemory::getAllocatedMemKB()
{
    return sAllocatedMemKB.load(std::memory_order_relaxed);
}

uint32_t VXMemory::getAvailableMemKB()
{
    return sAvailPhysicalMemKB.load(std::memory_order_relaxed);
}

uint32_t VXMemory::getMaxMemKB()
{
    return sMaxPhysicalMemKB.load(std::memory_order_relaxed);
}

uint32_t VXMemory::getAllocatedPageSizeKB()
{
    return sAllocatedPageSizeKB.load(std::memory_order_relaxed);
}

int32_t VXMemory::getAvailablePageFileMB()
{
    return sAvailPageFileMB.load(std::memory_order_relaxed);
}

uint32_t VXMemory::getMaxHeapSizeKB()
{
    return sMaxHeapSizeKB.load(std::memory_order_relaxed);
}

void VXMemory::initMaxHeapSizeGB(float gigabytes)
{
    const float kilobytes = gigabytes * 1024.0f * 1024.0f;
    const uint32_t ceiling = kilobytes >= 4294967295.0f ? std::numeric_limits<uint32_t>::max()
                             : kilobytes <= 0.0f        ? 0u
                                                        : static_cast<uint32_t>(kilobytes);
    sMaxHeapSizeKB.store(ceiling, std::memory_order_relaxed);
}

void VXMemory::setFigures(uint32_t allocatedKB, uint32_t pageSizeKB, uint32_t availPhysicalKB, int32_t availPageFileMB)
{
    sAllocatedMemKB.store(allocatedKB, std::memory_order_relaxed);
    sAllocatedPageSizeKB.store(pageSizeKB, std::memory_order_relaxed);
    sAvailPhysicalMemKB.store(availPhysicalKB, std::memory_order_relaxed);
    sAvailPageFileMB.store(availPageFileMB, std::memory_order_relaxed);
}

void VXMemory::resetPressure()
{
    sPressureFactor = 1.0f;
    sWasLow = false;
    sLastFactorFrame = -1;
    updateTimer().reset();
}

void VXMemory::updateMemoryInfo()
{
    updateTimer().reset();
    VXMemoryInfo info;
    sMaxPhysicalMemKB.store(info.refresh().getTotalPhysicalKB(), std::memory_order_relaxed);

    VXMemoryFigures figures;
    VXMemoryInfo::buildStatsMap(&figures);
    setFigures(figures.mAllocatedMemKB, figures.mAllocatedPageSizeKB, figures.mAvailPhysicalMemKB,
               static_cast<int32_t>(std::min<uint32_t>(figures.mAvailPageFileMB, std::numeric_limits<int32_t>::max())));
    VXTrace::sampleLevel(sVirtualMemStat, figures.mAllocatedPageSizeKB);
    VXTrace::sampleLevel(sAllocatedMemStat, figures.mAllocatedMemKB);

    // A working set above the ceiling leaves no room at all rather than a wrapped-around huge figure.
    const uint32_t ceiling = sMaxHeapSizeKB.load(std::memory_order_relaxed);
    const uint32_t allocated = figures.mAllocatedMemKB;
    const uint32_t room = allocated >= ceiling ? 0u : ceiling - allocated;
    sAvailPhysicalMemKB.store(std::min(figures.mAvailPhysicalMemKB, room), std::memory_order_relaxed);
}

void VXMemory::logMemoryInfo(bool update)
{
    if (update)
    {
        updateMemoryInfo();
    }
    VX_INFOS() << megabytes("Current allocated physical memory: %.2f MB", getAllocatedMemKB()) << VX_ENDL;
    VX_INFOS() << megabytes("Current allocated page size: %.2f MB", getAllocatedPageSizeKB()) << VX_ENDL;
    VX_INFOS() << megabytes("Current available physical memory: %.2f MB", getAvailableMemKB()) << VX_ENDL;
    VX_INFOS() << megabytes("Current max usable memory: %.2f MB", getMaxMemKB()) << VX_ENDL;
}

uint64_t VXMemory::getCurrentRSS()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t sizePages = 0;
    uint64_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages))
    {
        VX_WARNS() << "GetProcessMemoryInfo failed" << VX_ENDL;
        return 0;
    }
    return residentPages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

void* VXMemory::tryToAlloc(void* address, uint32_t size)
{
    if (size == 0)
    {
        return nullptr;
    }
    // Address space only: nothing is committed and the pages cannot be touched.
    void* reserved = ::mmap(address, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
    {
        return nullptr;
    }
    if (::munmap(reserved, size) != 0)
    {
        VX_ERRS() << "error happens when free some memory reservation." << VX_ENDL;
    }
    return reserved;
}

float VXMemory::getMemoryPressureFactor()
{
    const int64_t frame = VXFrameTimer::getFrameCount();
    if (frame == sLastFactorFrame)
    {
        return sPressureFactor;
    }
    sLastFactorFrame = frame;

    if (updateTimer().getElapsedTimeF32() >= 1.0f)
    {
        updateMemoryInfo();
    }

    const float available = static_cast<float>(getAvailablePageFileMB());
    const float threshold = static_cast<float>(LOW_MEMORY_THRESHOLD_MB);
    const float delta = VXFrameTimer::getFrameDeltaTimeF32();
    const float depth = (threshold - available) / (threshold - 32.0f);
    const bool low = available < threshold;
    if (low)
    {
        const float candidate =
            sWasLow ? sPressureFactor + delta * 0.05f * std::max(0.0f, depth) : std::max(sPressureFactor, 1.0f + depth);
        sPressureFactor = std::clamp(candidate, 1.0f, 2.0f);
    }
    else if (available > threshold + 150.0f && sPressureFactor > 1.0f)
    {
        sPressureFactor = std::clamp(sPressureFactor - delta * 0.02f, 1.0f, 2.0f);
    }
    sWasLow = low;
    return sPressureFactor;
}
