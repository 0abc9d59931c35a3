// Reading short lists of numbers from configuration text, the way the math values' parsers read them.
#pragma once

#include <cstdint>
#include <string>

namespace vxmath
{
// How the numbers of a list are separated: "a, b, c" (a comma right after each number, then any white
// space) or "a b c" (white space only).
enum class Separator
{
    Comma,
    Space
};

// Reads up to count numbers from the start of text and returns how many were read before the first
// mismatch. Numbers are read in the classic locale whatever the process locale is, so files written on one
// machine read the same on another. An unsigned value too large for 32 bits reads as 0xFFFFFFFF.
int scanNumbers(const std::string& text, Separator separator, float* values, int count);
int scanNumbers(const std::string& text, Separator separator, double* values, int count);
int scanNumbers(const std::string& text, Separator separator, uint32_t* values, int count);
} // namespace vxmath
