// Description of the operating system the program runs on: names, version text and bitness.
#pragma once

#include "vxsingleton.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

// What the system tells about itself: the kernel's uname fields and the distribution's os-release file.
struct VXOSFacts
{
    std::string sysname;   // "Linux"
    std::string release;   // kernel release, "6.1.0-18-amd64"
    std::string machine;   // "x86_64"
    std::string osRelease; // contents of the os-release file; empty when there is none
};

// The five values every caller reads, made once from the facts.
struct VXOSDescription
{
    int32_t mMajorVersion = 0;
    int32_t mMinorVersion = 0;
    int32_t mBuildNumber = 0;
    std::string mFullName;
    std::string mShortName;
    std::string mVersionText;
    int32_t mBitness = 64;

    // Short name: the distribution's pretty name and the architecture word ("64-bit", "32-bit", or none);
    // full name: the short name and "(Kernel <release>)"; version: the kernel's major.minor.patch.
    static VXOSDescription describe(const VXOSFacts& facts);
    // The facts of the running system.
    static VXOSFacts readFacts();
};

// KEY=value lines of an os-release file, with its shell-style quoting undone; comments and malformed
// lines are skipped.
std::map<std::string, std::string> vx_parse_os_release(const std::string& text);

// The running system, described once on first use.
class VXOSInfo : public VXSingleton<VXOSInfo>
{
    VX_SINGLETON(VXOSInfo);
    VXOSInfo();

public:
    // "Debian GNU/Linux 12 (bookworm) 64-bit (Kernel 6.1.0-18-amd64)"
    const std::string& getFullName() const { return mFullName; }
    // "Debian GNU/Linux 12 (bookworm) 64-bit"
    const std::string& getShortName() const { return mShortName; }
    // "6.1.0"
    const std::string& getVersionText() const { return mVersionText; }
    int32_t getBitness() const { return mBitness; }

    // Writes the full name.
    friend std::ostream& operator<<(std::ostream& out, const VXOSInfo& info);

private:
    int32_t mMajorVersion;
    int32_t mMinorVersion;
    int32_t mBuildNumber;
    std::string mFullName;
    std::string mShortName;
    std::string mVersionText;
    int32_t mBitness;
};
