// Lenient reading of unsigned 64-bit numbers from text.
#pragma once

#include <cstdint>
#include <string>

// The first run of decimal digits in the text (wrapping modulo 2^64); 0 with a warning when
// the text holds no digit before its end or first zero byte.
uint64_t str_to_U64(const std::string& str);
