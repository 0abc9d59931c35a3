// Structured-data utilities: path walking, deep comparison, structure matching, filtered copies,
// integers packed in binary values, debug texts, delimited text and one-expression builders.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "vxsd.h"

namespace vxsd
{
// Walks the path (an array of keys and indices; a single key or index; undefined for the blob
// itself), turning values on the way into maps or arrays and adding what is missing.
VXSD& drill_ref(VXSD& blob, const VXSD& path);
// The element the path reaches, or undefined when the blob has no such element; the blob is not changed.
VXSD drill(const VXSD& blob, const VXSD& path);
} // namespace vxsd

// Deep comparison. bits below 0 compares reals exactly; bits from 0 to 30 accepts reals closer than
// 2^(1 - bits) (closer than 1 for 0).
bool vxsd_equals(const VXSD& lhs, const VXSD& rhs, int32_t bits = -1);

// Empty when data has the structure of the prototype, else a message naming the first mismatch.
std::string vxsd_matches(const VXSD& prototype, const VXSD& data, const std::string& prefix = std::string());

// Deep copy keeping, at every map level, the keys the filter allows: all keys when the filter is
// not a map; else a key whose filter entry is true, or a key the filter lacks when "*" is true.
VXSD vxsd_clone(VXSD value, VXSD filter = VXSD());
// One-level copy: the top map filtered as above, elements shared.
VXSD vxsd_shallow(VXSD value, VXSD filter = VXSD());

// Integers as big-endian binary values and back (0 when the binary value is too short).
VXSD vx_sd_from_U32(uint32_t value);
uint32_t vx_U32_from_sd(const VXSD& sd);
VXSD vx_sd_from_U64(uint64_t value);
uint64_t vx_U64_from_sd(const VXSD& sd);
// IPv4 address in network byte order: its bytes as held in memory.
VXSD vx_sd_from_ipaddr(uint32_t address);
uint32_t vx_ipaddr_from_sd(const VXSD& sd);

// Texts for log messages. The two C-string forms live in per-thread buffers of 102,400 and 10,240
// bytes, valid until the same thread's next call of the same function.
const char* vx_sd_debug_string(const VXSD& sd);
const char* vx_sd_debug_string_compact(const VXSD& sd);
std::string vx_sd_notation_string(const VXSD& sd);

// An array of maps, one per line after the first, whose fields name the columns.
VXSD vx_sd_from_delimited_text(std::istream& in, std::string_view delimiters);

// "Undefined" ... "Array", or "<unknown VXSD type N>".
std::string vxsd_type_name(int type);

namespace vxsd
{
namespace detail
{
inline std::string_view keyView(const char* key)
{
    return key ? std::string_view(key) : std::string_view();
}
inline std::string_view keyView(const std::string& key)
{
    return key;
}
inline std::string_view keyView(std::string_view key)
{
    return key;
}

inline void fillMap(VXSD&) {}

template <class K, class V, class... Rest>
void fillMap(VXSD& result, K&& key, V&& value, Rest&&... rest)
{
    result[keyView(key)] = std::forward<V>(value);
    fillMap(result, std::forward<Rest>(rest)...);
}
} // namespace detail

// A map from alternating keys and values: vxsd::map("op", "move", "x", 3). A later pair with the
// same key replaces the earlier value.
template <class... Args>
VXSD map(Args&&... args)
{
    static_assert(sizeof...(Args) % 2 == 0, "vxsd::map takes key and value pairs");
    VXSD result;
    detail::fillMap(result, std::forward<Args>(args)...);
    return result;
}

// An array of the values, in order: vxsd::array(1, "x", 2.5).
template <class... Args>
VXSD array(Args&&... args)
{
    VXSD result;
    (result.append(VXSD(std::forward<Args>(args))), ...);
    return result;
}
} // namespace vxsd
