// Line reading and field scanning shared by the inventory text forms (items, folders, permissions, sale info).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace vxinvtext
{
// Reads one line of at most maxChars characters into line (without its line feed). A longer line puts the
// stream in a failed state and gives false, as does the end of the stream before any character.
bool readLine(std::istream& input, std::string& line, size_t maxChars);

// The first two blank-separated words of the line, each cut at maxWord characters as a "%Ns" scan does.
void splitKeyword(std::string_view line, std::string_view& keyword, std::string_view& value, size_t maxWord);

// Scanned numbers leave the output untouched when the text holds no number.
bool scanHex(std::string_view text, uint32_t& out);
bool scanDecimal(std::string_view text, int32_t& out);
bool scanDecimal64(std::string_view text, int64_t& out);

// Bytes below 0x20 or from 0x80 up (signed below 32) become the replacement; line feeds stay when asked.
void maskNonAscii(std::string& text, char replacement, bool keepLineFeed);
void replaceBars(std::string& text);
} // namespace vxinvtext
