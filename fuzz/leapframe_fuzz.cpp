// Feeds arbitrary bytes, in arrivals of varying size, to the child-program message reader.
#include "vxfuzzcommon.h"
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vxleap.h"
#include "vxsd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size == 0)
    {
        return 0;
    }
    // The first byte sets the arrival size, so prefixes and bodies get split at every place.
    const size_t chunk = size_t(data[0] % 16) + 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<VXProcess::MemoryReadPipe> pipe = VXProcess::createMemoryReadPipe("fuzz");
    VXLeapFrameReader reader(1 << 20);
    for (size_t pos = 0; pos < bytes.size(); pos += chunk)
    {
        pipe->feed(bytes.substr(pos, chunk));
        for (;;)
        {
            VXSD message;
            std::string error;
            const VXLeapFrameReader::Result result = reader.next(*pipe, message, error);
            if (result == VXLeapFrameReader::BAD)
            {
                return 0;
            }
            if (result == VXLeapFrameReader::NEED_MORE)
            {
                break;
            }
            if (message["pump"].type() != VXSD::TypeString || !message.has("data"))
            {
                abort();
            }
        }
    }
    return 0;
}
