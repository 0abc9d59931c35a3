// Tests of the memory statistics map, its capped entries and its text report.
#include "vxmemoryinfo.h"

#include "vxerror.h"
#include "vxerrorcontrol.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <regex>
#include <sstream>

namespace
{
// A machine with 4 GiB of memory, 1 GiB of swap, and a process of 200 MiB resident.
VXMemorySources four_gigabyte_machine()
{
    VXMemorySources sources;
    sources.mMemInfo = "MemTotal:        4194304 kB\n"
                       "MemFree:          524288 kB\n"
                       "MemAvailable:    1048576 kB\n"
                       "Buffers:           10000 kB\n"
                       "Cached:           400000 kB\n"
                       "SwapTotal:       1048576 kB\n"
                       "SwapFree:         524288 kB\n"
                       "HugePages_Total:       0\n";
    sources.mHaveProcess = true;
    sources.mProcessStatus = "Name:\tviewer\n"
                             "VmPeak:\t 3000000 kB\n"
                             "VmSize:\t 2097152 kB\n"
                             "VmHWM:\t  307200 kB\n"
                             "VmRSS:\t  204800 kB\n"
                             "RssAnon:\t  150000 kB\n"
                             "VmData:\t  500000 kB\n"
                             "VmStk:\t     132 kB\n"
                             "VmSwap:\t    1000 kB\n"
                             "Threads:\t12\n";
    sources.mPageFaults = 12345;
    sources.mAddressSpaceBytes = uint64_t(1) << 47;
    return sources;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}
} // namespace

TEST(VXMemoryInfoTest, StatsEntriesAreCappedSigned32BitNumbers)
{
    struct Case
    {
        const char* label;
        std::function<void(VXSD&)> add;
        int32_t expected;
    };
    const Case cases[] = {
        {"zero", [](VXSD& map) { vx_stats_add(map, "k", 0); }, 0},
        {"largest", [](VXSD& map) { vx_stats_add(map, "k", INT32_MAX); }, INT32_MAX},
        {"negative", [](VXSD& map) { vx_stats_add(map, "k", -5); }, -5},
        {"one past the largest", [](VXSD& map) { vx_stats_add(map, "k", int64_t(INT32_MAX) + 1); }, INT32_MAX},
        {"2 TiB in KB", [](VXSD& map) { vx_stats_add(map, "k", uint64_t(2) << 30); }, INT32_MAX},
        {"largest unsigned", [](VXSD& map) { vx_stats_add(map, "k", UINT64_MAX); }, INT32_MAX},
        {"smallest", [](VXSD& map) { vx_stats_add(map, "k", INT64_MIN); }, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        VXSD map; // undefined: the first entry makes it a map
        c.add(map);
        EXPECT_EQ(map.type(), VXSD::TypeMap) << c.label;
        EXPECT_EQ(map["k"].type(), VXSD::TypeInteger) << c.label;
        EXPECT_EQ(map["k"].asInteger(), c.expected) << c.label;
    }
}

TEST(VXMemoryInfoTest, BuildsStatisticsFromSystemReports)
{
    VXMemoryFigures figures;
    const VXSD stats = VXMemoryInfo::buildStatsMap(four_gigabyte_machine(), &figures);
    EXPECT_EQ(stats["timestamp"].type(), VXSD::TypeDate);
    const std::map<std::string, int32_t> expected = {
        {"Percent Memory use", 75},
        {"Total Physical KB", 4194304},
        {"Avail Physical KB", 1048576},
        {"Total page KB", 5242880},
        {"Avail page KB", 1572864},
        {"Total Virtual MB", 134217728},
        {"Avail Virtual MB", 134217728 - 2048},
        {"Page Fault Count", 12345},
        {"PeakWorkingSetSize KB", 307200},
        {"WorkingSetSize KB", 204800},
        {"QuotaPeakPagedPoolUsage KB", 0},
        {"QuotaPagedPoolUsage KB", 0},
        {"QuotaPeakNonPagedPoolUsage KB", 0},
        {"QuotaNonPagedPoolUsage KB", 0},
        {"PagefileUsage KB", 500132},
        {"PeakPagefileUsage KB", 0},
        {"PrivateUsage KB", 151000},
    };
    EXPECT_EQ(stats.size(), expected.size() + 1);
    for (const auto& [key, value] : expected)
    {
        EXPECT_EQ(stats[key].type(), VXSD::TypeInteger) << key;
        EXPECT_EQ(stats[key].asInteger(), value) << key;
    }
    EXPECT_EQ(figures.mAvailPhysicalMemKB, 1048576u);
    EXPECT_EQ(figures.mAvailPageFileMB, 1536u);
    EXPECT_EQ(figures.mAllocatedMemKB, 204800u);
    EXPECT_EQ(figures.mAllocatedPageSizeKB, 500132u);
    EXPECT_EQ(VXMemoryInfo(stats).getTotalPhysicalKB(), 4195328u);
}

TEST(VXMemoryInfoTest, HandlesHugeOldAndMissingReports)
{
    VXMemorySources huge = four_gigabyte_machine();
    huge.mMemInfo = "MemTotal: 2147483648 kB\nMemAvailable: 2147483648 kB\n"; // 2 TiB
    huge.mAddressSpaceBytes = uint64_t(2) << 50;                              // 2 PiB
    VXSD stats = VXMemoryInfo::buildStatsMap(huge, nullptr);
    EXPECT_EQ(stats["Total Physical KB"].asInteger(), INT32_MAX);
    EXPECT_EQ(stats["Total Virtual MB"].asInteger(), INT32_MAX);

    // Kernels before 3.14 have no estimate of available memory: free memory and caches count.
    VXMemorySources old = four_gigabyte_machine();
    old.mMemInfo = "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n";
    stats = VXMemoryInfo::buildStatsMap(old, nullptr);
    EXPECT_EQ(stats["Avail Physical KB"].asInteger(), 400);
    EXPECT_EQ(stats["Percent Memory use"].asInteger(), 60);

    VXMemorySources garbage = four_gigabyte_machine();
    garbage.mMemInfo = "MemTotal: 99999999999999999999999 kB\nnot a line\n:5\nMemFree: -3 kB\n";
    stats = VXMemoryInfo::buildStatsMap(garbage, nullptr);
    EXPECT_EQ(stats["Total Physical KB"].asInteger(), 0);
    EXPECT_EQ(stats["Percent Memory use"].asInteger(), 0);

    VXMemorySources noProcess = four_gigabyte_machine();
    noProcess.mHaveProcess = false;
    VXMemoryFigures figures{1, 2, 3, 4};
    stats = VXMemoryInfo::buildStatsMap(noProcess, &figures);
    for (const char* key : {"Page Fault Count", "PeakWorkingSetSize KB", "WorkingSetSize KB", "PagefileUsage KB",
                            "PeakPagefileUsage KB", "PrivateUsage KB"})
    {
        ASSERT_TRUE(stats.has(key)) << key;
        EXPECT_EQ(stats[key].asInteger(), 0) << key;
    }
    EXPECT_EQ(figures.mAllocatedMemKB, 0u);
    EXPECT_EQ(figures.mAllocatedPageSizeKB, 0u);
    EXPECT_EQ(figures.mAvailPhysicalMemKB, 1048576u);
}

TEST(VXMemoryInfoTest, RunningProcessFiguresAreConsistent)
{
    VXMemoryFigures figures;
    const VXSD stats = VXMemoryInfo::buildStatsMap(&figures);
    const int32_t total = stats["Total Physical KB"].asInteger();
    const int32_t avail = stats["Avail Physical KB"].asInteger();
    EXPECT_GT(avail, 0);
    EXPECT_LE(avail, total);
    const int64_t systemKB = int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 1024;
    EXPECT_EQ(total, std::min<int64_t>(systemKB, INT32_MAX));
    EXPECT_GE(stats["Percent Memory use"].asInteger(), 0);
    EXPECT_LE(stats["Percent Memory use"].asInteger(), 100);
    EXPECT_GE(stats["Total page KB"].asInteger(), total);
    EXPECT_GT(stats["Avail Virtual MB"].asInteger(), 0);
    EXPECT_LE(stats["Avail Virtual MB"].asInteger(), stats["Total Virtual MB"].asInteger());

    const int32_t workingSet = stats["WorkingSetSize KB"].asInteger();
    EXPECT_GT(workingSet, 0);
    EXPECT_GE(stats["PeakWorkingSetSize KB"].asInteger(), workingSet);
    EXPECT_GT(stats["Page Fault Count"].asInteger(), 0);
    EXPECT_GT(stats["PrivateUsage KB"].asInteger(), 0);
    EXPECT_EQ(figures.mAllocatedMemKB, static_cast<uint32_t>(workingSet));

    // The kernel's peak resident size through another interface.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_NEAR(stats["PeakWorkingSetSize KB"].asInteger(), usage.ru_maxrss, usage.ru_maxrss / 10 + 1024);

    const VXMemoryInfo info;
    EXPECT_EQ(info.getTotalPhysicalKB(), static_cast<uint32_t>(total) + 1024);
}

TEST(VXMemoryInfoTest, WritesAlignedReport)
{
    VXSD stats = VXSD::emptyMap();
    stats["QuotaPeakNonPagedPoolUsage KB"] = 7;
    stats["Percent Memory use"] = 42;
    stats["Load"] = 0.25;
    stats["name"] = "x";
    std::ostringstream out;
    out << VXMemoryInfo(stats);
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 4u);
    const std::regex prefix(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ <mem> )");
    const std::vector<std::string> bodies = {
        "                         Load: 0.2",
        "           Percent Memory use:           42",
        "QuotaPeakNonPagedPoolUsage KB:            7",
        "                         name: 'x'",
    };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(lines[i], match, prefix)) << lines[i];
        EXPECT_EQ(lines[i].substr(match.length()), bodies[i]);
    }

    std::ostringstream empty;
    empty << VXMemoryInfo(VXSD());
    EXPECT_EQ(empty.str(), "");

    // A live report has every key on its own line.
    std::ostringstream live;
    live << VXMemoryInfo();
    EXPECT_EQ(lines_of(live.str()).size(), 18u);
    EXPECT_NE(live.str().find("QuotaPeakNonPagedPoolUsage KB:            0\n"), std::string::npos);
}

TEST(VXMemoryInfoTest, RefreshLogsMapAsXmlWhenDebugIsOn)
{
    std::vector<std::string> messages;
    auto recorder = std::make_shared<VXError::GenericRecorder>([&messages](VXError::ELevel, const std::string& line)
                                                               { messages.push_back(line); });
    recorder->setWantsMultiline(true);
    VXError::addRecorder(recorder);
    VXError::setTagLevel("VXMemoryInfo", VXError::LEVEL_DEBUG);
    VXMemoryInfo info;
    VXError::setTagLevel("VXMemoryInfo", VXError::LEVEL_INFO);
    info.refresh();
    VXError::removeRecorder(recorder);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Populated mStatsMap:\n"), std::string::npos);
    EXPECT_NE(messages[0].find("<key>Total Physical KB</key>"), std::string::npos) << messages[0];
}
