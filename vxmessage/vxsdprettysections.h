// Writes a root map of maps ({"section": {key: value, ...}, ...}) as the same indented XML that the
// structured-data writer gives the whole value, section by section: the cache files are written this way so
// that a large cache need not be copied into one structured-data value first.
#pragma once

#include "vxsd.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

struct VXSDPrettySection
{
    std::string mName;
    // Sorted by key, as a structured-data map orders them.
    std::vector<std::pair<std::string, VXSD>> mEntries;
    // An empty section is written as an empty map, or left out.
    bool mKeepWhenEmpty = false;
};

// Sections in name order.
void vxsd_write_pretty_sections(std::ostream& ostr, const std::vector<VXSDPrettySection>& sections);
