// Stream text helpers of the legacy text formats: consuming an expected literal and escaping for one line.
#pragma once

#include <iosfwd>
#include <string>

// Takes the expected characters one by one (white space is not skipped); the first mismatch sets the
// stream's fail state. Use: `if (!(in >> "{\n")) ...`.
std::istream& operator>>(std::istream& in, const char* expected);

// In place: "\" becomes "\\" and a line feed becomes "\n" (backslash, n).
void vx_escape_for_text_line(std::string& text);
