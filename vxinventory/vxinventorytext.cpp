// Line reading and field scanning shared by the inventory text forms (items, folders, permissions, sale info).
#include "vxinventorytext.h"

#include <cctype>
#include <charconv>

namespace vxinvtext
{
namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view nextWord(std::string_view text, size_t& pos, size_t maxWord)
{
    while (pos < text.size() && isBlank(text[pos]))
    {
        ++pos;
    }
    const size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos]) && pos - start < maxWord)
    {
        ++pos;
    }
    return text.substr(start, pos - start);
}

std::string_view trimmedNumber(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
    {
        ++pos;
    }
    text.remove_prefix(pos);
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    return text;
}
} // namespace

bool readLine(std::istream& input, std::string& line, size_t maxChars)
{
    line.clear();
    std::streambuf* buffer = input.rdbuf();
    if (!input.good() || !buffer)
    {
        input.setstate(std::ios::failbit);
        return false;
    }
    for (;;)
    {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
        {
            input.setstate(line.empty() ? (std::ios::eofbit | std::ios::failbit) : std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n')
        {
            return true;
        }
        if (line.size() >= maxChars)
        {
            // Like getline into a fixed buffer: the over-long line fails the stream.
            buffer->sungetc();
            input.setstate(std::ios::failbit);
            return false;
        }
        line.push_back(char(c));
    }
}

void splitKeyword(std::string_view line, std::string_view& keyword, std::string_view& value, size_t maxWord)
{
    size_t pos = 0;
    keyword = nextWord(line, pos, maxWord);
    value = nextWord(line, pos, maxWord);
}

bool scanHex(std::string_view text, uint32_t& out)
{
    text = trimmedNumber(text);
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec == std::errc::invalid_argument)
    {
        return false;
    }
    out = uint32_t(result.ec == std::errc::result_out_of_range ? UINT32_MAX : value);
    return true;
}

bool scanDecimal64(std::string_view text, int64_t& out)
{
    text = trimmedNumber(text);
    int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (result.ec == std::errc::invalid_argument)
    {
        return false;
    }
    if (result.ec == std::errc::result_out_of_range)
    {
        value = (!text.empty() && text[0] == '-') ? INT64_MIN : INT64_MAX;
    }
    out = value;
    return true;
}

bool scanDecimal(std::string_view text, int32_t& out)
{
    int64_t value = 0;
    if (!scanDecimal64(text, value))
    {
        return false;
    }
    // A 32-bit scan keeps the low bits of a number too large for it.
    out = int32_t(uint32_t(uint64_t(value)));
    return true;
}

void maskNonAscii(std::string& text, char replacement, bool keepLineFeed)
{
    for (char& c : text)
    {
        if (static_cast<signed char>(c) < 32 && !(keepLineFeed && c == '\n'))
        {
            c = replacement;
        }
    }
}

void replaceBars(std::string& text)
{
    for (char& c : text)
    {
        if (c == '|')
        {
            c = ' ';
        }
    }
}
} // namespace vxinvtext
