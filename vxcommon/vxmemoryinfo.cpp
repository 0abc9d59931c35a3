// Machine and process memory statistics as one structured-data map, and their aligned text report.
#include "vxmemoryinfo.h"

#include "vxdate.h"
#include "vxerror.h"
#include "vxfile.h"
#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>

namespace
{
constexpr size_t MAX_REPORT_BYTES = 256 * 1024;
constexpr uint64_t KB = 1024;
constexpr uint64_t MB = 1024 * 1024;
// User address space of an x86-64 process under the default 4-level page tables.
constexpr uint64_t DEFAULT_ADDRESS_SPACE = uint64_t(1) << 47;

// "Name:   1234 kB" lines, as bytes; numbers without a unit are kept as they are.
std::map<std::string, uint64_t> parse_report(const std::string& text)
{
    std::map<std::string, uint64_t> fields;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
        {
            continue;
        }
        size_t pos = colon + 1;
        while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
        {
            ++pos;
        }
        if (pos >= line.size() || !std::isdigit(static_cast<unsigned char>(line[pos])))
        {
            continue;
        }
        uint64_t value = 0;
        bool overflow = false;
        while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])))
        {
            const uint64_t digit = static_cast<uint64_t>(line[pos] - '0');
            overflow = overflow || value > (UINT64_MAX - digit) / 10;
            value = value * 10 + digit;
            ++pos;
        }
        if (overflow)
        {
            continue;
        }
        const std::string unit = line.substr(pos);
        if (unit.find("kB") != std::string::npos)
        {
            value = value > UINT64_MAX / KB ? UINT64_MAX : value * KB;
        }
        fields[line.substr(0, colon)] = value;
    }
    return fields;
}

uint64_t field(const std::map<std::string, uint64_t>& fields, const char* name)
{
    const auto found = fields.find(name);
    return found == fields.end() ? 0 : found->second;
}

uint32_t clamp_u32(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}


std::string pretty_xml(const VXSD& map)
{
    std::ostringstream out;
    const VXSDXMLFormatter formatter(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    formatter.format(map, out, VXSDFormatter::FORMAT_PRETTY);
    return out.str();
}
} // namespace

VXMemorySources VXMemorySources::read()
{
    VXMemorySources sources;
    sources.mMemInfo = VXFile::readPrefix("/proc/meminfo", MAX_REPORT_BYTES);
    sources.mProcessStatus = VXFile::readPrefix("/proc/self/status", MAX_REPORT_BYTES);
    sources.mHaveProcess = !sources.mProcessStatus.empty();

    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
    {
        sources.mPageFaults = static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
    }
    sources.mAddressSpaceBytes = DEFAULT_ADDRESS_SPACE;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    {
        sources.mAddressSpaceBytes = std::min<uint64_t>(limit.rlim_cur, DEFAULT_ADDRESS_SPACE);
    }
    return sources;
}

VXMemoryInfo::VXMemoryInfo()
{
    refresh();
}

VXSD VXMemoryInfo::buildStatsMap(VXMemoryFigures* figures)
{
    return buildStatsMap(VXMemorySources::read(), figures);
}

VXSD VXMemoryInfo::buildStatsMap(const VXMemorySources& sources, VXMemoryFigures* figures)
{
    VXSD stats = VXSD::emptyMap();
    stats["timestamp"] = VXSD(VXDate::now());

    // The system's figures. Reclaimable caches count as available, as the kernel's own estimate does;
    // the page file is physical memory plus swap, the most the system can commit without overcommitting.
    const auto memory = parse_report(sources.mMemInfo);
    const uint64_t totalPhysical = field(memory, "MemTotal");
    uint64_t availPhysical = field(memory, "MemAvailable");
    if (!memory.contains("MemAvailable"))
    {
        availPhysical = field(memory, "MemFree") + field(memory, "Buffers") + field(memory, "Cached");
    }
    availPhysical = std::min(availPhysical, totalPhysical);
    const uint64_t totalPage = totalPhysical + field(memory, "SwapTotal");
    const uint64_t availPage = availPhysical + field(memory, "SwapFree");
    const uint64_t percentUsed = totalPhysical ? (totalPhysical - availPhysical) * 100 / totalPhysical : 0;

    const auto process = parse_report(sources.mHaveProcess ? sources.mProcessStatus : std::string());
    const bool haveProcess = sources.mHaveProcess && process.contains("VmRSS");
    const uint64_t usedVirtual = field(process, "VmSize");
    const uint64_t availVirtual =
        sources.mAddressSpaceBytes > usedVirtual ? sources.mAddressSpaceBytes - usedVirtual : 0;

    vx_stats_add(stats, "Percent Memory use", percentUsed);
    vx_stats_add(stats, "Total Physical KB", totalPhysical / KB);
    vx_stats_add(stats, "Avail Physical KB", availPhysical / KB);
    vx_stats_add(stats, "Total page KB", totalPage / KB);
    vx_stats_add(stats, "Avail page KB", availPage / KB);
    vx_stats_add(stats, "Total Virtual MB", sources.mAddressSpaceBytes / MB);
    vx_stats_add(stats, "Avail Virtual MB", availVirtual / MB);

    // The process's figures. Private committed memory is the data segment and stack; what of it is in use
    // is its resident anonymous memory plus what went to swap. The pool quotas have no counterpart here.
    uint64_t workingSet = 0;
    uint64_t pagefileUsage = 0;
    if (haveProcess)
    {
        workingSet = field(process, "VmRSS");
        pagefileUsage = field(process, "VmData") + field(process, "VmStk");
        vx_stats_add(stats, "Page Fault Count", sources.mPageFaults);
        vx_stats_add(stats, "PeakWorkingSetSize KB", field(process, "VmHWM") / KB);
        vx_stats_add(stats, "WorkingSetSize KB", workingSet / KB);
        vx_stats_add(stats, "PagefileUsage KB", pagefileUsage / KB);
        vx_stats_add(stats, "PrivateUsage KB", (field(process, "RssAnon") + field(process, "VmSwap")) / KB);
    }
    else
    {
        for (const char* key :
             {"Page Fault Count", "PeakWorkingSetSize KB", "WorkingSetSize KB", "PagefileUsage KB", "PrivateUsage KB"})
        {
            vx_stats_add(stats, key, 0);
        }
    }
    for (const char* key : {"QuotaPeakPagedPoolUsage KB", "QuotaPagedPoolUsage KB", "QuotaPeakNonPagedPoolUsage KB",
                            "QuotaNonPagedPoolUsage KB", "PeakPagefileUsage KB"})
    {
        vx_stats_add(stats, key, 0);
    }

    if (figures)
    {
        figures->mAvailPhysicalMemKB = clamp_u32(availPhysical / KB);
        figures->mAvailPageFileMB = clamp_u32(availPage / MB);
        figures->mAllocatedMemKB = clamp_u32(workingSet / KB);
        figures->mAllocatedPageSizeKB = clamp_u32(pagefileUsage / KB);
    }
    return stats;
}

VXMemoryInfo& VXMemoryInfo::refresh()
{
    mStatsMap = buildStatsMap();
    VX_DEBUGS("VXMemoryInfo") << "Populated mStatsMap:\n" << pretty_xml(mStatsMap) << VX_ENDL;
    return *this;
}

uint32_t VXMemoryInfo::getTotalPhysicalKB() const
{
    return static_cast<uint32_t>(mStatsMap["Total Physical KB"].asInteger()) + 1024;
}

std::ostream& operator<<(std::ostream& out, const VXMemoryInfo& info)
{
    const std::string prefix = VXError::utcTime() + " <mem> ";
    size_t width = 0;
    for (auto it = info.mStatsMap.beginMap(); it != info.mStatsMap.endMap(); ++it)
    {
        width = std::max(width, it->first.size());
    }
    ++width;
    for (auto it = info.mStatsMap.beginMap(); it != info.mStatsMap.endMap(); ++it)
    {
        out << prefix << std::setw(static_cast<int>(width)) << (it->first + ":") << ' ';
        const VXSD& value = it->second;
        switch (value.type())
        {
        case VXSD::TypeInteger:
            out << std::setw(12) << value.asInteger();
            break;
        case VXSD::TypeReal:
            out << std::fixed << std::setprecision(1) << value.asReal();
            break;
        case VXSD::TypeDate:
            out << value.asDate().asString();
            break;
        default:
            out << value;
            break;
        }
        out << '\n';
    }
    return out;
}
