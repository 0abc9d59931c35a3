// Loose octree of elements placed by a position and a size, with node listeners and travellers.
#include "vxoctree.h"

#include "vxerror.h"
#include "vxfile.h"

#include <ctime>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>

int32_t gOctreeLogDepth = 0;
uint32_t gOctreeMaxCapacity = 128;
float gOctreeMinSize = 0.01f;

namespace
{
struct OctreeLog
{
    std::mutex mutex;
    std::string path;
    std::unique_ptr<vxofstream> stream;
};

OctreeLog& octreeLog()
{
    static OctreeLog log;
    return log;
}

void startLocked(OctreeLog& log)
{
    if (log.stream || log.path.empty())
    {
        return;
    }
    auto stream = std::make_unique<vxofstream>();
    stream->open(log.path, std::ios_base::out | std::ios_base::trunc);
    if (!stream->is_open())
    {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char when[64];
    // The C library's asctime text: "Www Mmm dd hh:mm:ss yyyy\n".
    std::strftime(when, sizeof(when), "%a %b %e %H:%M:%S %Y\n", &utc);
    *stream << "Starting octree log" << when << "\n";
    stream->flush();
    log.stream = std::move(stream);
}
} // namespace

void setOctreeLogFile(const std::string& path)
{
    OctreeLog& log = octreeLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    if (path == log.path)
    {
        return;
    }
    log.path = path;
    log.stream.reset();
}

void startOctreeLog()
{
    OctreeLog& log = octreeLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    startLocked(log);
}

void writeOctreeLog(const std::string& text)
{
    OctreeLog& log = octreeLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    startLocked(log);
    if (log.stream)
    {
        *log.stream << text;
        log.stream->flush();
    }
}

void closeOctreeLog()
{
    OctreeLog& log = octreeLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.stream.reset();
}

namespace vxoctree_detail
{
void warnInvalidBranchElement()
{
    VX_WARNS("OctreeErrors") << "!!! INVALID ELEMENT ADDED TO OCTREE BRANCH !!!" << VX_ENDL;
}

void warnInvalidRootElement()
{
    VX_WARNS("OctreeErrors") << "!!! INVALID ELEMENT ADDED TO OCTREE ROOT !!!" << VX_ENDL;
}

void warnOversizedRootElement()
{
    VX_WARNS("OctreeErrors") << "!!! ELEMENT EXCEEDS MAXIMUM SIZE IN OCTREE ROOT !!!" << VX_ENDL;
}

void warnChildInsertFailed()
{
    VX_WARNS("OctreeErrors") << "Failed to insert data at child node" << VX_ENDL;
}

void warnRemoveByAddress()
{
    VX_WARNS("OctreeErrors") << "!!! OCTREE REMOVING ELEMENT BY ADDRESS, SEVERE PERFORMANCE PENALTY |||" << VX_ENDL;
}

void warnFoundByAddress()
{
    VX_WARNS("OctreeErrors") << "FOUND!" << VX_ENDL;
}

void warnDeleteChildMissing()
{
    VX_WARNS("OctreeErrors") << "Octree failed to delete requested child." << VX_ENDL;
}

void failOverrun()
{
    VX_ERRS("OctreeErrors") << "Octree overrun" << VX_ENDL;
}

void logTrace(const char* what, const VXVector4a& center, const VXVector4a& size)
{
    std::ostringstream line;
    line << std::setprecision(10) << what << " center (" << center.x << ", " << center.y << ", " << center.z
         << ") size (" << size.x << ", " << size.y << ", " << size.z << ")\n";
    writeOctreeLog(line.str());
}
} // namespace vxoctree_detail
