// Facts about the machine kept for the whole process: the processor summary and the memory report.
#pragma once

#include "vxsd.h"

#include <iosfwd>
#include <string>

class VXMemoryInfo;
class VXProcessorInfo;

class VXCPUInfo
{
public:
    // Describes the running processor.
    VXCPUInfo();
    explicit VXCPUInfo(const VXProcessorInfo& processor);

    bool hasSSE() const { return mHasSSE; }
    bool hasSSE2() const { return mHasSSE2; }
    bool hasSSE3() const { return mHasSSE3; }
    bool hasSSE3S() const { return mHasSSE3S; }
    bool hasSSE41() const { return mHasSSE41; }
    bool hasSSE42() const { return mHasSSE42; }
    bool hasSSE4a() const { return mHasSSE4a; }
    bool hasAVX() const { return mHasAVX; }
    bool hasAVX2() const { return mHasAVX2; }
    bool hasAVX512() const { return mHasAVX512; }
    bool hasAVX512F() const { return mHasAVX512; }
    bool hasAltivec() const { return mHasAltivec; }
    // MHz; 0 when not measured.
    double getMHz() const { return mCPUMHz; }
    const std::string& getFamily() const { return mFamily; }
    const std::string& getFamilyName() const { return mFamily; }
    // Brand and, when plausible, the clock: "AMD EPYC (2445.41 MHz)".
    std::string getCPUString() const { return mCPUString; }
    // "1", "2", "3", "3S", "4.1", "4.2", "4a" as present; undefined (not an empty array) when none is.
    const VXSD& getSSEVersions() const { return mSSEVersions; }
    // "AVX", "AVX2", "AVX-512F" as present; undefined when none is.
    const VXSD& getAVXVersions() const { return mAVXVersions; }

    // The processor's full description followed by the summary's own fields.
    friend std::ostream& operator<<(std::ostream& out, const VXCPUInfo& info);

private:
    bool mHasSSE;
    bool mHasSSE2;
    bool mHasSSE3;
    bool mHasSSE3S;
    bool mHasSSE41;
    bool mHasSSE42;
    bool mHasSSE4a;
    bool mHasAVX;
    bool mHasAVX2;
    bool mHasAVX512;
    bool mHasAltivec;
    double mCPUMHz;
    std::string mFamily;
    std::string mCPUString;
    VXSD mSSEVersions;
    VXSD mAVXVersions;
    std::string mInfoText;
};

// The running processor, described during static initialisation and read-only afterwards.
extern const VXCPUInfo gCPUInfo;
// The machine's memory as of start-up (refresh it for current figures); system reports print it.
extern VXMemoryInfo gSysMemory;
