// Machine and process memory statistics as one structured-data map, and their aligned text report.
#pragma once

#include "vxsd.h"

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <utility>

// Stores the value under the name, capped at the largest signed 32-bit number (and floored at the
// smallest), so byte counts of large machines read as "at least" rather than wrapping.
template <std::integral T>
VXSD& vx_stats_add(VXSD& map, const std::string& name, T value)
{
    int32_t stored = 0;
    if (std::cmp_greater(value, std::numeric_limits<int32_t>::max()))
    {
        stored = std::numeric_limits<int32_t>::max();
    }
    else if (std::cmp_less(value, std::numeric_limits<int32_t>::min()))
    {
        stored = std::numeric_limits<int32_t>::min();
    }
    else
    {
        stored = static_cast<int32_t>(value);
    }
    VXSD& entry = map[name];
    entry.assign(stored);
    return entry;
}

// The four figures the memory service keeps from each statistics refresh.
struct VXMemoryFigures
{
    uint32_t mAvailPhysicalMemKB = 0;
    uint32_t mAvailPageFileMB = 0;
    uint32_t mAllocatedMemKB = 0;
    uint32_t mAllocatedPageSizeKB = 0;
};

// What the statistics are made from: the system's memory report and the process's status report
// (texts in the /proc formats), the process's page faults and the size of its address space.
struct VXMemorySources
{
    std::string mMemInfo;
    bool mHaveProcess = false;
    std::string mProcessStatus;
    uint64_t mPageFaults = 0;
    uint64_t mAddressSpaceBytes = 0;

    static VXMemorySources read();
};

class VXMemoryInfo
{
public:
    // Filled at once from the running system.
    VXMemoryInfo();
    // A report of given statistics.
    explicit VXMemoryInfo(const VXSD& statsMap) : mStatsMap(statsMap) {}

    // A fresh map of the running system; the four figures of the memory service are written to figures
    // when given.
    static VXSD buildStatsMap(VXMemoryFigures* figures = nullptr);
    static VXSD buildStatsMap(const VXMemorySources& sources, VXMemoryFigures* figures);

    VXMemoryInfo& refresh();

    // "Total Physical KB" plus 1024.
    uint32_t getTotalPhysicalKB() const;
    const VXSD& getStatsMap() const { return mStatsMap; }

    // One line per statistic: time, " <mem> ", the key and colon right-aligned, the value.
    friend std::ostream& operator<<(std::ostream& out, const VXMemoryInfo& info);

private:
    VXSD mStatsMap;
};
