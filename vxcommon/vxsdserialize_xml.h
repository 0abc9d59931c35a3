// XML form of structured data: the "vxsd" document writer and its reader on expat.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "vxsdserialize.h"

class VXSDXMLFormatter : public VXSDFormatter
{
public:
    using VXSDFormatter::format;
    using VXSDFormatter::VXSDFormatter;

    // One whole document; -1 when the stream was already failed or failed while writing.
    int32_t format(const VXSD& data, std::ostream& ostr, uint32_t options) const override;
    int32_t formatValue(const VXSD& data, std::ostream& ostr, uint32_t options, uint32_t level) const override;
};

// Reads one "vxsd" document per call. The byte budget bounds the bytes taken from the stream and the
// depth limit the nesting of values (DEFAULT_MAX_DEPTH when none is given).
class VXSDXMLParser : public VXSDParser
{
public:
    explicit VXSDXMLParser(bool emitErrors = true);
    ~VXSDXMLParser() override;

    int32_t doParse(std::istream& istr, VXSD& data, int32_t maxDepth) override;
    void reset() override;
    // Bytes the caller already took from the stream, read before the rest.
    void parsePart(const char* buf, int64_t len);

    class Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

// Text for element content: the five markup characters as entities, control bytes other than tab,
// line feed and carriage return as "?".
std::string vxsd_xml_escape(std::string_view text);
