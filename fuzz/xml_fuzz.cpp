// Feeds arbitrary bytes to the XML reader in both reading modes and through the front, and writes back
// whatever reads.
#include <cstdint>
#include <sstream>
#include <string>

#include "vxsdserialize.h"
#include "vxsdserialize_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(text);
        VXSD sd;
        VXSDXMLParser parser(false);
        if (parser.parse(in, sd, VXSDParser::BYTES_UNLIMITED) > 0)
        {
            std::ostringstream out;
            VXSDSerialize::toPrettyXML(sd, out);
            std::istringstream again(out.str());
            VXSD back;
            VXSDXMLParser second(false);
            second.parse(again, back, VXSDParser::BYTES_UNLIMITED);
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
