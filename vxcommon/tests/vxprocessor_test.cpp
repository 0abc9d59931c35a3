// Tests of processor identification against recorded processors and against the running machine.
#include "vxprocessor.h"

#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <sched.h>

namespace
{
// A processor described by its cpuid leaves; leaves it lacks answer zeros, as real processors do
// for leaves above their maximum.
class RecordedCPUID : public VXCPUIDSource
{
public:
    std::map<uint32_t, VXCPUIDRegisters> leaves;
    uint64_t xcr0 = 0;
    mutable std::set<uint32_t> asked;

    VXCPUIDRegisters cpuid(uint32_t leaf, uint32_t) const override
    {
        asked.insert(leaf);
        const auto found = leaves.find(leaf);
        return found == leaves.end() ? VXCPUIDRegisters{} : found->second;
    }
    uint64_t xgetbv0() const override { return xcr0; }

    void setVendor(const char* vendor, uint32_t maxLeaf)
    {
        VXCPUIDRegisters& r = leaves[0];
        r.eax = maxLeaf;
        std::memcpy(&r.ebx, vendor, 4);
        std::memcpy(&r.edx, vendor + 4, 4);
        std::memcpy(&r.ecx, vendor + 8, 4);
    }

    void setBrand(const std::string& brand, uint32_t maxExtendedLeaf)
    {
        leaves[0x80000000].eax = maxExtendedLeaf;
        char text[48] = {};
        std::memcpy(text, brand.data(), std::min<size_t>(brand.size(), 48));
        for (uint32_t i = 0; i < 3; ++i)
        {
            VXCPUIDRegisters& r = leaves[0x80000002 + i];
            std::memcpy(&r, text + 16 * i, 16);
        }
    }
};

constexpr uint32_t ECX_SSE3 = 1U << 0;
constexpr uint32_t ECX_SSSE3 = 1U << 9;
constexpr uint32_t ECX_SSE41 = 1U << 19;
constexpr uint32_t ECX_SSE42 = 1U << 20;
constexpr uint32_t ECX_OSXSAVE = 1U << 27;
constexpr uint32_t ECX_AVX = 1U << 28;
constexpr uint32_t EDX_TSC = 1U << 4;
constexpr uint32_t EDX_SSE = 1U << 25;
constexpr uint32_t EDX_SSE2 = 1U << 26;

// Family 6, extended family 0, model 0xE, extended model 9, stepping 10.
RecordedCPUID intel_core()
{
    RecordedCPUID cpu;
    cpu.setVendor("GenuineIntel", 0x16);
    cpu.leaves[1].eax = (9U << 16) | (6U << 8) | (0xEU << 4) | 0xAU;
    cpu.leaves[1].ebx = (3U << 24) | (8U << 8) | 0x00;
    cpu.leaves[1].ecx = ECX_SSE3 | ECX_SSSE3 | ECX_SSE41 | ECX_SSE42 | ECX_OSXSAVE | ECX_AVX;
    cpu.leaves[1].edx = EDX_TSC | EDX_SSE | EDX_SSE2;
    cpu.leaves[7].ebx = (1U << 5) | (1U << 16);
    cpu.xcr0 = 0x7;
    cpu.setBrand("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", 0x80000008);
    cpu.leaves[0x80000006].ecx = (256U << 16) | (6U << 12) | 64U;
    return cpu;
}

std::unique_ptr<VXProcessorInfoImpl> read(const VXCPUIDSource& source)
{
    auto info = std::make_unique<VXProcessorInfoImpl>();
    info->readProcessor(source);
    return info;
}

std::map<std::string, std::string> proc_cpuinfo_first_processor()
{
    std::map<std::string, std::string> fields;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line) && !line.empty())
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
        {
            continue;
        }
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        std::string value = colon + 1 < line.size() ? line.substr(colon + 2) : "";
        fields[key] = value;
    }
    return fields;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
    {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
} // namespace

TEST(VXProcessorInfoTest, NamesFamiliesFromVendorAndFamilyFields)
{
    struct Case
    {
        const char* vendor;
        int32_t family;
        int32_t extendedFamily;
        const char* expected;
    };
    const Case cases[] = {
        {"GenuineIntel", 6, 0, "Intel Pentium Pro/2/3, Core"},
        {"GenuineIntel", 15, 0, "Intel Pentium 4"},
        {"GenuineIntel", 15, 1, "Intel Itanium 2 (IA-64)"},
        {"GenuineIntel", 15, 4, "Intel <unknown 0x13>"},
        {"AuthenticAMD", 15, 8, "AMD Zen/Zen+/Zen2"},
        {"AuthenticAMD", 15, 10, "AMD Zen 3"},
        {"AuthenticAMD", 15, 11, "AMD <unknown 0x1a>"},
        {"AuthenticAMD", 15, 2, "AMD <unknown 0x11>"},
        {"AuthenticAMD", 15, 0, "AMD K8"},
        {"AuthenticAMD", 5, 8, "AMD K5/K6"}, // the extended family only counts for family 15
        {"AuthenticAMD", 15, 9, "AMD Hygon Dhyana"},
        {"HygonGenuine", 15, 9, "Unrecognized CPU vendor <HygonGenuine>"},
        {"", 6, 0, "Unrecognized CPU vendor <>"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXProcessorInfoImpl::familyName(c.vendor, c.family, c.extendedFamily), c.expected)
            << c.vendor << " " << c.family << "+" << c.extendedFamily;
    }
}

TEST(VXProcessorInfoTest, ReadsIdentificationFieldsAndConfiguration)
{
    const auto info = read(intel_core());
    const VXSD& all = info->getProcessorInfo();
    const VXSD& fields = all["info"];
    EXPECT_EQ(fields["Vendor"].asString(), "GenuineIntel");
    EXPECT_EQ(fields["Processor Name"].asString(), "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(fields["Stepping"].asInteger(), 10);
    EXPECT_EQ(fields["Model"].asInteger(), 14);
    EXPECT_EQ(fields["Family"].asInteger(), 6);
    EXPECT_EQ(fields["Extended Model"].asInteger(), 9);
    EXPECT_EQ(fields["Extended Family"].asInteger(), 0);
    EXPECT_EQ(fields["Family Name"].asString(), "Intel Pentium Pro/2/3, Core");
    const VXSD& config = all["config"];
    EXPECT_EQ(config["Max Supported CPUID level"].asInteger(), 0x16);
    EXPECT_EQ(config["Max Supported Ext. CPUID level"].asReal(), 2147483656.0);
    EXPECT_EQ(config["CLFLUSH cache line size"].asInteger(), 64);
    EXPECT_EQ(config["APIC Physical ID"].asInteger(), 3);
    EXPECT_EQ(config["Cache Line Size"].asInteger(), 64);
    EXPECT_EQ(config["L2 Associativity"].asInteger(), 6);
    EXPECT_EQ(config["Cache Size"].asInteger(), 256);
    EXPECT_FALSE(config.has("Feature Bits"));
    // Extensions are marked with the text "true", not a boolean.
    EXPECT_EQ(all["extension"]["SSE2 Extensions"].type(), VXSD::TypeString);
    EXPECT_EQ(all["extension"]["SSE2 Extensions"].asString(), "true");
}

TEST(VXProcessorInfoTest, FeaturesNeedProcessorAndSystemSupport)
{
    struct Case
    {
        const char* label;
        void (*change)(RecordedCPUID&);
        std::set<std::string> present;
        std::set<std::string> absent;
    };
    const Case cases[] = {
        {"full support",
         [](RecordedCPUID&) {},
         {"SSE Extensions", "SSE2 Extensions", "SSE3 New Instructions", "SSE3S Instructions", "SSE4.1 Instructions",
          "SSE4.2 Instructions", "AVX Instructions", "AVX2 Instructions", "Time Stamp Counter"},
         {"AVX-512F Instructions", "SSE4a Instructions", "Altivec", "MMX Technology"}},
        {"system does not save AVX state",
         [](RecordedCPUID& cpu) { cpu.xcr0 = 0x3; },
         {"SSE4.2 Instructions"},
         {"AVX Instructions", "AVX2 Instructions", "AVX-512F Instructions"}},
        {"system does not use XSAVE",
         [](RecordedCPUID& cpu) { cpu.leaves[1].ecx &= ~ECX_OSXSAVE; },
         {"SSE4.2 Instructions"},
         {"AVX Instructions", "AVX2 Instructions"}},
        {"AVX-512 with all register states saved",
         [](RecordedCPUID& cpu) { cpu.xcr0 = 0xE7; },
         {"AVX Instructions", "AVX2 Instructions", "AVX-512F Instructions"},
         {}},
        {"AVX-512 without the upper registers saved",
         [](RecordedCPUID& cpu) { cpu.xcr0 = 0x27; },
         {"AVX Instructions"},
         {"AVX-512F Instructions"}},
        {"leaf 7 beyond the maximum",
         [](RecordedCPUID& cpu) { cpu.leaves[0].eax = 6; },
         {"AVX Instructions"},
         {"AVX2 Instructions", "AVX-512F Instructions"}},
        {"SSE4a bit under the Intel vendor",
         [](RecordedCPUID& cpu) { cpu.leaves[0x80000001].ecx = 1U << 6; },
         {},
         {"SSE4a Instructions"}},
        {"SSE4a bit under the AMD vendor",
         [](RecordedCPUID& cpu)
         {
             cpu.setVendor("AuthenticAMD", 0x10);
             cpu.leaves[0x80000001].ecx = 1U << 6;
         },
         {"SSE4a Instructions"},
         {}},
    };
    for (const Case& c : cases)
    {
        RecordedCPUID cpu = intel_core();
        c.change(cpu);
        const auto info = read(cpu);
        for (const std::string& name : c.present)
        {
            EXPECT_TRUE(info->hasExtension(name)) << c.label << ": " << name;
        }
        for (const std::string& name : c.absent)
        {
            EXPECT_FALSE(info->hasExtension(name)) << c.label << ": " << name;
        }
        EXPECT_TRUE(!info->hasExtension("AVX2 Instructions") || info->hasExtension("AVX Instructions")) << c.label;
    }
}

TEST(VXProcessorInfoTest, MissingLeavesGiveDefaults)
{
    RecordedCPUID cpu;
    cpu.setVendor("GenuineIntel", 1);
    cpu.leaves[1].eax = 6U << 8;
    cpu.leaves[0x80000000].eax = 0x80000001; // no brand leaves
    const auto info = read(cpu);
    EXPECT_EQ(info->getCPUBrand(), "Unset brand");
    EXPECT_EQ(info->getCPUFrequency(), 0.0);
    EXPECT_EQ(info->getCPUFamily(), "Intel Pentium Pro/2/3, Core");

    const VXProcessorInfoImpl empty;
    EXPECT_EQ(empty.getCPUBrand(), "Unset brand");
    EXPECT_EQ(empty.getCPUFamily(), "Unset family");
    EXPECT_EQ(empty.getCPUFrequency(), 0.0);
}

TEST(VXProcessorInfoTest, AsksOnlyTheLeavesItUsesEvenWithHugeMaximum)
{
    RecordedCPUID cpu = intel_core();
    cpu.leaves[0].eax = 0x7FFFFFFF;
    cpu.leaves[0x80000000].eax = 0xFFFFFFFF;
    read(cpu);
    EXPECT_LE(cpu.asked.size(), 10u);
}

TEST(VXProcessorInfoTest, DescribesProcessorInText)
{
    VXProcessorInfoImpl info;
    RecordedCPUID cpu = intel_core();
    cpu.leaves[1].edx = EDX_SSE;
    cpu.leaves[1].ecx = 0;
    info.readProcessor(cpu);
    info.setFrequency(3192.5);
    const std::string expected = "\n\n"
                                 "// CPU General Information\n"
                                 "//////////////////////////\n"
                                 "Processor Name:   Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
                                 "Frequency:        3192.5 MHz\n"
                                 "Vendor:           GenuineIntel\n"
                                 "Family:           Intel Pentium Pro/2/3, Core (i6)\n"
                                 "Extended family:  i0\n"
                                 "Model:            i14\n"
                                 "Extended model:   i9\n"
                                 "Type:             i0\n"
                                 "Brand ID:         i0\n"
                                 "\n"
                                 "// CPU Configuration\n"
                                 "//////////////////////////\n"
                                 "APIC Physical ID = i3\n"
                                 "CLFLUSH cache line size = i64\n"
                                 "Cache Line Size = i64\n"
                                 "Cache Size = i256\n"
                                 "L2 Associativity = i6\n"
                                 "Max Supported CPUID level = i22\n"
                                 "Max Supported Ext. CPUID level = r2147483656\n"
                                 "\n"
                                 "// CPU Extensions\n"
                                 "//////////////////////////\n"
                                 "  SSE Extensions\n";
    EXPECT_EQ(info.getCPUInfoText(), expected);
}

TEST(VXProcessorInfoTest, RunningProcessorMatchesSystemReport)
{
    const auto cpuinfo = proc_cpuinfo_first_processor();
    if (cpuinfo.find("vendor_id") == cpuinfo.end())
    {
        GTEST_SKIP() << "no x86 processor description in /proc/cpuinfo";
    }
    const VXProcessorInfo processor;
    const std::string text = processor.getCPUInfoText();
    EXPECT_NE(text.find("Vendor:           " + cpuinfo.at("vendor_id") + "\n"), std::string::npos) << text;
    EXPECT_EQ(trimmed(processor.getCPUBrand()), trimmed(cpuinfo.at("model name")));
    EXPECT_EQ(processor.getCPUFamily().find("Unrecognized"), std::string::npos);

    // The kernel lists a flag only when the processor has it and the system supports it, as here.
    std::set<std::string> flags;
    std::istringstream flagList(cpuinfo.at("flags"));
    for (std::string flag; flagList >> flag;)
    {
        flags.insert(flag);
    }
    struct Flag
    {
        const char* name;
        bool present;
    };
    const Flag checks[] = {
        {"sse", processor.hasSSE()},         {"sse2", processor.hasSSE2()},    {"pni", processor.hasSSE3()},
        {"ssse3", processor.hasSSE3S()},     {"sse4_1", processor.hasSSE41()}, {"sse4_2", processor.hasSSE42()},
        {"sse4a", processor.hasSSE4a()},     {"avx", processor.hasAVX()},      {"avx2", processor.hasAVX2()},
        {"avx512f", processor.hasAVX512F()},
    };
    for (const Flag& check : checks)
    {
        EXPECT_EQ(check.present, flags.count(check.name) == 1) << check.name;
    }
    EXPECT_FALSE(processor.hasAltivec());

    // The time-stamp counter runs near the nominal clock; the kernel's figure is a current one, so
    // only the order of magnitude is compared.
    const double measured = processor.getCPUFrequency();
    const double reported = std::stod(cpuinfo.count("cpu MHz") ? cpuinfo.at("cpu MHz") : "0");
    EXPECT_GT(measured, 200.0);
    EXPECT_LT(measured, 10000.0);
    if (reported > 0)
    {
        EXPECT_GT(measured, reported / 2) << "kernel reports " << reported;
        EXPECT_LT(measured, reported * 2) << "kernel reports " << reported;
    }
}

TEST(VXProcessorInfoTest, ClockMeasurementRestoresThreadPlacementAndPriority)
{
    bool sameAffinity = false;
    bool samePolicy = false;
    double mhz = 0.0;
    std::thread worker(
        [&]
        {
            cpu_set_t before;
            cpu_set_t after;
            sched_getaffinity(0, sizeof(before), &before);
            const int policyBefore = sched_getscheduler(0);
            {
                const VXProcessorInfoLinuxImpl measured;
                mhz = measured.getCPUFrequency();
            }
            sched_getaffinity(0, sizeof(after), &after);
            sameAffinity = CPU_EQUAL(&before, &after);
            samePolicy = sched_getscheduler(0) == policyBefore;
        });
    worker.join();
    EXPECT_TRUE(sameAffinity);
    EXPECT_TRUE(samePolicy);
    EXPECT_GT(mhz, 0.0);
}
