// Writes a root map of maps ({"section": {key: value, ...}, ...}) as the same indented XML that the
// structured-data writer gives the whole value, section by section: the cache files are written this way so
// that a large cache need not be copied into one structured-data value first.
#pragma once

#include "vxsd.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct VXSDPrettySection
{
    std::string mName;
    // Keys sorted as a structured-data map orders them.
    std::vector<std::string> mKeys;
    // The value of the i-th key, made when it is written, so that only one value exists at a time.
    std::function<VXSD(size_t)> mValue;
    // An empty section is written as an empty map, or left out.
    bool mKeepWhenEmpty = false;
};

// Sections in name order.
void vxsd_write_pretty_sections(std::ostream& ostr, const std::vector<VXSDPrettySection>& sections);
