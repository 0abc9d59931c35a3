// Unsigned 64-bit numbers as text and as reals: lenient reading, decimal writing, base parsing.
#pragma once

#include <cstdint>
#include <string>

// The first run of decimal digits in the text (wrapping modulo 2^64); 0 with a warning when
// the text holds no digit before its end or first zero byte.
uint64_t str_to_U64(const std::string& str);

// Plain decimal text: no sign, no leading zeros, "0" for zero.
std::string U64_to_str(uint64_t value);
// The decimal text copied into the buffer, cut to size - 1 characters and NUL-terminated; a size of 0
// (or less) leaves the buffer untouched. Returns the buffer.
char* U64_to_str(uint64_t value, char* result, int32_t result_size);

// Converts through the halved value, so values above 2^53 may round differently from a direct cast;
// callers turning microsecond counts into seconds never reach that range.
double U64_to_F64(uint64_t value);

// Same contract as strtoull: no digits gives 0 with end at the text, overflow saturates with ERANGE.
uint64_t vx_strtou64(const char* text, char** end, int32_t base);
