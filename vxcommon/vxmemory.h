// Process-wide memory figures: refresh, log, reservation probe and the memory-pressure factor.
#pragma once

#include <cstdint>

class VXMemory
{
public:
    static uint32_t getAllocatedMemKB();
    static uint32_t getAvailableMemKB();
    static uint32_t getMaxMemKB();
    static uint32_t getAllocatedPageSizeKB();
    static int32_t getAvailablePageFileMB();
    static uint32_t getMaxHeapSizeKB();

    static void initMaxHeapSizeGB(float gigabytes);
    static void updateMemoryInfo();
    static void logMemoryInfo(bool update = false);
    // The working set in bytes, read fresh; 0 with a warning when it cannot be read.
    static uint64_t getCurrentRSS();
    // Whether `size` bytes of address space could be reserved (at `address`, or anywhere when null): the
    // address the reservation had, already released, or null.
    static void* tryToAlloc(void* address, uint32_t size);
    // Between 1 and 2, computed at most once per frame: grows while available commit is low.
    static float getMemoryPressureFactor();

    // The figures a refresh sets, for callers that drive them themselves.
    static void setFigures(uint32_t allocatedKB, uint32_t pageSizeKB, uint32_t availPhysicalKB,
                           int32_t availPageFileMB);
    // Back to no pressure, next computation due at once, refresh a second of frame time away.
    static void resetPressure();

    static constexpr int32_t LOW_MEMORY_THRESHOLD_MB = 256;
};
