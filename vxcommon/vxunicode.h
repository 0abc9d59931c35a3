// Unicode conversions between UTF-8, code-point strings, UTF-16 and code pages; character classes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// One Unicode code point per unit. Decoding may yield values up to 0x7FFFFFFF.
typedef char32_t vxwchar;
typedef std::u32string VXCodepointString;
// UTF-16 units, as text input and foreign interfaces hand them over.
typedef std::u16string vxutf16string;

// --- UTF-8 and code points -------------------------------------------------------------------------------

// Decodes UTF-8; every malformed sequence becomes one "?" and decoding never reads past count.
VXCodepointString vx_utf8_to_wstring(const char* utf8, size_t count);
VXCodepointString vx_utf8_to_wstring(const std::string& utf8);
// Encodes code points; a zero code point contributes nothing.
std::string vx_wstring_to_utf8(const vxwchar* chars, size_t count);
std::string vx_wstring_to_utf8(const VXCodepointString& chars);
// Writes the UTF-8 form of one code point (up to 6 bytes) and returns its byte count; values of
// 0x80000000 and above write "?" after a warning.
size_t wchar_to_utf8chars(uint32_t codepoint, char* out);
size_t vx_utf8_char_length(uint32_t codepoint);
uint32_t vx_wstring_utf8_length(const VXCodepointString& chars);

std::string vx_utf8_sanitize(const std::string& text);
std::string vx_utf8_to_lower(const std::string& text);
std::string vx_utf8_trim(const std::string& text);
// Longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string vx_utf8_truncate(const std::string& text, int32_t maxBytes);
// The first maxChars characters whole.
std::string vx_utf8_truncate_chars(const std::string& text, int32_t maxChars);

// --- UTF-16 and code points ------------------------------------------------------------------------------

// Valid surrogate pairs become one code point; a lone surrogate passes through as its own value.
VXCodepointString vx_utf16_to_wstring(const char16_t* utf16, size_t count);
VXCodepointString vx_utf16_to_wstring(const vxutf16string& utf16);
// Code points above U+10FFFF have no UTF-16 form and become "?".
vxutf16string vx_wstring_to_utf16(const vxwchar* chars, size_t count);
vxutf16string vx_wstring_to_utf16(const VXCodepointString& chars);
std::string vx_utf16_to_utf8(const char16_t* utf16, size_t count);
std::string vx_utf16_to_utf8(const vxutf16string& utf16);
vxutf16string vx_utf8_to_utf16(const std::string& utf8);
// Characters in count units: valid surrogate pairs count once.
int32_t vx_utf16_char_count(const char16_t* utf16, int32_t count);
// UTF-16 units needed by the code points [start, start + count) of the string.
int32_t vx_wstring_utf16_length(const VXCodepointString& chars, int32_t start, int32_t count);
// Whole code points from start that fit into utf16Length UTF-16 units.
int32_t vx_wstring_length_from_utf16(const VXCodepointString& chars, int32_t start, int32_t utf16Length);

// --- Wide (wchar_t) text and code pages ------------------------------------------------------------------

// Code page identifiers as the grids and older files name them: 65001 is UTF-8, 0 the system's code page
// (the C library's character set of the current locale; plain ASCII locales count as UTF-8), 1252 and
// friends go through iconv.
constexpr unsigned int VX_CP_ACP = 0;
constexpr unsigned int VX_CP_UTF8 = 65001;

// Bytes in the code page to wide text (wchar_t holds one code point here); stops at the first zero;
// an unknown code page gives an empty string and undecodable bytes become "?".
std::wstring vx_multibyte_to_wide(const char* bytes, size_t count, unsigned int codePage);
// Wide text to bytes in the code page; stops at the first zero; a null pointer or an unknown code page
// gives an empty string and characters the code page lacks become "?".
std::string vx_wide_to_multibyte(const wchar_t* chars, size_t count, unsigned int codePage);
std::string vx_wide_to_utf8(const std::wstring& text);
std::wstring vx_utf8_to_wide(const std::string& text);
// Text in the system's code page (strftime output, C library messages) to UTF-8.
std::string vx_ansi_to_utf8(const std::string& text);
unsigned int vx_utf8_code_page();

// --- Character classes -----------------------------------------------------------------------------------

bool vx_is_emoji(uint32_t codepoint);
bool vx_is_cjk(uint32_t codepoint);
// Removes emoji; re-encodes (and so sanitises) the text only when something was removed.
bool vx_utf8_remove_emoji(std::string& text);
bool vx_wstring_remove_emoji(VXCodepointString& text);

// --- Debugging views -------------------------------------------------------------------------------------

// ASCII unchanged; each non-ASCII run as "[E2.82.AC+20AC]" on a line of its own.
std::string vx_utf8_debug_text(const std::string& text);
// "20AC [E2, 82, AC]"; the bracket part only for code points of more than one UTF-8 byte.
std::string vx_codepoint_debug_text(uint32_t codepoint);

// --- Other names callers use ---------------------------------------------------------------------------

inline std::string vx_utf8_tolower(const std::string& text)
{
    return vx_utf8_to_lower(text);
}
inline size_t vx_utf8_char_bytes(uint32_t codepoint)
{
    return vx_utf8_char_length(codepoint);
}
inline bool vx_is_cjk_char(uint32_t codepoint)
{
    return vx_is_cjk(codepoint);
}
inline std::string vx_utf8_char_truncate(const std::string& text, int32_t maxChars)
{
    return vx_utf8_truncate_chars(text, maxChars);
}
inline std::wstring vx_wide_from_narrow(const char* bytes, size_t count, unsigned int codePage)
{
    return vx_multibyte_to_wide(bytes, count, codePage);
}
inline int32_t vx_utf16_code_point_count(const vxutf16string& utf16, int32_t count)
{
    return vx_utf16_char_count(utf16.data(), std::min<int32_t>(count, static_cast<int32_t>(utf16.size())));
}
// Code points from start that the first utf16Count UTF-16 units reach; split is set when the count ends
// inside a surrogate pair, the last code point counted then reaching past it.
int32_t vx_utf16_length_to_wstring_length(const VXCodepointString& chars, int32_t start, int32_t utf16Count,
                                          bool& split);
