// Feeds arbitrary text as the distribution's os-release file and the kernel release to the system description.
#include "vxfuzzcommon.h"
#include "vxosinfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('\n');
    VXOSFacts facts;
    facts.sysname = "Linux";
    facts.release = text.substr(0, split == std::string::npos ? text.size() : split);
    facts.machine = "x86_64";
    facts.osRelease = text;
    const VXOSDescription description = VXOSDescription::describe(facts);
    volatile size_t length = description.mFullName.size() + description.mVersionText.size();
    (void)length;
    return 0;
}
