// UTF-8 string utilities: printf-style formatting, tokens, numbers under the locale, XML escaping, environment.
#pragma once

#include "vxunicode.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// --- printf-style formatting -----------------------------------------------------------------------------

// The C library's printf formatting of the arguments. Texts longer than the usual 1023 characters come
// back whole (a second, larger buffer is used), never cut mid-character.
std::string vx_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void vx_vformat(std::string& out, const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));
// vx_format whose result is converted from the system's code page to UTF-8 (for locale-formatted output).
std::string vx_format_utf8(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

class VXSD;

// --- The string utility class ----------------------------------------------------------------------------

// Static helpers over std::basic_string<T>; instantiated for char (UTF-8) and wchar_t (one code point per
// unit here). The locale name is one value shared by both instances.
template <typename T>
class VXStringUtilBase
{
public:
    typedef std::basic_string<T> string_type;
    typedef std::map<std::string, std::string> format_map_t;

    // Bracket-key substitution ("[NAME]", "[X,number,2]"); see VXSubstitution, which does the work.
    static int32_t format(std::string& text, const format_map_t& substitutions);
    static int32_t format(std::string& text, const VXSD& substitutions);

    // Refuses names starting with "MissingString" (an untranslated placeholder) with a warning.
    static void setLocale(const std::string& name);
    static std::string getLocale();

    // Rewrites a number text in the user's number format with the given count of decimals ("0": an
    // integer, grouped by the locale when a locale name is set); unchanged when it does not parse.
    static void formatNumber(string_type& number, string_type decimals);

    // Trims white space, reads one number in the classic locale; trailing characters are ignored.
    // The output is written only on success.
    static bool convertToNumber(const string_type& text, int32_t& value);
    static bool convertToNumber(const string_type& text, uint32_t& value);
    static bool convertToNumber(const string_type& text, double& value);
    // Fails for values outside the single-precision range.
    static bool convertToNumber(const string_type& text, float& value);
    // The boolean words of convertToBOOL.
    static bool convertToNumber(const string_type& text, bool& value);
    // After trimming: "1", "T", "t", "TRUE", "true", "True" are true; "0", "F", "f", "FALSE", "false", "False"
    // are false; anything else fails and leaves the output alone.
    static bool convertToBOOL(const string_type& text, bool& value);
    static bool parseBool(const string_type& text, bool& value) { return convertToBOOL(text, value); }

    static void trim(string_type& text);
    static void trimHead(string_type& text);
    static void trimTail(string_type& text);
    static void toUpper(string_type& text);
    static void toLower(string_type& text);
    // Compares upper-cased copies by the C library's collation: below 0, 0 or above 0.
    static int compareInsensitive(const string_type& lhs, const string_type& rhs);
    // Dictionary order: letters without case, runs of digits by length then digit by digit, a prefix first,
    // and when all else is equal the first difference of case decides (upper case first).
    static int compareDictionary(const string_type& lhs, const string_type& rhs);
    // The environment variable's value, or the fallback when it is unset or empty.
    static std::string getenv(const std::string& name, const std::string& fallback = std::string());
    static void replaceTabsWithSpaces(string_type& text, size_t spacesPerTab);
    static string_type removeCarriageReturns(const string_type& text);
    static bool startsWith(const string_type& text, const string_type& prefix);
    static bool endsWith(const string_type& text, const string_type& suffix);
    // Replaces every occurrence of target (scanning on after each inserted replacement).
    static void replaceString(string_type& text, const string_type& target, const string_type& replacement);
    // Replaces, one pass after another, "&amp;", "&lt;" and "&gt;" (then "&quot;" and "&apos;" with
    // withQuotes), so "&amp;lt;" ends as "<": the servers' texts are written for that order.
    static string_type xmlDecode(const string_type& text, bool withQuotes = false);

    // Appends the tokens between runs of delimiters, each trimmed (a blank token stays as an empty string).
    static void splitTokens(const string_type& text, std::vector<string_type>& tokens, const string_type& delimiters);
    // Bytes below 0x20 become the replacement.
    static void replaceControlChars(string_type& text, T replacement);
    // Bytes below 0x20 and at or above 0x80 become the replacement (0x7F stays).
    static void replaceNonAsciiChars(string_type& text, T replacement);
};

typedef VXStringUtilBase<char> VXStringUtil;
typedef VXStringUtilBase<wchar_t> VXWStringUtil;

extern template class VXStringUtilBase<char>;
extern template class VXStringUtilBase<wchar_t>;

// --- Free helpers ----------------------------------------------------------------------------------------

// "1.50M", "-2.50K", "999.99": two decimals and a decimal-factor suffix (K, M, B).
std::string vx_abbreviate_number(double value);
int vx_hex_digit_value(char c);
bool vx_is_hex_digit(char c);

// Copy without bytes below 0x20 except tab, line feed and carriage return.
std::string vx_strip_control_chars(const std::string& text);
std::string vx_remove_carriage_returns(const std::string& text);
// Escapes & < > (and " ' when withQuotes); unescaping decodes each reference exactly once.
std::string vx_xml_escape(const std::string& text, bool withQuotes = false);
std::string vx_xml_unescape(const std::string& text, bool withQuotes = false);
// Cuts UTF-8 text into chunks of at most maxChunk bytes, preferring to cut at the separator (which is
// dropped) and never splitting a character; every chunk is non-empty.
void vx_split_into_chunks(std::vector<std::string>& chunks, const std::string& text, size_t maxChunk, char separator);

std::string vx_string_or_empty(const char* text);
std::string vx_string_from_buffer(const char* data, int32_t length);

// The variable's value (UTF-8) when it is set and not empty; absent otherwise.
std::optional<std::string> vxstring_getoptenv(const std::string& name);
// The variable's value, or the fallback when it is unset or empty.
std::string vxstring_getenv(const std::string& name, const std::string& fallback = std::string());
// The C library's message text for an errno value, as UTF-8.
std::string vx_system_error_text(int errnum);
// Whole file's bytes into out; false (with an information line) and out untouched when it cannot be opened.
bool _read_file_into_string(std::string& out, const std::string& filename);

// --- Other names callers use ---------------------------------------------------------------------------

// Appends every maximal run of non-separator characters, untrimmed; empty runs give nothing.
void vx_split_tokens(const std::string& text, std::vector<std::string>& tokens, const std::string& separators);
// vx_split_into_chunks returning the pieces.
std::vector<std::string> vx_split_text(const std::string& text, size_t maxBytes, char separator);
