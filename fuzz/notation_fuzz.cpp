// Feeds arbitrary bytes to the notation reader, with and without a budget and through the front, and
// checks that whatever reads is written back to text that reads to the same text again.
#include "vxfuzzcommon.h"
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "vxsdserialize.h"

namespace
{
std::string notationOf(const VXSD& sd)
{
    std::ostringstream out;
    VXSDSerialize::toNotation(sd, out);
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(text);
        VXSD sd;
        VXSDNotationParser parser;
        if (parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED) > 0)
        {
            // One pass settles reals to six digits and damaged identifiers to their plain form; after that
            // writing and reading must agree.
            const std::string once = notationOf(sd);
            std::istringstream again(once);
            VXSD back;
            VXSDNotationParser second;
            if (second.parse(again, back, VXSDParser::BYTES_UNLIMITED) <= 0)
            {
                std::abort();
            }
            const std::string twice = notationOf(back);
            std::istringstream third(twice);
            VXSD last;
            VXSDNotationParser thirdParser;
            if (thirdParser.parse(third, last, VXSDParser::BYTES_UNLIMITED) <= 0 || notationOf(last) != twice)
            {
                std::abort();
            }
        }
    }
    {
        std::istringstream in(text);
        VXSD sd;
        VXSDNotationParser parser;
        parser.parse(in, sd, static_cast<int64_t>(size / 2), 16);
    }
    {
        std::istringstream in(text);
        VXSD sd;
        VXSDSerialize::deserialize(sd, in, static_cast<int64_t>(size));
    }
    return 0;
}
