// Processor identification, features and clock rate, read once per process.
#include "vxprocessor.h"

#include "vxsdserialize.h"

#include <array>
#include <cstring>
#include <limits>
#include <sstream>

namespace
{
enum EInfo
{
    INFO_NAME,
    INFO_FREQUENCY,
    INFO_VENDOR,
    INFO_STEPPING,
    INFO_FAMILY,
    INFO_EXTENDED_FAMILY,
    INFO_MODEL,
    INFO_EXTENDED_MODEL,
    INFO_TYPE,
    INFO_BRAND_ID,
    INFO_FAMILY_NAME,
    INFO_COUNT
};

const char* const INFO_KEYS[INFO_COUNT] = {"Processor Name", "Frequency",       "Vendor",     "Stepping",
                                           "Family",         "Extended Family", "Model",      "Extended Model",
                                           "Type",           "Brand ID",        "Family Name"};

enum EConfig
{
    CONFIG_MAX_ID,
    CONFIG_MAX_EXT_ID,
    CONFIG_CLFLUSH_CACHE_LINE_SIZE,
    CONFIG_APIC_PHYSICAL_ID,
    CONFIG_CACHE_LINE_SIZE,
    CONFIG_L2_ASSOCIATIVITY,
    CONFIG_CACHE_SIZE_K,
    CONFIG_FEATURE_BITS,
    CONFIG_EXT_FEATURE_BITS,
    CONFIG_COUNT
};

const char* const CONFIG_KEYS[CONFIG_COUNT] = {"Max Supported CPUID level",
                                               "Max Supported Ext. CPUID level",
                                               "CLFLUSH cache line size",
                                               "APIC Physical ID",
                                               "Cache Line Size",
                                               "L2 Associativity",
                                               "Cache Size",
                                               "Feature Bits",
                                               "Ext. Feature Bits"};

// Leaf 1, EDX, bit 0 first.
const char* const EDX_FEATURES[32] = {"x87 FPU On Chip",
                                      "Virtual-8086 Mode Enhancement",
                                      "Debugging Extensions",
                                      "Page Size Extensions",
                                      "Time Stamp Counter",
                                      "RDMSR and WRMSR Support",
                                      "Physical Address Extensions",
                                      "Machine Check Exception",
                                      "CMPXCHG8B Instruction",
                                      "APIC On Chip",
                                      "Unknown1",
                                      "SYSENTER and SYSEXIT",
                                      "Memory Type Range Registers",
                                      "PTE Global Bit",
                                      "Machine Check Architecture",
                                      "Conditional Move/Compare Instruction",
                                      "Page Attribute Table",
                                      "Page Size Extension",
                                      "Processor Serial Number",
                                      "CFLUSH Extension",
                                      "Unknown2",
                                      "Debug Store",
                                      "Thermal Monitor and Clock Ctrl",
                                      "MMX Technology",
                                      "FXSAVE/FXRSTOR",
                                      "SSE Extensions",
                                      "SSE2 Extensions",
                                      "Self Snoop",
                                      "Hyper-threading Technology",
                                      "Thermal Monitor",
                                      "Unknown4",
                                      "Pend. Brk. EN."};

struct BitFeature
{
    unsigned bit;
    const char* name;
};

// Leaf 1, ECX.
const BitFeature ECX_FEATURES[] = {
    {0, "SSE3 New Instructions"}, {3, "MONITOR/MWAIT"},      {4, "CPL Qualified Debug Store"},
    {8, "Thermal Monitor 2"},     {9, "SSE3S Instructions"}, {19, "SSE4.1 Instructions"},
    {20, "SSE4.2 Instructions"},
};

const char* const EXT_SSE = "SSE Extensions";
const char* const EXT_SSE2 = "SSE2 Extensions";
const char* const EXT_SSE3 = "SSE3 New Instructions";
const char* const EXT_SSE3S = "SSE3S Instructions";
const char* const EXT_SSE41 = "SSE4.1 Instructions";
const char* const EXT_SSE42 = "SSE4.2 Instructions";
const char* const EXT_SSE4A = "SSE4a Instructions";
const char* const EXT_AVX = "AVX Instructions";
const char* const EXT_AVX2 = "AVX2 Instructions";
const char* const EXT_AVX512F = "AVX-512F Instructions";
const char* const EXT_ALTIVEC = "Altivec";

constexpr uint32_t EXTENDED_BASE = 0x80000000;

bool bit(uint32_t value, unsigned position)
{
    return (value >> position) & 1U;
}

int32_t bits(uint32_t value, unsigned low, unsigned count)
{
    return static_cast<int32_t>((value >> low) & ((1U << count) - 1U));
}

std::string hex_text(int32_t value)
{
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

// Enough precision that the extended leaf level, kept as a real, prints as its whole number.
std::string fullPrecisionNotation(const VXSD& value)
{
    std::ostringstream out;
    out.precision(std::numeric_limits<double>::max_digits10);
    out << value;
    return out.str();
}
} // namespace

VXProcessorInfoImpl::VXProcessorInfoImpl()
{
    mProcessorInfo["info"] = VXSD::emptyMap();
    mProcessorInfo["config"] = VXSD::emptyMap();
    mProcessorInfo["extension"] = VXSD::emptyMap();
}

VXProcessorInfoImpl::~VXProcessorInfoImpl() = default;

std::string VXProcessorInfoImpl::familyName(const std::string& vendor, int32_t family, int32_t extendedFamily)
{
    if (vendor.starts_with("GenuineIntel"))
    {
        const int32_t value = family + extendedFamily;
        switch (value)
        {
        case 3:
            return "Intel i386";
        case 4:
            return "Intel i486";
        case 5:
            return "Intel Pentium";
        case 6:
            return "Intel Pentium Pro/2/3, Core";
        case 7:
            return "Intel Itanium (IA-64)";
        case 15:
            return "Intel Pentium 4";
        case 16:
            return "Intel Itanium 2 (IA-64)";
        default:
            return "Intel <unknown 0x" + hex_text(value) + ">";
        }
    }
    if (vendor.starts_with("AuthenticAMD"))
    {
        // The extended family field only counts once the base family is saturated at 15.
        const int32_t value = family == 15 ? family + extendedFamily : family;
        switch (value)
        {
        case 4:
            return "AMD 80486/5x86";
        case 5:
            return "AMD K5/K6";
        case 6:
            return "AMD K7";
        case 0x0F:
            return "AMD K8";
        case 0x10:
            return "AMD K8L";
        case 0x12:
            return "AMD K10";
        case 0x14:
            return "AMD Bobcat";
        case 0x15:
            return "AMD Bulldozer";
        case 0x16:
            return "AMD Jaguar";
        case 0x17:
            return "AMD Zen/Zen+/Zen2";
        case 0x18:
            return "AMD Hygon Dhyana";
        case 0x19:
            return "AMD Zen 3";
        default:
            return "AMD <unknown 0x" + hex_text(value) + ">";
        }
    }
    return "Unrecognized CPU vendor <" + vendor + ">";
}

void VXProcessorInfoImpl::readProcessor(const VXCPUIDSource& source)
{
    const VXCPUIDRegisters leaf0 = source.cpuid(0, 0);
    const uint32_t maxLeaf = leaf0.eax;
    setConfig(CONFIG_MAX_ID, VXSD(static_cast<int32_t>(std::min<uint32_t>(maxLeaf, INT32_MAX))));

    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    const std::string vendorText(vendor);
    setInfo(INFO_VENDOR, VXSD(vendorText));
    const bool isAMD = vendorText == "AuthenticAMD";

    // Only leaves 1 and 7 carry anything used here; asking just those keeps a bogus maximum from
    // turning into billions of calls.
    if (maxLeaf >= 1)
    {
        const VXCPUIDRegisters leaf1 = source.cpuid(1, 0);
        const int32_t family = bits(leaf1.eax, 8, 4);
        const int32_t extendedFamily = bits(leaf1.eax, 20, 8);
        setInfo(INFO_STEPPING, VXSD(bits(leaf1.eax, 0, 4)));
        setInfo(INFO_MODEL, VXSD(bits(leaf1.eax, 4, 4)));
        setInfo(INFO_FAMILY, VXSD(family));
        setInfo(INFO_TYPE, VXSD(bits(leaf1.eax, 12, 2)));
        setInfo(INFO_EXTENDED_MODEL, VXSD(bits(leaf1.eax, 16, 4)));
        setInfo(INFO_EXTENDED_FAMILY, VXSD(extendedFamily));
        setInfo(INFO_BRAND_ID, VXSD(bits(leaf1.ebx, 0, 8)));
        setConfig(CONFIG_CLFLUSH_CACHE_LINE_SIZE, VXSD(bits(leaf1.ebx, 8, 8) * 8));
        setConfig(CONFIG_APIC_PHYSICAL_ID, VXSD(bits(leaf1.ebx, 24, 8)));
        setInfo(INFO_FAMILY_NAME, VXSD(familyName(vendorText, family, extendedFamily)));

        for (const BitFeature& feature : ECX_FEATURES)
        {
            if (bit(leaf1.ecx, feature.bit))
            {
                setExtension(feature.name);
            }
        }
        // AVX needs the instructions and the system saving the SSE and AVX register states.
        if (bit(leaf1.ecx, 27) && bit(leaf1.ecx, 28) && (source.xgetbv0() & 0x6) == 0x6)
        {
            setExtension(EXT_AVX);
        }
        for (unsigned position = 0; position < 32; ++position)
        {
            if (bit(leaf1.edx, position))
            {
                setExtension(EDX_FEATURES[position]);
            }
        }
    }
    if (maxLeaf >= 7 && hasExtension(EXT_AVX))
    {
        const VXCPUIDRegisters leaf7 = source.cpuid(7, 0);
        if (bit(leaf7.ebx, 5))
        {
            setExtension(EXT_AVX2);
        }
        // AVX-512 also needs the opmask and both upper ZMM register states saved.
        if (bit(leaf7.ebx, 16) && (source.xgetbv0() & 0xE6) == 0xE6)
        {
            setExtension(EXT_AVX512F);
        }
    }

    const uint32_t maxExtendedLeaf = source.cpuid(EXTENDED_BASE, 0).eax;
    // Extended levels are above the signed 32-bit range, so the level is kept as a real to stay exact.
    setConfig(CONFIG_MAX_EXT_ID, VXSD(static_cast<double>(maxExtendedLeaf)));
    if (maxExtendedLeaf < EXTENDED_BASE)
    {
        return;
    }
    if (maxExtendedLeaf >= EXTENDED_BASE + 1)
    {
        const VXCPUIDRegisters leaf = source.cpuid(EXTENDED_BASE + 1, 0);
        if (isAMD && bit(leaf.ecx, 6))
        {
            setExtension(EXT_SSE4A);
        }
    }
    if (maxExtendedLeaf >= EXTENDED_BASE + 4)
    {
        char brand[49] = {};
        for (uint32_t i = 0; i < 3; ++i)
        {
            const VXCPUIDRegisters leaf = source.cpuid(EXTENDED_BASE + 2 + i, 0);
            const uint32_t words[4] = {leaf.eax, leaf.ebx, leaf.ecx, leaf.edx};
            std::memcpy(brand + 16 * i, words, sizeof(words));
        }
        setInfo(INFO_NAME, VXSD(std::string(brand)));
    }
    if (maxExtendedLeaf >= EXTENDED_BASE + 6)
    {
        const VXCPUIDRegisters leaf = source.cpuid(EXTENDED_BASE + 6, 0);
        setConfig(CONFIG_CACHE_LINE_SIZE, VXSD(bits(leaf.ecx, 0, 8)));
        setConfig(CONFIG_L2_ASSOCIATIVITY, VXSD(bits(leaf.ecx, 12, 4)));
        setConfig(CONFIG_CACHE_SIZE_K, VXSD(bits(leaf.ecx, 16, 16)));
    }
}

void VXProcessorInfoImpl::setFrequency(double mhz)
{
    setInfo(INFO_FREQUENCY, VXSD(mhz));
}

VXSD VXProcessorInfoImpl::getInfo(int index, const VXSD& defaultValue) const
{
    const VXSD& info = mProcessorInfo["info"];
    return info.has(INFO_KEYS[index]) ? info[INFO_KEYS[index]] : defaultValue;
}

void VXProcessorInfoImpl::setInfo(int index, const VXSD& value)
{
    mProcessorInfo["info"][INFO_KEYS[index]] = value;
}

void VXProcessorInfoImpl::setConfig(int index, const VXSD& value)
{
    mProcessorInfo["config"][CONFIG_KEYS[index]] = value;
}

void VXProcessorInfoImpl::setExtension(const std::string& name)
{
    mProcessorInfo["extension"][name] = VXSD("true");
}

bool VXProcessorInfoImpl::hasExtension(const std::string& name) const
{
    return mProcessorInfo["extension"].has(name);
}

double VXProcessorInfoImpl::getCPUFrequency() const
{
    return getInfo(INFO_FREQUENCY, VXSD(0.0)).asReal();
}

std::string VXProcessorInfoImpl::getCPUBrand() const
{
    return getInfo(INFO_NAME, VXSD("Unset brand")).asString();
}

std::string VXProcessorInfoImpl::getCPUFamily() const
{
    return getInfo(INFO_FAMILY_NAME, VXSD("Unset family")).asString();
}

std::string VXProcessorInfoImpl::getCPUInfoText() const
{
    const VXSD zero(0);
    std::ostringstream out;
    out << "\n\n";
    out << "// CPU General Information\n";
    out << "//////////////////////////\n";
    out << "Processor Name:   " << getCPUBrand() << "\n";
    out << "Frequency:        " << getCPUFrequency() << " MHz\n";
    out << "Vendor:           " << getInfo(INFO_VENDOR, VXSD("Unset vendor")).asString() << "\n";
    out << "Family:           " << getCPUFamily() << " (" << fullPrecisionNotation(getInfo(INFO_FAMILY, zero)) << ")\n";
    out << "Extended family:  " << fullPrecisionNotation(getInfo(INFO_EXTENDED_FAMILY, zero)) << "\n";
    out << "Model:            " << fullPrecisionNotation(getInfo(INFO_MODEL, zero)) << "\n";
    out << "Extended model:   " << fullPrecisionNotation(getInfo(INFO_EXTENDED_MODEL, zero)) << "\n";
    out << "Type:             " << fullPrecisionNotation(getInfo(INFO_TYPE, zero)) << "\n";
    out << "Brand ID:         " << fullPrecisionNotation(getInfo(INFO_BRAND_ID, zero)) << "\n";
    out << "\n";
    out << "// CPU Configuration\n";
    out << "//////////////////////////\n";
    const VXSD& config = mProcessorInfo["config"];
    for (auto it = config.beginMap(); it != config.endMap(); ++it)
    {
        out << it->first << " = " << fullPrecisionNotation(it->second) << "\n";
    }
    out << "\n";
    out << "// CPU Extensions\n";
    out << "//////////////////////////\n";
    const VXSD& extensions = mProcessorInfo["extension"];
    for (auto it = extensions.beginMap(); it != extensions.endMap(); ++it)
    {
        out << "  " << it->first << "\n";
    }
    return out.str();
}

VXProcessorInfo::VXProcessorInfo()
{
    // Built once, on the first handle; the statics' one-time initialisation makes a concurrent first use safe.
    static const VXProcessorInfoLinuxImpl impl;
    mImpl = &impl;
}

double VXProcessorInfo::getCPUFrequency() const
{
    return mImpl->getCPUFrequency();
}

std::string VXProcessorInfo::getCPUBrand() const
{
    return mImpl->getCPUBrand();
}

std::string VXProcessorInfo::getCPUFamily() const
{
    return mImpl->getCPUFamily();
}

std::string VXProcessorInfo::getCPUInfoText() const
{
    return mImpl->getCPUInfoText();
}

bool VXProcessorInfo::hasSSE() const
{
    return mImpl->hasExtension(EXT_SSE);
}

bool VXProcessorInfo::hasSSE2() const
{
    return mImpl->hasExtension(EXT_SSE2);
}

bool VXProcessorInfo::hasSSE3() const
{
    return mImpl->hasExtension(EXT_SSE3);
}

bool VXProcessorInfo::hasSSE3S() const
{
    return mImpl->hasExtension(EXT_SSE3S);
}

bool VXProcessorInfo::hasSSE41() const
{
    return mImpl->hasExtension(EXT_SSE41);
}

bool VXProcessorInfo::hasSSE42() const
{
    return mImpl->hasExtension(EXT_SSE42);
}

bool VXProcessorInfo::hasSSE4a() const
{
    return mImpl->hasExtension(EXT_SSE4A);
}

bool VXProcessorInfo::hasAVX() const
{
    return mImpl->hasExtension(EXT_AVX);
}

bool VXProcessorInfo::hasAVX2() const
{
    return mImpl->hasExtension(EXT_AVX2);
}

bool VXProcessorInfo::hasAVX512() const
{
    return mImpl->hasExtension(EXT_AVX512F);
}

bool VXProcessorInfo::hasAltivec() const
{
    return mImpl->hasExtension(EXT_ALTIVEC);
}
