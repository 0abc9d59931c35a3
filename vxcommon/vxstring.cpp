// UTF-8 string utilities: printf-style formatting, tokens, numbers under the locale, XML escaping, environment.
#include "vxstring.h"

#include "vxhexdigit.h"

#include "vxerror.h"
#include "vxfile.h"
#include "vxsubstitution.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>
#include <type_traits>

// --- printf-style formatting -----------------------------------------------------------------------------

void vx_vformat(std::string& out, const char* fmt, va_list args)
{
    if (!fmt)
    {
        out.clear();
        return;
    }
    char buffer[1024];
    va_list copy;
    va_copy(copy, args);
    int needed = vsnprintf(buffer, sizeof(buffer), fmt, copy);
    va_end(copy);
    if (needed < 0)
    {
        out.clear();
        return;
    }
    if (static_cast<size_t>(needed) < sizeof(buffer))
    {
        out.assign(buffer, strnlen(buffer, static_cast<size_t>(needed)));
        return;
    }
    std::string big(static_cast<size_t>(needed) + 1, '\0');
    va_copy(copy, args);
    vsnprintf(big.data(), big.size(), fmt, copy);
    va_end(copy);
    big.resize(strnlen(big.data(), static_cast<size_t>(needed)));
    out.swap(big);
}

std::string vx_format(const char* fmt, ...)
{
    std::string out;
    va_list args;
    va_start(args, fmt);
    vx_vformat(out, fmt, args);
    va_end(args);
    return out;
}

std::string vx_format_utf8(const char* fmt, ...)
{
    std::string out;
    va_list args;
    va_start(args, fmt);
    vx_vformat(out, fmt, args);
    va_end(args);
    return vx_ansi_to_utf8(out);
}

// --- The string utility class ----------------------------------------------------------------------------

namespace
{
// One locale name for every instance; set on the main thread at start-up but read from any thread.
std::mutex gLocaleMutex;
constexpr int32_t kMaxDecimals = 64;
std::string gLocaleName;

template <typename T>
bool isSpace(T c)
{
    if constexpr (std::is_same_v<T, char>)
    {
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    }
    else
    {
        return std::iswspace(static_cast<wint_t>(c)) != 0;
    }
}

template <typename T>
T asciiLower(T c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<T>(c - 'A' + 'a') : c;
}

template <typename T>
T asciiUpper(T c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<T>(c - 'a' + 'A') : c;
}

template <typename T>
std::wstring toWide(const std::basic_string<T>& text)
{
    if constexpr (std::is_same_v<T, char>)
    {
        return vx_utf8_to_wide(text);
    }
    else
    {
        return text;
    }
}

template <typename T>
std::basic_string<T> fromWide(const std::wstring& text)
{
    if constexpr (std::is_same_v<T, char>)
    {
        return vx_wide_to_utf8(text);
    }
    else
    {
        return text;
    }
}

template <typename T, typename N>
bool readNumber(std::basic_string<T> text, N& value)
{
    if (text.empty())
    {
        return false;
    }
    VXStringUtilBase<T>::trim(text);
    std::basic_istringstream<T> in(text);
    in.imbue(std::locale::classic());
    N parsed{};
    in >> parsed;
    if (in.fail())
    {
        return false;
    }
    value = parsed;
    return true;
}
} // namespace

template <typename T>
void VXStringUtilBase<T>::setLocale(const std::string& name)
{
    static const char kPlaceholder[] = "MissingString";
    if (name.compare(0, sizeof(kPlaceholder) - 1, kPlaceholder) == 0)
    {
        VX_WARNS() << "Failed attempting to set invalid locale: " << name << VX_ENDL;
        return;
    }
    std::lock_guard<std::mutex> lock(gLocaleMutex);
    gLocaleName = name;
}

template <typename T>
std::string VXStringUtilBase<T>::getLocale()
{
    std::lock_guard<std::mutex> lock(gLocaleMutex);
    return gLocaleName;
}

template <typename T>
void VXStringUtilBase<T>::formatNumber(string_type& number, string_type decimals)
{
    std::wostringstream out;
    std::wstring wideNumber = toWide(number);
    std::wstring wideDecimals = toWide(decimals);

    int32_t precision = 0;
    if (!VXStringUtilBase<wchar_t>::convertToNumber(wideDecimals, precision))
    {
        precision = 0;
    }
    // The count may come from texts we did not write; a single-precision value has nothing to show beyond
    // a few dozen decimals, and a huge count would build a text of gigabytes.
    precision = std::min(precision, kMaxDecimals);

    std::string localeName = getLocale();
    if (!localeName.empty())
    {
        try
        {
            out.imbue(std::locale(""));
        }
        catch (const std::exception&)
        {
            VX_WARNS_ONCE("Locale") << "Cannot set locale to " << localeName << VX_ENDL;
        }
    }

    if (precision != 0)
    {
        double value = 0.0;
        if (VXStringUtilBase<wchar_t>::convertToNumber(wideNumber, value) && value >= -FLT_MAX && value <= FLT_MAX)
        {
            out << std::fixed << std::showpoint << std::setprecision(precision) << static_cast<float>(value);
            number = fromWide<T>(out.str());
        }
    }
    else
    {
        int32_t value = 0;
        if (VXStringUtilBase<wchar_t>::convertToNumber(wideNumber, value))
        {
            out << value;
            number = fromWide<T>(out.str());
        }
    }
}

template <typename T>
int32_t VXStringUtilBase<T>::format(std::string& text, const format_map_t& substitutions)
{
    return VXSubstitution::format(text, substitutions);
}

template <typename T>
int32_t VXStringUtilBase<T>::format(std::string& text, const VXSD& substitutions)
{
    return VXSubstitution::format(text, substitutions);
}

template <typename T>
bool VXStringUtilBase<T>::convertToNumber(const string_type& text, int32_t& value)
{
    return readNumber(text, value);
}

template <typename T>
bool VXStringUtilBase<T>::convertToNumber(const string_type& text, double& value)
{
    return readNumber(text, value);
}

template <typename T>
bool VXStringUtilBase<T>::convertToNumber(const string_type& text, uint32_t& value)
{
    // Stream extraction would wrap "-1" to the largest value; a negative text is no unsigned number.
    string_type trimmed = text;
    trim(trimmed);
    if (!trimmed.empty() && trimmed[0] == '-')
    {
        return false;
    }
    return readNumber(trimmed, value);
}

template <typename T>
bool VXStringUtilBase<T>::convertToNumber(const string_type& text, float& value)
{
    double wide = 0.0;
    if (!readNumber(text, wide) || wide < -FLT_MAX || wide > FLT_MAX)
    {
        return false;
    }
    value = static_cast<float>(wide);
    return true;
}

template <typename T>
bool VXStringUtilBase<T>::convertToNumber(const string_type& text, bool& value)
{
    return convertToBOOL(text, value);
}

template <typename T>
bool VXStringUtilBase<T>::convertToBOOL(const string_type& text, bool& value)
{
    string_type trimmed = text;
    trim(trimmed);
    static const char* const kTrue[] = {"1", "T", "t", "TRUE", "true", "True"};
    static const char* const kFalse[] = {"0", "F", "f", "FALSE", "false", "False"};
    auto matches = [&trimmed](const char* word)
    { return trimmed.size() == std::strlen(word) && std::equal(trimmed.begin(), trimmed.end(), word); };
    for (const char* word : kTrue)
    {
        if (matches(word))
        {
            value = true;
            return true;
        }
    }
    for (const char* word : kFalse)
    {
        if (matches(word))
        {
            value = false;
            return true;
        }
    }
    return false;
}

template <typename T>
void VXStringUtilBase<T>::trimHead(string_type& text)
{
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
    {
        ++begin;
    }
    text.erase(0, begin);
}

template <typename T>
void VXStringUtilBase<T>::trimTail(string_type& text)
{
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
    {
        --end;
    }
    text.resize(end);
}

template <typename T>
void VXStringUtilBase<T>::trim(string_type& text)
{
    trimTail(text);
    trimHead(text);
}

template <typename T>
void VXStringUtilBase<T>::toUpper(string_type& text)
{
    for (T& c : text)
    {
        c = asciiUpper(c);
    }
}

template <typename T>
void VXStringUtilBase<T>::toLower(string_type& text)
{
    for (T& c : text)
    {
        c = asciiLower(c);
    }
}

template <typename T>
int VXStringUtilBase<T>::compareInsensitive(const string_type& lhs, const string_type& rhs)
{
    string_type a = lhs;
    string_type b = rhs;
    if constexpr (std::is_same_v<T, char>)
    {
        for (char& c : a)
        {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        for (char& c : b)
        {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return std::strcoll(a.c_str(), b.c_str());
    }
    else
    {
        for (wchar_t& c : a)
        {
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        }
        for (wchar_t& c : b)
        {
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        }
        return std::wcscoll(a.c_str(), b.c_str());
    }
}

template <typename T>
int VXStringUtilBase<T>::compareDictionary(const string_type& lhs, const string_type& rhs)
{
    auto isDigit = [](T c) { return c >= '0' && c <= '9'; };
    auto isUpper = [](T c) { return c >= 'A' && c <= 'Z'; };
    int bias = 0;
    size_t i = 0;
    size_t j = 0;
    while (i < lhs.size() && j < rhs.size())
    {
        if (isDigit(lhs[i]) && isDigit(rhs[j]))
        {
            size_t ie = i;
            size_t je = j;
            while (ie < lhs.size() && isDigit(lhs[ie]))
            {
                ++ie;
            }
            while (je < rhs.size() && isDigit(rhs[je]))
            {
                ++je;
            }
            if (ie - i != je - j)
            {
                return ie - i < je - j ? -1 : 1;
            }
            for (; i < ie; ++i, ++j)
            {
                if (lhs[i] != rhs[j])
                {
                    return lhs[i] < rhs[j] ? -1 : 1;
                }
            }
            continue;
        }
        auto a = static_cast<std::make_unsigned_t<T>>(asciiLower(lhs[i]));
        auto b = static_cast<std::make_unsigned_t<T>>(asciiLower(rhs[j]));
        if (a != b)
        {
            return a < b ? -1 : 1;
        }
        if (bias == 0 && lhs[i] != rhs[j])
        {
            bias = isUpper(lhs[i]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < lhs.size())
    {
        return 1;
    }
    if (j < rhs.size())
    {
        return -1;
    }
    return bias;
}

template <typename T>
std::string VXStringUtilBase<T>::getenv(const std::string& name, const std::string& fallback)
{
    return vxstring_getenv(name, fallback);
}

template <typename T>
void VXStringUtilBase<T>::replaceTabsWithSpaces(string_type& text, size_t spacesPerTab)
{
    string_type out;
    out.reserve(text.size());
    for (T c : text)
    {
        if (c == '\t')
        {
            out.append(spacesPerTab, T(' '));
        }
        else
        {
            out += c;
        }
    }
    text.swap(out);
}

template <typename T>
typename VXStringUtilBase<T>::string_type VXStringUtilBase<T>::removeCarriageReturns(const string_type& text)
{
    string_type out;
    out.reserve(text.size());
    for (T c : text)
    {
        if (c != '\r')
        {
            out += c;
        }
    }
    return out;
}

template <typename T>
bool VXStringUtilBase<T>::startsWith(const string_type& text, const string_type& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

template <typename T>
bool VXStringUtilBase<T>::endsWith(const string_type& text, const string_type& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

template <typename T>
typename VXStringUtilBase<T>::string_type VXStringUtilBase<T>::xmlDecode(const string_type& text, bool withQuotes)
{
    static const char* const kReferences[][2] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    string_type decoded = text;
    const size_t count = withQuotes ? 5 : 3;
    for (size_t i = 0; i < count; ++i)
    {
        const string_type target(kReferences[i][0], kReferences[i][0] + std::strlen(kReferences[i][0]));
        const string_type replacement(kReferences[i][1], kReferences[i][1] + std::strlen(kReferences[i][1]));
        replaceString(decoded, target, replacement);
    }
    return decoded;
}

template <typename T>
void VXStringUtilBase<T>::replaceString(string_type& text, const string_type& target, const string_type& replacement)
{
    if (target.empty())
    {
        return;
    }
    size_t pos = 0;
    while ((pos = text.find(target, pos)) != string_type::npos)
    {
        text.replace(pos, target.size(), replacement);
        pos += replacement.size();
    }
}

template <typename T>
void VXStringUtilBase<T>::splitTokens(const string_type& text, std::vector<string_type>& tokens,
                                      const string_type& delimiters)
{
    size_t pos = 0;
    while (true)
    {
        pos = text.find_first_not_of(delimiters, pos);
        if (pos == string_type::npos)
        {
            return;
        }
        size_t end = text.find_first_of(delimiters, pos);
        string_type token = text.substr(pos, end == string_type::npos ? string_type::npos : end - pos);
        trim(token);
        tokens.push_back(std::move(token));
        if (end == string_type::npos)
        {
            return;
        }
        pos = end;
    }
}

template <typename T>
void VXStringUtilBase<T>::replaceControlChars(string_type& text, T replacement)
{
    for (T& c : text)
    {
        if (static_cast<std::make_unsigned_t<T>>(c) < 0x20)
        {
            c = replacement;
        }
    }
}

template <typename T>
void VXStringUtilBase<T>::replaceNonAsciiChars(string_type& text, T replacement)
{
    for (T& c : text)
    {
        auto u = static_cast<std::make_unsigned_t<T>>(c);
        if (u < 0x20 || u >= 0x80)
        {
            c = replacement;
        }
    }
}

template class VXStringUtilBase<char>;
template class VXStringUtilBase<wchar_t>;

// --- Free helpers ----------------------------------------------------------------------------------------

std::string vx_abbreviate_number(double value)
{
    double magnitude = value < 0 ? -value : value;
    if (magnitude >= 1e9)
    {
        return vx_format("%.2lfB", value / 1e9);
    }
    if (magnitude >= 1e6)
    {
        return vx_format("%.2lfM", value / 1e6);
    }
    if (magnitude >= 1e3)
    {
        return vx_format("%.2lfK", value / 1e3);
    }
    return vx_format("%.2lf", value);
}

int vx_hex_digit_value(char c)
{
    const int value = vx_hex_value(c);
    return value < 0 ? 0 : value;
}

bool vx_is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string vx_strip_control_chars(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
        {
            out += c;
        }
    }
    return out;
}

std::string vx_remove_carriage_returns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (c != '\r')
        {
            out += c;
        }
    }
    return out;
}

namespace
{
struct EntityRef
{
    char c;
    const char* ref;
};
// Ampersand first, so the ampersands of inserted references are not escaped again.
const EntityRef kMarkup[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
const EntityRef kQuotes[] = {{'"', "&quot;"}, {'\'', "&apos;"}};

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    VXStringUtil::replaceString(text, from, to);
}
} // namespace

std::string vx_xml_escape(const std::string& text, bool withQuotes)
{
    std::string out = text;
    for (const EntityRef& e : kMarkup)
    {
        replaceAll(out, std::string(1, e.c), e.ref);
    }
    if (withQuotes)
    {
        for (const EntityRef& e : kQuotes)
        {
            replaceAll(out, std::string(1, e.c), e.ref);
        }
    }
    return out;
}

std::string vx_xml_unescape(const std::string& text, bool withQuotes)
{
    std::string out = text;
    replaceAll(out, "&lt;", "<");
    replaceAll(out, "&gt;", ">");
    if (withQuotes)
    {
        replaceAll(out, "&quot;", "\"");
        replaceAll(out, "&apos;", "'");
    }
    // Last, so that "&amp;lt;" decodes to "&lt;" and not on to "<".
    replaceAll(out, "&amp;", "&");
    return out;
}

void vx_split_into_chunks(std::vector<std::string>& chunks, const std::string& text, size_t maxChunk, char separator)
{
    chunks.clear();
    // A zero limit could never make progress; one byte is the least that can.
    const size_t limit = maxChunk ? maxChunk : 1;
    const size_t n = text.size();
    size_t p = 0;
    while (p < n)
    {
        size_t length;
        if (p + limit >= n)
        {
            length = n - p;
        }
        else
        {
            size_t q = p + limit;
            while (q > p && text[q] != separator)
            {
                --q;
            }
            if (q > p)
            {
                length = q - p;
            }
            else
            {
                size_t end = p + limit;
                while (end > p && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                {
                    --end;
                }
                // No character boundary within the window (malformed text): cut at the limit.
                length = end > p ? end - p : limit;
            }
        }
        chunks.push_back(text.substr(p, length));
        p += length;
        if (p < n && text[p] == separator)
        {
            ++p;
        }
    }
}

void vx_split_tokens(const std::string& text, std::vector<std::string>& tokens, const std::string& separators)
{
    size_t pos = 0;
    while ((pos = text.find_first_not_of(separators, pos)) != std::string::npos)
    {
        size_t end = text.find_first_of(separators, pos);
        tokens.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end;
    }
}

std::vector<std::string> vx_split_text(const std::string& text, size_t maxBytes, char separator)
{
    std::vector<std::string> pieces;
    vx_split_into_chunks(pieces, text, maxBytes, separator);
    return pieces;
}

std::string vx_string_or_empty(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string vx_string_from_buffer(const char* data, int32_t length)
{
    if (!data || length <= 0)
    {
        return std::string();
    }
    return std::string(data, static_cast<size_t>(length));
}

std::optional<std::string> vxstring_getoptenv(const std::string& name)
{
    if (name.empty() || name.find('=') != std::string::npos)
    {
        return std::nullopt;
    }
    const char* value = std::getenv(name.c_str());
    if (!value || !*value)
    {
        return std::nullopt;
    }
    return std::string(value);
}

std::string vxstring_getenv(const std::string& name, const std::string& fallback)
{
    std::optional<std::string> value = vxstring_getoptenv(name);
    return value ? *value : fallback;
}

std::string vx_system_error_text(int errnum)
{
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(errnum, buffer, sizeof(buffer));
    if (!text || !*text)
    {
        return vx_format("Unknown error %d", errnum);
    }
    return vx_ansi_to_utf8(text);
}

bool _read_file_into_string(std::string& out, const std::string& filename)
{
    vxifstream in(filename, std::ios::in | std::ios::binary);
    if (!in.is_open())
    {
        VX_INFOS() << "Unable to open file " << filename << VX_ENDL;
        return false;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    out = contents.str();
    return true;
}
