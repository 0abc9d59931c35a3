// Description of the operating system the program runs on: names, version text and bitness.
#pragma once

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
