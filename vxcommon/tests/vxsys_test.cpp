// Tests of the processor summary: flags, level lists and the one-line processor text.
#include "vxsys.h"

#include "vxmemoryinfo.h"
#include "vxprocessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

namespace
{
class RecordedCPUID : public VXCPUIDSource
{
public:
    std::map<uint32_t, VXCPUIDRegisters> leaves;
    uint64_t xcr0 = 0x7;

    VXCPUIDRegisters cpuid(uint32_t leaf, uint32_t) const override
    {
        const auto found = leaves.find(leaf);
        return found == leaves.end() ? VXCPUIDRegisters{} : found->second;
    }
    uint64_t xgetbv0() const override { return xcr0; }
};

// A processor with the given brand and feature bits of leaf 1 (ECX, EDX) and leaf 7 (EBX).
RecordedCPUID processor(const std::string& brand, uint32_t ecx, uint32_t edx, uint32_t leaf7ebx = 0)
{
    RecordedCPUID cpu;
    cpu.leaves[0].eax = 7;
    std::memcpy(&cpu.leaves[0].ebx, "Genu", 4);
    std::memcpy(&cpu.leaves[0].edx, "ineI", 4);
    std::memcpy(&cpu.leaves[0].ecx, "ntel", 4);
    cpu.leaves[1].eax = 6U << 8;
    cpu.leaves[1].ecx = ecx;
    cpu.leaves[1].edx = edx;
    cpu.leaves[7].ebx = leaf7ebx;
    cpu.leaves[0x80000000].eax = 0x80000004;
    char text[48] = {};
    std::memcpy(text, brand.data(), std::min<size_t>(brand.size(), 47));
    for (uint32_t i = 0; i < 3; ++i)
    {
        std::memcpy(&cpu.leaves[0x80000002 + i], text + 16 * i, 16);
    }
    return cpu;
}

constexpr uint32_t SSE = 1U << 25;
constexpr uint32_t SSE2 = 1U << 26;
constexpr uint32_t SSE3 = 1U << 0;
constexpr uint32_t SSE41 = 1U << 19;
constexpr uint32_t AVX_WITH_OS = (1U << 27) | (1U << 28);

struct Described
{
    VXProcessorInfoImpl impl;
    VXCPUInfo info;
    Described(const RecordedCPUID& cpu, double mhz) : info(make(impl, cpu, mhz)) {}

private:
    static VXProcessorInfo make(VXProcessorInfoImpl& impl, const RecordedCPUID& cpu, double mhz)
    {
        impl.readProcessor(cpu);
        impl.setFrequency(mhz);
        return VXProcessorInfo(impl);
    }
};
} // namespace

TEST(VXCPUInfoTest, ProcessorTextAddsPlausibleClockThenTrims)
{
    struct Case
    {
        std::string brand;
        double mhz;
        const char* expected;
    };
    const Case cases[] = {
        {"  Brand  ", 3600, "Brand   (3600 MHz)"},
        {"Brand", 2904.123456, "Brand (2904.12 MHz)"},
        {"Brand", 200, "Brand"},
        {"Brand", 200.5, "Brand (200.5 MHz)"},
        {"Brand", 9999.9, "Brand (9999.9 MHz)"},
        {"Brand", 10000, "Brand"},
        {"Brand", 0, "Brand"},
        {"    ", 0, ""},
        {"", 3600, "(3600 MHz)"},
    };
    for (const Case& c : cases)
    {
        const Described d(processor(c.brand, 0, 0), c.mhz);
        EXPECT_EQ(d.info.getCPUString(), c.expected) << "'" << c.brand << "' " << c.mhz;
        EXPECT_EQ(d.info.getMHz(), c.mhz);
    }
}

TEST(VXCPUInfoTest, LevelListsFollowFlagsAndStayUndefinedWhenEmpty)
{
    const Described partial(processor("p", SSE3 | SSE41, SSE | SSE2), 0);
    EXPECT_TRUE(partial.info.hasSSE2());
    EXPECT_FALSE(partial.info.hasSSE42());
    const VXSD& sse = partial.info.getSSEVersions();
    ASSERT_EQ(sse.type(), VXSD::TypeArray);
    ASSERT_EQ(sse.size(), 4u);
    EXPECT_EQ(sse[size_t(0)].asString(), "1");
    EXPECT_EQ(sse[size_t(1)].asString(), "2");
    EXPECT_EQ(sse[size_t(2)].asString(), "3");
    EXPECT_EQ(sse[size_t(3)].asString(), "4.1");
    EXPECT_EQ(partial.info.getAVXVersions().type(), VXSD::TypeUndefined);

    const Described avx(processor("p", AVX_WITH_OS, 0, 1U << 5), 0);
    EXPECT_EQ(avx.info.getSSEVersions().type(), VXSD::TypeUndefined);
    ASSERT_EQ(avx.info.getAVXVersions().size(), 2u);
    EXPECT_EQ(avx.info.getAVXVersions()[size_t(1)].asString(), "AVX2");
    EXPECT_TRUE(avx.info.hasAVX2());
    EXPECT_FALSE(avx.info.hasAVX512F());
    EXPECT_EQ(avx.info.getFamily(), "Intel Pentium Pro/2/3, Core");
}

TEST(VXCPUInfoTest, StreamShowsDescriptionThenFlags)
{
    const Described d(processor("Brand", 0, SSE), 3000);
    std::ostringstream out;
    out << std::boolalpha << d.info;
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("\n\n// CPU General Information\n", 0), 0u);
    EXPECT_NE(text.find("  SSE Extensions\n->mHasSSE:     1\n->mHasSSE2:    0\n->mHasSSE3:    0\n"
                        "->mHasSSE3S:    0\n->mHasSSE41:    0\n->mHasSSE42:    0\n->mHasSSE4a:    0\n"
                        "->mHasAltivec: 0\n->mCPUMHz:     3000\n->mCPUString:  Brand (3000 MHz)\n"),
              std::string::npos)
        << text;
}

TEST(VXCPUInfoTest, ProcessWideSummaryDescribesRunningProcessor)
{
    const VXProcessorInfo processor;
    EXPECT_EQ(gCPUInfo.hasSSE2(), processor.hasSSE2());
    EXPECT_EQ(gCPUInfo.hasAVX2(), processor.hasAVX2());
    EXPECT_EQ(gCPUInfo.getFamily(), processor.getCPUFamily());
    EXPECT_EQ(gCPUInfo.getMHz(), processor.getCPUFrequency());
    EXPECT_EQ(gCPUInfo.getCPUString().rfind(processor.getCPUBrand().substr(0, 3), 0), 0u);
    // Every x86-64 processor has SSE2.
    EXPECT_TRUE(gCPUInfo.hasSSE2());
}

TEST(VXCPUInfoTest, ProcessWideMemoryReportExistsFromStart)
{
    // Filled during static initialisation, before any test ran.
    EXPECT_GT(gSysMemory.getTotalPhysicalKB(), 1024u);
    EXPECT_EQ(gSysMemory.getStatsMap()["timestamp"].type(), VXSD::TypeDate);
}
