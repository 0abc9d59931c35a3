// Unicode conversions between UTF-8, code-point strings, UTF-16 and code pages; character classes.
#include "vxunicode.h"

#include "vxerror.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string_view>
#include <wctype.h>

namespace
{
constexpr vxwchar kReplacement = U'?';

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Character classes for case and white space must not depend on whatever LC_CTYPE the process happens
// to run under (the plain C locale knows ASCII only), so they use a UTF-8 locale of their own.
locale_t unicodeLocale()
{
    static const locale_t loc = []
    {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        {
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(0)))
            {
                return l;
            }
        }
        return duplocale(LC_GLOBAL_LOCALE);
    }();
    return loc;
}

void appendUtf8(std::string& out, uint32_t c)
{
    char buf[8];
    size_t n = wchar_to_utf8chars(c, buf);
    out.append(buf, n);
}

template <typename Pred>
std::string recode(const std::string& text, Pred transform)
{
    VXCodepointString w = vx_utf8_to_wstring(text);
    transform(w);
    return vx_wstring_to_utf8(w);
}
} // namespace

// --- UTF-8 and code points -------------------------------------------------------------------------------

VXCodepointString vx_utf8_to_wstring(const char* utf8, size_t count)
{
    VXCodepointString out;
    if (!utf8)
    {
        return out;
    }
    out.reserve(count);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    while (i < count)
    {
        unsigned char lead = b[i];
        if (lead < 0x80)
        {
            out.push_back(lead);
            ++i;
            continue;
        }
        int k;
        uint32_t value;
        if ((lead & 0xE0) == 0xC0)
        {
            k = 1;
            value = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            k = 2;
            value = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            k = 3;
            value = lead & 0x07;
        }
        else if ((lead & 0xFC) == 0xF8)
        {
            k = 4;
            value = lead & 0x03;
        }
        else if ((lead & 0xFE) == 0xFC)
        {
            k = 5;
            value = lead & 0x01;
        }
        else
        {
            // Stray continuation byte, 0xFE or 0xFF.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (int n = 0; n < k; ++n)
        {
            if (i >= count || !isContinuation(b[i]))
            {
                // The offending byte is not consumed: it may start the next character.
                complete = false;
                break;
            }
            value = (value << 6) | (b[i] & 0x3F);
            ++i;
        }
        if (!complete)
        {
            out.push_back(kReplacement);
            continue;
        }
        static const uint32_t kSmallest[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
        out.push_back(value < kSmallest[k] ? kReplacement : static_cast<vxwchar>(value));
    }
    return out;
}

VXCodepointString vx_utf8_to_wstring(const std::string& utf8)
{
    return vx_utf8_to_wstring(utf8.data(), utf8.size());
}

size_t wchar_to_utf8chars(uint32_t c, char* out)
{
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    int extra;
    if (c < 0x80)
    {
        o[0] = static_cast<unsigned char>(c);
        return 1;
    }
    else if (c < 0x800)
    {
        o[0] = static_cast<unsigned char>(0xC0 + (c >> 6));
        extra = 1;
    }
    else if (c < 0x10000)
    {
        o[0] = static_cast<unsigned char>(0xE0 + (c >> 12));
        extra = 2;
    }
    else if (c < 0x200000)
    {
        o[0] = static_cast<unsigned char>(0xF0 + (c >> 18));
        extra = 3;
    }
    else if (c < 0x4000000)
    {
        o[0] = static_cast<unsigned char>(0xF8 + (c >> 24));
        extra = 4;
    }
    else if (c < 0x80000000u)
    {
        o[0] = static_cast<unsigned char>(0xFC + (c >> 30));
        extra = 5;
    }
    else
    {
        VX_WARNS() << "Invalid Unicode character " << c << "!" << VX_ENDL;
        o[0] = '?';
        return 1;
    }
    for (int n = 1; n <= extra; ++n)
    {
        o[n] = static_cast<unsigned char>(0x80 + ((c >> (6 * (extra - n))) & 0x3F));
    }
    return static_cast<size_t>(extra + 1);
}

std::string vx_wstring_to_utf8(const vxwchar* chars, size_t count)
{
    std::string out;
    if (!chars)
    {
        return out;
    }
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (chars[i] != 0)
        {
            appendUtf8(out, chars[i]);
        }
    }
    return out;
}

std::string vx_wstring_to_utf8(const VXCodepointString& chars)
{
    return vx_wstring_to_utf8(chars.data(), chars.size());
}

size_t vx_utf8_char_length(uint32_t c)
{
    if (c < 0x80)
    {
        return 1;
    }
    if (c < 0x800)
    {
        return 2;
    }
    if (c < 0x10000)
    {
        return 3;
    }
    if (c <= 0x1FFFFF)
    {
        return 4;
    }
    if (c < 0x4000000)
    {
        return 5;
    }
    return 6;
}

uint32_t vx_wstring_utf8_length(const VXCodepointString& chars)
{
    uint32_t length = 0;
    for (vxwchar c : chars)
    {
        length += static_cast<uint32_t>(vx_utf8_char_length(c));
    }
    return length;
}

std::string vx_utf8_sanitize(const std::string& text)
{
    return recode(text, [](VXCodepointString&) {});
}

std::string vx_utf8_to_lower(const std::string& text)
{
    return recode(text,
                  [](VXCodepointString& w)
                  {
                      locale_t loc = unicodeLocale();
                      for (vxwchar& c : w)
                      {
                          if (c <= 0x10FFFF)
                          {
                              c = static_cast<vxwchar>(towlower_l(static_cast<wint_t>(c), loc));
                          }
                      }
                  });
}

std::string vx_utf8_trim(const std::string& text)
{
    return recode(text,
                  [](VXCodepointString& w)
                  {
                      locale_t loc = unicodeLocale();
                      auto space = [loc](vxwchar c)
                      { return c <= 0x10FFFF && iswspace_l(static_cast<wint_t>(c), loc) != 0; };
                      size_t begin = 0;
                      while (begin < w.size() && space(w[begin]))
                      {
                          ++begin;
                      }
                      size_t end = w.size();
                      while (end > begin && space(w[end - 1]))
                      {
                          --end;
                      }
                      w = w.substr(begin, end - begin);
                  });
}

std::string vx_utf8_truncate(const std::string& text, int32_t maxBytes)
{
    if (maxBytes <= 0)
    {
        return std::string();
    }
    size_t n = static_cast<size_t>(maxBytes);
    if (n >= text.size())
    {
        return text;
    }
    if (static_cast<unsigned char>(text[n]) >= 0x80)
    {
        while (n > 0 && isContinuation(static_cast<unsigned char>(text[n])))
        {
            --n;
        }
    }
    return text.substr(0, n);
}

std::string vx_utf8_truncate_chars(const std::string& text, int32_t maxChars)
{
    if (maxChars <= 0)
    {
        return std::string();
    }
    if (static_cast<size_t>(maxChars) >= text.size())
    {
        return text;
    }
    int32_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (!isContinuation(static_cast<unsigned char>(text[i])))
        {
            if (chars == maxChars)
            {
                return text.substr(0, i);
            }
            ++chars;
        }
    }
    return text;
}

// --- UTF-16 and code points ------------------------------------------------------------------------------

VXCodepointString vx_utf16_to_wstring(const char16_t* utf16, size_t count)
{
    VXCodepointString out;
    if (!utf16)
    {
        return out;
    }
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            out.push_back(0x10000 + ((static_cast<vxwchar>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            out.push_back(u);
        }
    }
    return out;
}

VXCodepointString vx_utf16_to_wstring(const vxutf16string& utf16)
{
    return vx_utf16_to_wstring(utf16.data(), utf16.size());
}

vxutf16string vx_wstring_to_utf16(const vxwchar* chars, size_t count)
{
    vxutf16string out;
    if (!chars)
    {
        return out;
    }
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        vxwchar c = chars[i];
        if (c < 0x10000)
        {
            out.push_back(static_cast<char16_t>(c));
        }
        else if (c <= 0x10FFFF)
        {
            out.push_back(static_cast<char16_t>((c >> 10) + 0xD7C0));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            out.push_back(u'?');
        }
    }
    return out;
}

vxutf16string vx_wstring_to_utf16(const VXCodepointString& chars)
{
    return vx_wstring_to_utf16(chars.data(), chars.size());
}

std::string vx_utf16_to_utf8(const char16_t* utf16, size_t count)
{
    return vx_wstring_to_utf8(vx_utf16_to_wstring(utf16, count));
}

std::string vx_utf16_to_utf8(const vxutf16string& utf16)
{
    return vx_utf16_to_utf8(utf16.data(), utf16.size());
}

vxutf16string vx_utf8_to_utf16(const std::string& utf8)
{
    return vx_wstring_to_utf16(vx_utf8_to_wstring(utf8));
}

int32_t vx_utf16_char_count(const char16_t* utf16, int32_t count)
{
    if (!utf16 || count <= 0)
    {
        return 0;
    }
    int32_t chars = count;
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        if (utf16[i] >= 0xD800 && utf16[i] <= 0xDBFF && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            --chars;
            ++i;
        }
    }
    return chars;
}

int32_t vx_wstring_utf16_length(const VXCodepointString& chars, int32_t start, int32_t count)
{
    if (start < 0 || count <= 0 || static_cast<size_t>(start) >= chars.size())
    {
        return 0;
    }
    size_t end = std::min(chars.size(), static_cast<size_t>(start) + static_cast<size_t>(count));
    int32_t units = 0;
    for (size_t i = static_cast<size_t>(start); i < end; ++i)
    {
        units += chars[i] > 0xFFFF ? 2 : 1;
    }
    return units;
}

int32_t vx_wstring_length_from_utf16(const VXCodepointString& chars, int32_t start, int32_t utf16Length)
{
    if (start < 0 || static_cast<size_t>(start) >= chars.size())
    {
        return 0;
    }
    int64_t limit = static_cast<int64_t>(start) + utf16Length;
    size_t p = static_cast<size_t>(start);
    for (; p < chars.size(); ++p)
    {
        if (chars[p] > 0xFFFF)
        {
            --limit;
        }
        if (static_cast<int64_t>(p) >= limit)
        {
            break;
        }
    }
    return static_cast<int32_t>(p - static_cast<size_t>(start));
}

int32_t vx_utf16_length_to_wstring_length(const VXCodepointString& chars, int32_t start, int32_t utf16Count,
                                          bool& split)
{
    split = false;
    if (start < 0 || utf16Count <= 0 || static_cast<size_t>(start) >= chars.size())
    {
        return 0;
    }
    int32_t units = 0;
    size_t p = static_cast<size_t>(start);
    while (p < chars.size() && units < utf16Count)
    {
        units += chars[p] > 0xFFFF ? 2 : 1;
        ++p;
    }
    split = units > utf16Count;
    return static_cast<int32_t>(p - static_cast<size_t>(start));
}

// --- Wide (wchar_t) text and code pages ------------------------------------------------------------------

namespace
{
static_assert(sizeof(wchar_t) == 4, "wide text holds one code point per unit on this platform");

// The iconv name of a code page, or empty when the code page is UTF-8 (handled without iconv).
std::string codePageCharset(unsigned int codePage)
{
    switch (codePage)
    {
    case VX_CP_UTF8:
        return std::string();
    case 0: // the system's ANSI code page
    case 1: // OEM
    case 2: // Mac
    case 3: // the thread's ANSI code page
    {
        // The calling thread's locale (or the global one when the thread has none of its own).
        const char* set = nl_langinfo(CODESET);
        std::string name = set ? set : "";
        // A plain C/POSIX locale reports ASCII; text we meet under it is UTF-8 in practice and ASCII is a
        // subset of it, so treat it as UTF-8 rather than refusing every byte above 0x7F.
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "UTF-8" || name == "utf8")
        {
            return std::string();
        }
        return name;
    }
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 12000:
        return "UTF-32LE";
    case 12001:
        return "UTF-32BE";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 65000:
        return "UTF-7";
    default:
        if (codePage >= 28591 && codePage <= 28606)
        {
            return "ISO-8859-" + std::to_string(codePage - 28590);
        }
        return "CP" + std::to_string(codePage);
    }
}

class IconvHandle
{
public:
    IconvHandle(const char* to, const char* from) : mCd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (valid())
        {
            iconv_close(mCd);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return mCd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return mCd; }

private:
    iconv_t mCd;
};

// Converts a byte range with iconv; an unconvertible unit of inputStep bytes gives the replacement bytes.
bool iconvConvert(const char* toSet, const char* fromSet, const char* in, size_t inBytes, size_t inputStep,
                  const std::string& replacement, std::string& out)
{
    IconvHandle cd(toSet, fromSet);
    if (!cd.valid())
    {
        return false;
    }
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inBytes;
    char buffer[4096];
    while (inLeft > 0)
    {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        size_t rc = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
        {
            continue;
        }
        if (errno != EILSEQ && errno != EINVAL)
        {
            return false;
        }
        // An unconvertible or truncated unit: replace it and go on with the rest.
        size_t skip = std::min(inputStep, inLeft);
        out += replacement;
        inPtr += skip;
        inLeft -= skip;
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return true;
}
} // namespace

std::wstring vx_multibyte_to_wide(const char* bytes, size_t count, unsigned int codePage)
{
    std::wstring out;
    if (!bytes)
    {
        return out;
    }
    std::string charset = codePageCharset(codePage);
    if (charset.empty())
    {
        VXCodepointString w = vx_utf8_to_wstring(bytes, count);
        out.assign(w.begin(), w.end());
    }
    else
    {
        std::string raw;
        const wchar_t question = L'?';
        std::string replacement(reinterpret_cast<const char*>(&question), sizeof(question));
        if (!iconvConvert("WCHAR_T", charset.c_str(), bytes, count, 1, replacement, raw))
        {
            return std::wstring();
        }
        out.assign(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
    }
    size_t zero = out.find(L'\0');
    if (zero != std::wstring::npos)
    {
        out.resize(zero);
    }
    return out;
}

std::string vx_wide_to_multibyte(const wchar_t* chars, size_t count, unsigned int codePage)
{
    std::string out;
    if (!chars)
    {
        return out;
    }
    std::string charset = codePageCharset(codePage);
    if (charset.empty())
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (chars[i] == 0)
            {
                break;
            }
            appendUtf8(out, static_cast<uint32_t>(chars[i]));
        }
        return out;
    }
    size_t length = 0;
    while (length < count && chars[length] != 0)
    {
        ++length;
    }
    if (!iconvConvert(charset.c_str(), "WCHAR_T", reinterpret_cast<const char*>(chars), length * sizeof(wchar_t),
                      sizeof(wchar_t), "?", out))
    {
        return std::string();
    }
    return out;
}

std::string vx_wide_to_utf8(const std::wstring& text)
{
    return vx_wide_to_multibyte(text.data(), text.size(), VX_CP_UTF8);
}

std::wstring vx_utf8_to_wide(const std::string& text)
{
    VXCodepointString w = vx_utf8_to_wstring(text);
    std::wstring out;
    out.reserve(w.size());
    for (vxwchar c : w)
    {
        if (c != 0)
        {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

std::string vx_ansi_to_utf8(const std::string& text)
{
    return vx_wide_to_utf8(vx_multibyte_to_wide(text.data(), text.size(), VX_CP_ACP));
}

unsigned int vx_utf8_code_page()
{
    return VX_CP_UTF8;
}

// --- Character classes -----------------------------------------------------------------------------------

bool vx_is_emoji(uint32_t c)
{
    return c >= 0x1F000 && c <= 0x1FFFF;
}

bool vx_is_cjk(uint32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A0) || (c >= 0xF900 && c <= 0xFA60);
}

bool vx_wstring_remove_emoji(VXCodepointString& text)
{
    size_t before = text.size();
    std::erase_if(text, [](vxwchar c) { return vx_is_emoji(c); });
    return text.size() != before;
}

bool vx_utf8_remove_emoji(std::string& text)
{
    VXCodepointString w = vx_utf8_to_wstring(text);
    if (!vx_wstring_remove_emoji(w))
    {
        return false;
    }
    text = vx_wstring_to_utf8(w);
    return true;
}

// --- Debugging views -------------------------------------------------------------------------------------

std::string vx_utf8_debug_text(const std::string& text)
{
    std::string out;
    std::string run;
    char hex[8];
    auto endRun = [&]()
    {
        size_t m = run.size();
        if (m >= 2 && m <= 7)
        {
            uint32_t value = static_cast<unsigned char>(run[0]) & ((1u << (7 - m)) - 1);
            for (size_t i = 1; i < m; ++i)
            {
                value = (value << 6) | (static_cast<unsigned char>(run[i]) & 0x3F);
            }
            if (value != 0x3F)
            {
                snprintf(hex, sizeof(hex), "+%04X", value);
                out += hex;
            }
        }
        out += ']';
        run.clear();
    };
    auto startRun = [&](unsigned char c)
    {
        if (!out.empty() && out.back() != '\n')
        {
            out += '\n';
        }
        snprintf(hex, sizeof(hex), "[%02X", c);
        out += hex;
        run.assign(1, static_cast<char>(c));
    };
    for (char ch : text)
    {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
        {
            if (!run.empty())
            {
                endRun();
                if (c != '\n')
                {
                    out += '\n';
                }
            }
            out += ch;
        }
        else if (run.empty())
        {
            startRun(c);
        }
        else if (isContinuation(c))
        {
            snprintf(hex, sizeof(hex), ".%02X", c);
            out += hex;
            run += ch;
        }
        else
        {
            endRun();
            startRun(c);
        }
    }
    if (!run.empty())
    {
        endRun();
    }
    return out;
}

std::string vx_codepoint_debug_text(uint32_t codepoint)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%X", codepoint);
    std::string out = buf;
    char bytes[8];
    size_t n = wchar_to_utf8chars(codepoint, bytes);
    if (n > 1)
    {
        out += " [";
        for (size_t i = 0; i < n; ++i)
        {
            snprintf(buf, sizeof(buf), i ? ", %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
            out += buf;
        }
        out += ']';
    }
    return out;
}
