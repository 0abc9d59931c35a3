// Feeds arbitrary bytes to the XML reader in both reading modes and through the front, and writes back
// whatever reads.
#include "vxfuzzcommon.h"
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

namespace
{
std::string toXML(const VXSD& sd, bool pretty)
{
    std::ostringstream out;
    if (pretty)
    {
        VXSDSerialize::toPrettyXML(sd, out);
    }
    else
    {
        VXSDSerialize::toXML(sd, out);
    }
    return out.str();
}

bool readBack(const std::string& text, VXSD& sd)
{
    std::istringstream in(text);
    VXSDXMLParser parser(false);
    return parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED) > 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vxfuzz::silenceLogging();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(text);
        VXSD sd;
        VXSDXMLParser parser(false);
        if (parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED) > 0)
        {
            // What reads is written and must read again. One pass settles what the form keeps by design
            // (dates to hundredths, carriage returns as line feeds); after it the value read back is the
            // value written.
            VXSD back;
            if (!readBack(toXML(sd, true), back))
            {
                std::abort();
            }
            VXSD last;
            if (!readBack(toXML(back, false), last) || !vxfuzz::sameValue(back, last))
            {
                std::abort();
            }
        }
        // A second document from the same stream.
        parser.reset();
        parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED, 8);
    }
    {
        std::istringstream in(text);
        VXSD sd;
        VXSDXMLParser parser(false);
        parser.parseLines(in, sd);
    }
    {
        std::istringstream in(text);
        VXSD sd;
        VXSDSerialize::deserialize(sd, in, static_cast<int64_t>(size / 2));
    }
    return 0;
}
