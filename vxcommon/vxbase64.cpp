// Base64 text of byte strings.
#include "vxbase64.h"

#include <cstdint>

namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of an alphabet character, -1 for white space, -2 for anything else.
int digitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9')
    {
        return c - '0' + 52;
    }
    if (c == '+')
    {
        return 62;
    }
    if (c == '/')
    {
        return 63;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
    {
        return -1;
    }
    return -2;
}
} // namespace

std::string VXBase64::encode(const unsigned char* bytes, size_t length)
{
    std::string text;
    if (!bytes || length == 0)
    {
        return text;
    }
    text.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < length; i += 3)
    {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    if (i < length)
    {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < length)
        {
            group |= uint32_t(bytes[i + 1]) << 8;
        }
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += (i + 1 < length) ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string VXBase64::encode(const std::vector<unsigned char>& bytes)
{
    return encode(bytes.data(), bytes.size());
}

std::vector<unsigned char> VXBase64::decode(const std::string& text)
{
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text)
    {
        const int value = digitValue(c);
        if (value == -1)
        {
            continue;
        }
        if (value < 0)
        {
            break;
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            out.push_back(static_cast<unsigned char>((bits >> count) & 0xff));
        }
    }
    return out;
}
