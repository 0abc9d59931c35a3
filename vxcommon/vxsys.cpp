// Facts about the machine kept for the whole process: the processor summary and the memory report.
#include "vxsys.h"

#include "vxframewatcher.h"
#include "vxmemoryinfo.h"
#include "vxprocessor.h"

#include <cctype>
#include <ostream>
#include <sstream>

namespace
{
std::string trim_spaces(const std::string& text)
{
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
    {
        ++first;
    }
    size_t last = text.size();
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
    {
        --last;
    }
    return text.substr(first, last - first);
}
} // namespace

VXCPUInfo::VXCPUInfo() : VXCPUInfo(VXProcessorInfo()) {}

VXCPUInfo::VXCPUInfo(const VXProcessorInfo& processor)
    : mHasSSE(processor.hasSSE()), mHasSSE2(processor.hasSSE2()), mHasSSE3(processor.hasSSE3()),
      mHasSSE3S(processor.hasSSE3S()), mHasSSE41(processor.hasSSE41()), mHasSSE42(processor.hasSSE42()),
      mHasSSE4a(processor.hasSSE4a()), mHasAVX(processor.hasAVX()), mHasAVX2(processor.hasAVX2()),
      mHasAVX512(processor.hasAVX512()), mHasAltivec(processor.hasAltivec()), mCPUMHz(processor.getCPUFrequency()),
      mFamily(processor.getCPUFamily()), mInfoText(processor.getCPUInfoText())
{
    std::ostringstream text;
    text << processor.getCPUBrand();
    // A rate outside this range is a failed measurement, not worth showing.
    if (mCPUMHz > 200 && mCPUMHz < 10000)
    {
        text << " (" << mCPUMHz << " MHz)";
    }
    mCPUString = trim_spaces(text.str());

    const std::pair<bool, const char*> sse[] = {{mHasSSE, "1"},    {mHasSSE2, "2"},    {mHasSSE3, "3"},
                                                {mHasSSE3S, "3S"}, {mHasSSE41, "4.1"}, {mHasSSE42, "4.2"},
                                                {mHasSSE4a, "4a"}};
    for (const auto& [present, level] : sse)
    {
        if (present)
        {
            mSSEVersions.append(VXSD(level));
        }
    }
    const std::pair<bool, const char*> avx[] = {{mHasAVX, "AVX"}, {mHasAVX2, "AVX2"}, {mHasAVX512, "AVX-512F"}};
    for (const auto& [present, level] : avx)
    {
        if (present)
        {
            mAVXVersions.append(VXSD(level));
        }
    }
}

std::ostream& operator<<(std::ostream& out, const VXCPUInfo& info)
{
    out << info.mInfoText;
    out << "->mHasSSE:     " << int(info.mHasSSE) << '\n';
    out << "->mHasSSE2:    " << int(info.mHasSSE2) << '\n';
    out << "->mHasSSE3:    " << int(info.mHasSSE3) << '\n';
    out << "->mHasSSE3S:    " << int(info.mHasSSE3S) << '\n';
    out << "->mHasSSE41:    " << int(info.mHasSSE41) << '\n';
    out << "->mHasSSE42:    " << int(info.mHasSSE42) << '\n';
    out << "->mHasSSE4a:    " << int(info.mHasSSE4a) << '\n';
    out << "->mHasAltivec: " << int(info.mHasAltivec) << '\n';
    out << "->mCPUMHz:     " << info.mCPUMHz << '\n';
    out << "->mCPUString:  " << info.mCPUString << '\n';
    return out;
}

// Built before main, in this order, so that start-up checks and reports see the machine; the processor costs
// its 50 ms clock measurement once per process.
const VXCPUInfo gCPUInfo;
VXMemoryInfo gSysMemory;

namespace
{
FrameWatcher sFrameWatcher;
} // namespace
