#include "vxsdprettysections.h"

#include "vxsdserialize_xml.h"

#include <ostream>

void vxsd_write_pretty_sections(std::ostream& ostr, const std::vector<VXSDPrettySection>& sections)
{
    const VXSDXMLFormatter formatter(false, "", VXSDFormatter::FORMAT_HEX_BINARY);
    const std::streamsize savedPrecision = ostr.precision(25);
    bool any = false;
    for (const VXSDPrettySection& section : sections)
    {
        any = any || section.mKeepWhenEmpty || !section.mKeys.empty();
    }
    ostr << "<vxsd>\n";
    if (!any)
    {
        ostr << "    <map />\n";
    }
    else
    {
        ostr << "    <map>\n";
        for (const VXSDPrettySection& section : sections)
        {
            if (section.mKeys.empty() && !section.mKeepWhenEmpty)
            {
                continue;
            }
            ostr << "    <key>" << vxsd_xml_escape(section.mName) << "</key>\n";
            if (section.mKeys.empty())
            {
                ostr << "        <map />\n";
                continue;
            }
            ostr << "        <map>\n";
            for (size_t i = 0; i < section.mKeys.size(); ++i)
            {
                ostr << "        <key>" << vxsd_xml_escape(section.mKeys[i]) << "</key>\n";
                formatter.formatValue(section.mValue(i), ostr, VXSDFormatter::FORMAT_PRETTY, 3);
            }
            ostr << "        </map>\n";
        }
        ostr << "    </map>\n";
    }
    ostr << "</vxsd>\n";
    ostr.precision(savedPrecision);
}
