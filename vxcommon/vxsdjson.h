// Structured data to and from JSON: document trees of the JSON library, and JSON text.
#pragma once

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "vxsd.h"

// null gives undefined; integers keep their low 32 bits (two's complement wrap); objects give maps
// (a repeated key keeps the last value), arrays give arrays.
VXSD VxsdFromJson(const boost::json::value& json);

// Strings, UUIDs, dates and URIs all give JSON strings of their text forms; maps give objects with
// the members in key order. Binary values, infinities and NaN have no JSON form: they give null and
// a warning.
boost::json::value VxsdToJson(const VXSD& sd);

// Nesting allowed in JSON text when the caller gives no limit (-1).
constexpr int32_t VXSD_JSON_DEFAULT_MAX_DEPTH = 128;

// Reads one JSON document from the text straight into data, as VxsdFromJson would give it, without
// building the library's tree first (the cheaper way to read JSON text into a value). Returns
// the count of values read, 0 (data undefined) when the text holds only white space, and -1 (data
// undefined) for malformed, truncated, trailing or too deeply nested text; error, when given,
// receives the parser's message.
int32_t VxsdFromJsonText(std::string_view text, VXSD& data, int32_t maxDepth = -1, std::string* error = nullptr);

// Compact JSON text of the value (VxsdToJson, then serialised).
std::string VxsdToJsonText(const VXSD& sd);
