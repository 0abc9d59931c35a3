// Small text-stream helpers.
#pragma once

#include <string>

// Undoes the backslash escapes of the legacy inventory text form in place: "\\" becomes one backslash and
// "\n" a line feed; a backslash before anything else, or at the end, stays.
void vx_unescape_string(std::string& text);
