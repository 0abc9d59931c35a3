// HTTP statistics and their summary text.
#include "vxhttpstats.h"

#include "vxerror.h"

#include <atomic>
#include <iomanip>
#include <sstream>

namespace VXCore
{
namespace
{
std::atomic<HTTPStats*> sStats{nullptr};

std::string sizeText(float value)
{
    static const char units[] = "BKMG";
    int divisions = 0;
    while (value > 1024.0f && divisions < 3)
    {
        value /= 1024.0f;
        ++divisions;
    }
    std::ostringstream out;
    out << std::setprecision(4) << value << units[divisions];
    return out.str();
}
} // namespace

HTTPStats::HTTPStats()
{
    resetStats();
}

HTTPStats* HTTPStats::instance()
{
    return sStats.load();
}

void HTTPStats::setInstance(HTTPStats* stats)
{
    sStats.store(stats);
}

void HTTPStats::recordRequest()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mRequests;
}

void HTTPStats::recordDataDown(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDataDown += float(bytes);
}

void HTTPStats::recordDataUp(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDataUp += float(bytes);
}

void HTTPStats::recordResultCode(int32_t code)
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mResultCodes[code];
}

void HTTPStats::resetStats()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDataDown = 0.0f;
    mDataUp = 0.0f;
    mRequests = 0;
    mResultCodes.clear();
}

std::string HTTPStats::statsText()
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::ostringstream out;
    out << "HTTP DATA SUMMARY\n";
    out << "HTTP Transfer counts:\n";
    out << "Data Sent: " << sizeText(mDataUp) << "   (" << mDataUp << ")\n";
    out << "Data Recv: " << sizeText(mDataDown) << "   (" << mDataDown << ")\n";
    out << "Total requests: " << mRequests << "(request objects created)\n";
    out << "\n";
    out << "Result Codes:\n";
    out << "--- -----\n";
    for (const auto& [code, count] : mResultCodes)
    {
        out << code << " " << count << "\n";
    }
    return out.str();
}

void HTTPStats::dumpStats()
{
    const std::string text = statsText();
    VX_WARNS("HTTPCore") << text << VX_ENDL;
}
} // namespace VXCore
