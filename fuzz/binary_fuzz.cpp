// Feeds arbitrary bytes to the binary reader, with and without a budget, and checks that whatever
// reads is written back to the same value.
#include "vxfuzzcommon.h"
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "vxsdserialize.h"

namespace
{
std::string binaryOf(const VXSD& sd)
{
    std::ostringstream out;
    VXSDSerialize::toBinary(sd, out);
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes);
        VXSD sd;
        VXSDBinaryParser parser;
        if (parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED) > 0)
        {
            // Binary is exact apart from URI texts, which the URI value may normalise once.
            const std::string once = binaryOf(sd);
            std::istringstream again(once);
            VXSD back;
            VXSDBinaryParser second;
            if (second.parse(again, back, static_cast<int64_t>(once.size())) <= 0)
            {
                std::abort();
            }
            const std::string twice = binaryOf(back);
            std::istringstream third(twice);
            VXSD last;
            VXSDBinaryParser thirdParser;
            if (thirdParser.parse(third, last, static_cast<int64_t>(twice.size())) <= 0 || binaryOf(last) != twice)
            {
                std::abort();
            }
        }
    }
    {
        std::istringstream in(bytes);
        VXSD sd;
        VXSDBinaryParser parser;
        parser.parse(in, sd, static_cast<int64_t>(size / 2), 8);
    }
    {
        std::istringstream in("<? VXSD/Binary ?>\n" + bytes);
        VXSD sd;
        VXSDSerialize::deserialize(sd, in, static_cast<int64_t>(size) + 18);
    }
    return 0;
}
