// Base64 text of byte strings (standard alphabet, padded, no line breaks).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class VXBase64
{
public:
    // The padded text of the bytes; 9 bytes give 12 characters, none give an empty text.
    static std::string encode(const unsigned char* bytes, size_t length);
    static std::string encode(const std::vector<unsigned char>& bytes);
    // The bytes of the text, zero bytes included. White space is skipped; decoding stops at the padding or
    // at the first character outside the alphabet, keeping what was decoded before it.
    static std::vector<unsigned char> decode(const std::string& text);
};
