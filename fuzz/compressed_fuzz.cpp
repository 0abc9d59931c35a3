// Feeds arbitrary bytes to the compressed-block readers and the old-header skipper.
#include "vxfuzzcommon.h"
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "vxsdserialize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    if (size > (size_t(1) << 20))
    {
        return 0;
    }
    const int32_t length = static_cast<int32_t>(size);
    {
        VXSD sd;
        if (unzip_vxsd(sd, data, length) == UNZIP_OK)
        {
            // What reads must compress and read back as the same value.
            const std::string block = zip_vxsd(sd);
            VXSD back;
            if (unzip_vxsd(back, reinterpret_cast<const unsigned char*>(block.data()),
                           static_cast<int32_t>(block.size())) != UNZIP_OK ||
                !vxfuzz::sameValue(sd, back))
            {
                std::abort();
            }
        }
    }
    {
        // The stream form, told a size larger than what the stream holds.
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        VXSD sd;
        unzip_vxsd(sd, in, length + 100);
    }
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        bool valid = false;
        size_t outsize = 0;
        unsigned char* out = unzip_vxsdNavMesh(valid, outsize, in, length);
        std::free(out);
    }
    {
        size_t remaining = size;
        size_t headerSize = 0;
        skipBinaryHeaderLine(reinterpret_cast<const char*>(data), remaining, &headerSize);
    }
    return 0;
}
