// Fuzz target of the log-control file reader: any bytes are parsed, and a usable map is applied.
#include "vxerrorcontrol.h"
#include "vxfuzzcommon.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No recorders: the reader's warnings are decided and composed but written nowhere.
    vxfuzz::silenceLogging();
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    LogControlFile::applyStream(stream);
    // Whatever was applied, a statement decides against it.
    VX_DEBUGS("Fuzz") << "after " << size << " bytes" << VX_ENDL;
    return 0;
}
