// Processor identification, features and clock rate, read once per process.
#pragma once

#include "vxsd.h"

#include <cstdint>
#include <string>

// Output registers of one cpuid leaf.
struct VXCPUIDRegisters
{
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// Where identification comes from: the running processor, or a recorded one in tests.
class VXCPUIDSource
{
public:
    virtual ~VXCPUIDSource() = default;
    virtual VXCPUIDRegisters cpuid(uint32_t leaf, uint32_t subleaf) const = 0;
    // Extended control register 0: which register states the operating system saves. Asked only when
    // leaf 1 reports that the system uses XSAVE, since the instruction faults otherwise.
    virtual uint64_t xgetbv0() const = 0;
};

// Everything known about the processor, as "info", "config" and "extension" maps.
class VXProcessorInfoImpl
{
public:
    VXProcessorInfoImpl();
    virtual ~VXProcessorInfoImpl();
    VXProcessorInfoImpl(const VXProcessorInfoImpl&) = delete;
    VXProcessorInfoImpl& operator=(const VXProcessorInfoImpl&) = delete;

    // Two empty lines, then general information, configuration and extensions, one fact a line.
    virtual std::string getCPUInfoText() const;

    void readProcessor(const VXCPUIDSource& source);
    void setFrequency(double mhz);

    double getCPUFrequency() const;
    std::string getCPUBrand() const;
    std::string getCPUFamily() const;
    bool hasExtension(const std::string& name) const;
    const VXSD& getProcessorInfo() const { return mProcessorInfo; }

    // Name of a processor family; AMD counts the extended family only for family 15.
    static std::string familyName(const std::string& vendor, int32_t family, int32_t extendedFamily);

protected:
    VXSD getInfo(int index, const VXSD& defaultValue) const;
    void setInfo(int index, const VXSD& value);
    void setConfig(int index, const VXSD& value);
    void setExtension(const std::string& name);

private:
    VXSD mProcessorInfo;
};

// The running processor: identified through cpuid and its clock measured against the system's clock.
class VXProcessorInfoLinuxImpl : public VXProcessorInfoImpl
{
public:
    VXProcessorInfoLinuxImpl();
};

// Handle on the process's one processor description, made on first use.
class VXProcessorInfo
{
public:
    VXProcessorInfo();
    // A handle on another description, such as a recorded processor; it must outlive the handle.
    explicit VXProcessorInfo(const VXProcessorInfoImpl& impl) : mImpl(&impl) {}

    // MHz; 0 when it could not be measured.
    double getCPUFrequency() const;
    // "Unset brand" when the processor has no brand string.
    std::string getCPUBrand() const;
    std::string getCPUBrandName() const { return getCPUBrand(); }
    // "Unset family" when unknown.
    std::string getCPUFamily() const;
    std::string getCPUFamilyName() const { return getCPUFamily(); }
    std::string getCPUInfoText() const;

    bool hasSSE() const;
    bool hasSSE2() const;
    bool hasSSE3() const;
    bool hasSSE3S() const;
    bool hasSSE41() const;
    bool hasSSE42() const;
    bool hasSSE4a() const;
    bool hasAVX() const;
    bool hasAVX2() const;
    bool hasAVX512() const;
    bool hasAVX512F() const { return hasAVX512(); }
    bool hasAltivec() const;

private:
    const VXProcessorInfoImpl* mImpl;
};
