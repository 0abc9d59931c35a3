// Tests of the string utilities: formatting, numbers, tokens, cleaning, XML escaping, chunks, environment.
#include "vxstring.h"

#include "vxerrorcontrol.h"
#include "vxtestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace
{
// Collects the log lines written while it lives.
class StringLogCapture
{
public:
    StringLogCapture()
        : mRecorder(std::make_shared<VXError::GenericRecorder>(
              [this](VXError::ELevel, const std::string& line)
              {
                  std::lock_guard<std::mutex> lock(mMutex);
                  mText += line + "\n";
              }))
    {
        VXError::addRecorder(mRecorder);
    }
    ~StringLogCapture() { VXError::removeRecorder(mRecorder); }
    StringLogCapture(const StringLogCapture&) = delete;
    StringLogCapture& operator=(const StringLogCapture&) = delete;

    bool contains(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText.find(part) != std::string::npos;
    }

private:
    mutable std::mutex mMutex;
    std::string mText;
    VXError::RecorderPtr mRecorder;
};

// Sets one environment variable for a scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name))
        {
            mOld = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (mOld)
        {
            ::setenv(mName.c_str(), mOld->c_str(), 1);
        }
        else
        {
            ::unsetenv(mName.c_str());
        }
    }

private:
    std::string mName;
    std::optional<std::string> mOld;
};

// Restores the shared locale name after a test changes it.
class LocaleNameGuard
{
public:
    LocaleNameGuard() : mSaved(VXStringUtil::getLocale()) {}
    ~LocaleNameGuard() { VXStringUtil::setLocale(mSaved); }

private:
    std::string mSaved;
};
} // namespace

TEST(VXStringTest, FormatsLikePrintfAndKeepsLongTexts)
{
    EXPECT_EQ(vx_format("%d-%s-%.2f", 42, "x", 1.5), "42-x-1.50");
    EXPECT_EQ(vx_format("%s", ""), "");
    const std::string longText(3000, 'z');
    EXPECT_EQ(vx_format("<%s>", longText.c_str()), "<" + longText + ">");
    // A zero byte produced by the format ends the text.
    EXPECT_EQ(vx_format("a%cb", 0), "a");
}

TEST(VXStringTest, ConvertsNumbersAfterTrimming)
{
    struct Case
    {
        std::string text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"12", true, 12}, {"  -7 ", true, -7}, {"12abc", true, 12}, {"12.7", true, 12},
        {"", false, 0},   {"abc", false, 0},   {"   ", false, 0},   {"99999999999", false, 0},
    };
    for (const Case& c : cases)
    {
        int32_t value = -1;
        EXPECT_EQ(VXStringUtil::convertToNumber(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -1) << c.text; // untouched on failure
    }
    double real = 0;
    EXPECT_TRUE(VXWStringUtil::convertToNumber(std::wstring(L" 2.5 "), real));
    EXPECT_DOUBLE_EQ(real, 2.5);
}

TEST(VXStringTest, FormatsNumbersWithDecimals)
{
    LocaleNameGuard guard;
    VXStringUtil::setLocale("");
    struct Case
    {
        std::string number;
        std::string decimals;
        std::string expected;
    };
    const Case cases[] = {
        {"1234567", "0", "1234567"},
        {"3.14159", "2", "3.14"},
        {"0.1", "10", "0.1000000015"},
        {"12.7", "0", "12"},
        {"abc", "2", "abc"},
        {"1e39", "2", "1e39"},
        {"5", "x", "5"},
        {"1", "2000000000", "1." + std::string(64, '0')},
        {"-2", "1", "-2.0"},
        {"", "0", ""},
    };
    for (const Case& c : cases)
    {
        std::string number = c.number;
        VXStringUtil::formatNumber(number, c.decimals);
        EXPECT_EQ(number, c.expected) << c.number << " / " << c.decimals;
    }
}

TEST(VXStringTest, RefusesPlaceholderLocaleNames)
{
    LocaleNameGuard guard;
    VXStringUtil::setLocale("de");
    StringLogCapture log;
    VXStringUtil::setLocale("MissingString(Locale)");
    EXPECT_EQ(VXStringUtil::getLocale(), "de");
    EXPECT_TRUE(log.contains("Failed attempting to set invalid locale: MissingString(Locale)"));
    VXStringUtil::setLocale("MissingStrin");
    EXPECT_EQ(VXStringUtil::getLocale(), "MissingStrin");
    // With a locale name set, grouping follows the process's user locale; without an installed one it is plain.
    std::string number = "1234567";
    VXStringUtil::formatNumber(number, "0");
    EXPECT_NE(number.find("1"), std::string::npos);
    EXPECT_EQ(number.back(), '7');
}

TEST(VXStringTest, FormatsInClassicLocaleWhenUserLocaleIsMissing)
{
    LocaleNameGuard guard;
    // A user locale that is not installed: making it fails, formatting goes on without grouping.
    ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");
    VXStringUtil::setLocale("xx");
    StringLogCapture log;
    std::string number = "1234567";
    VXStringUtil::formatNumber(number, "0");
    EXPECT_EQ(number, "1234567");
    std::string real = "2.5";
    VXStringUtil::formatNumber(real, "1");
    EXPECT_EQ(real, "2.5");
    EXPECT_TRUE(log.contains("Cannot set locale to xx"));
}

TEST(VXStringTest, SubstitutesBracketKeysThroughTheUtilityName)
{
    std::string text = "Hello [NAME], [MISSING]";
    EXPECT_EQ(VXStringUtil::format(text, VXStringUtil::format_map_t{{"NAME", "Ann"}}), 1);
    EXPECT_EQ(text, "Hello Ann, [MISSING]");
}

TEST(VXStringTest, SplitsTokensAtRunsOfDelimiters)
{
    struct Case
    {
        std::string text;
        std::string delimiters;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {" a ,, b ,", ",", {"a", "b"}},
        {"a, ,b", ",", {"a", "", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"x y;z", " ;", {"x", "y", "z"}},
        {"name, number, 2", ",", {"name", "number", "2"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> tokens{"kept"};
        VXStringUtil::splitTokens(c.text, tokens, c.delimiters);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(tokens, expected) << c.text;
    }
}

TEST(VXStringTest, ReplacesAndStripsUnwantedBytes)
{
    std::string text = "a\tb\x01\x7F\xC3\xA9";
    std::string control = text;
    VXStringUtil::replaceControlChars(control, '?');
    EXPECT_EQ(control, "a?b?\x7F\xC3\xA9");
    std::string ascii = text;
    VXStringUtil::replaceNonAsciiChars(ascii, '_');
    EXPECT_EQ(ascii, "a_b_\x7F__");
    EXPECT_EQ(vx_strip_control_chars(std::string("a\tb\nc\rd\x01\x1F", 9)), "a\tb\nc\rd");
    EXPECT_EQ(vx_remove_carriage_returns("a\r\nb\r"), "a\nb");

    std::string trimmed = " \t x y \n";
    VXStringUtil::trim(trimmed);
    EXPECT_EQ(trimmed, "x y");
    std::wstring wide = L"\u3000 w \t";
    VXWStringUtil::trim(wide);
    EXPECT_EQ(wide, L"\u3000 w"); // U+3000 is not space in the C locale's classification
}

TEST(VXStringTest, EscapesAndUnescapesXmlReferencesOnce)
{
    struct Case
    {
        std::string plain;
        bool quotes;
        std::string escaped;
    };
    const Case cases[] = {
        {"a<b&c", false, "a&lt;b&amp;c"},
        {"x>\"y'", false, "x&gt;\"y'"},
        {"x>\"y'", true, "x&gt;&quot;y&apos;"},
        {"&amp;", false, "&amp;amp;"},
        {"", true, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vx_xml_escape(c.plain, c.quotes), c.escaped) << c.plain;
        EXPECT_EQ(vx_xml_unescape(c.escaped, c.quotes), c.plain) << c.escaped;
    }
    EXPECT_EQ(vx_xml_unescape("&amp;lt;"), "&lt;");
    EXPECT_EQ(vx_xml_unescape("&quot;", false), "&quot;");
}

TEST(VXStringTest, SplitsIntoChunksWithoutBreakingCharacters)
{
    std::vector<std::string> chunks;
    vx_split_into_chunks(chunks, std::string(3000, 'a'), 1023, ' ');
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 1023u);
    EXPECT_EQ(chunks[1].size(), 1023u);
    EXPECT_EQ(chunks[2].size(), 954u);

    vx_split_into_chunks(chunks, "hello world again", 8, ' ');
    EXPECT_EQ(chunks, (std::vector<std::string>{"hello", "world", "again"}));

    // Three-byte characters with a 4-byte limit: one character per chunk, never split.
    const std::string euros = "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";
    vx_split_into_chunks(chunks, euros, 4, ' ');
    EXPECT_EQ(chunks, (std::vector<std::string>(3, "\xE2\x82\xAC")));

    // Malformed text (only continuation bytes) and tiny limits still make progress with bounded chunks.
    vx_split_into_chunks(chunks, std::string(10, '\x80'), 3, ' ');
    size_t total = 0;
    for (const std::string& chunk : chunks)
    {
        EXPECT_FALSE(chunk.empty());
        EXPECT_LE(chunk.size(), 3u);
        total += chunk.size();
    }
    EXPECT_EQ(total, 10u);
    vx_split_into_chunks(chunks, "abc", 0, ' ');
    EXPECT_EQ(chunks, (std::vector<std::string>{"a", "b", "c"}));
    vx_split_into_chunks(chunks, "", 10, ' ');
    EXPECT_TRUE(chunks.empty());
}

TEST(VXStringTest, BuildsStringsFromRawData)
{
    EXPECT_EQ(vx_string_or_empty(nullptr), "");
    EXPECT_EQ(vx_string_or_empty("x"), "x");
    EXPECT_EQ(vx_string_from_buffer("abc", 0), "");
    EXPECT_EQ(vx_string_from_buffer(nullptr, 5), "");
    EXPECT_EQ(vx_string_from_buffer("a\0b", 3), std::string("a\0b", 3));
}

TEST(VXStringTest, AbbreviatesNumbersAndReadsHexDigits)
{
    EXPECT_EQ(vx_abbreviate_number(999.994), "999.99");
    EXPECT_EQ(vx_abbreviate_number(1500000), "1.50M");
    EXPECT_EQ(vx_abbreviate_number(-2500), "-2.50K");
    EXPECT_EQ(vx_abbreviate_number(3e9), "3.00B");
    EXPECT_EQ(vx_hex_digit_value('7'), 7);
    EXPECT_EQ(vx_hex_digit_value('b'), 11);
    EXPECT_EQ(vx_hex_digit_value('F'), 15);
    EXPECT_EQ(vx_hex_digit_value('g'), 0);
    EXPECT_TRUE(vx_is_hex_digit('a'));
    EXPECT_FALSE(vx_is_hex_digit('g'));
}

TEST(VXStringTest, ReadsEnvironmentTreatingEmptyAsAbsent)
{
    ::setenv("VX_STRING_TEST_SET", "value \xC3\xA9", 1);
    ::setenv("VX_STRING_TEST_EMPTY", "", 1);
    const std::string longValue(5000, 'v');
    ::setenv("VX_STRING_TEST_LONG", longValue.c_str(), 1);
    ::unsetenv("VX_STRING_TEST_UNSET");
    EXPECT_EQ(vxstring_getoptenv("VX_STRING_TEST_SET"), std::optional<std::string>("value \xC3\xA9"));
    EXPECT_EQ(vxstring_getoptenv("VX_STRING_TEST_EMPTY"), std::nullopt);
    EXPECT_EQ(vxstring_getoptenv("VX_STRING_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(vxstring_getoptenv("VX_STRING_TEST_LONG"), std::optional<std::string>(longValue));
    EXPECT_EQ(vxstring_getoptenv(""), std::nullopt);
    ::unsetenv("VX_STRING_TEST_SET");
    ::unsetenv("VX_STRING_TEST_EMPTY");
    ::unsetenv("VX_STRING_TEST_LONG");
}

TEST(VXStringTest, ReadsWholeFilesIntoStrings)
{
    vxtest::TempDir dir;
    const std::string path = dir.file("data.bin");
    const std::string bytes("a\0b\xFF\n", 5);
    ASSERT_TRUE(vxtest::writeFile(path, bytes));
    std::string out = "old";
    EXPECT_TRUE(_read_file_into_string(out, path));
    EXPECT_EQ(out, bytes);

    ASSERT_TRUE(vxtest::writeFile(dir.file("empty"), ""));
    EXPECT_TRUE(_read_file_into_string(out, dir.file("empty")));
    EXPECT_EQ(out, "");

    out = "untouched";
    StringLogCapture log;
    EXPECT_FALSE(_read_file_into_string(out, dir.file("missing")));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(log.contains("Unable to open file " + dir.file("missing")));
}

TEST(VXStringTest, GivesSystemErrorTexts)
{
    EXPECT_FALSE(vx_system_error_text(ENOENT).empty());
    EXPECT_FALSE(vx_system_error_text(123456).empty());
}

TEST(VXStringTest, ConvertsBooleanWordsAndOtherNumberKinds)
{
    struct Case
    {
        std::string text;
        bool ok;
        bool value;
    };
    const Case cases[] = {{" true ", true, true}, {"T", true, true},  {"1", true, true},
                          {"False", true, false}, {"f", true, false}, {"0", true, false},
                          {"yes", false, false},  {"", false, false}, {"TRUE!", false, false}};
    for (const Case& c : cases)
    {
        bool value = !c.value;
        EXPECT_EQ(VXStringUtil::convertToBOOL(c.text, value), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    uint32_t unsignedValue = 7;
    EXPECT_TRUE(VXStringUtil::convertToNumber(std::string(" 4000000000"), unsignedValue));
    EXPECT_EQ(unsignedValue, 4000000000u);
    EXPECT_FALSE(VXStringUtil::convertToNumber(std::string("-1"), unsignedValue));
    EXPECT_EQ(unsignedValue, 4000000000u);
    float real = 0.f;
    EXPECT_TRUE(VXStringUtil::convertToNumber(std::string("2.5"), real));
    EXPECT_FLOAT_EQ(real, 2.5f);
    EXPECT_FALSE(VXStringUtil::convertToNumber(std::string("1e39"), real));
    EXPECT_FLOAT_EQ(real, 2.5f);
}

TEST(VXStringTest, ComparesInDictionaryOrder)
{
    struct Case
    {
        std::string a;
        std::string b;
        int sign;
    };
    const Case cases[] = {
        {"apple", "Banana", -1}, {"item2", "item10", -1}, {"item10", "item9", 1}, {"item07", "item10", -1},
        {"abc", "abcd", -1},     {"Abc", "abc", -1},      {"abc", "Abc", 1},      {"same", "same", 0},
        {"", "a", -1},           {"a1b", "a1c", -1},
    };
    for (const Case& c : cases)
    {
        int result = VXStringUtil::compareDictionary(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
}

TEST(VXStringTest, ComparesAndReplacesHelpers)
{
    EXPECT_EQ(VXStringUtil::compareInsensitive("Hello", "hELLO"), 0);
    EXPECT_LT(VXStringUtil::compareInsensitive("abc", "ABD"), 0);
    EXPECT_GT(VXStringUtil::compareInsensitive("abcd", "ABC"), 0);
    std::string tabs = "a\tb";
    VXStringUtil::replaceTabsWithSpaces(tabs, 2);
    EXPECT_EQ(tabs, "a  b");
    EXPECT_EQ(VXStringUtil::removeCarriageReturns("a\r\nb"), "a\nb");
    ::unsetenv("VX_STRING_TEST_FALLBACK");
    EXPECT_EQ(vxstring_getenv("VX_STRING_TEST_FALLBACK", "dflt"), "dflt");
    ::setenv("VX_STRING_TEST_FALLBACK", "set", 1);
    EXPECT_EQ(VXStringUtil::getenv("VX_STRING_TEST_FALLBACK", "dflt"), "set");
    ::unsetenv("VX_STRING_TEST_FALLBACK");
    EXPECT_TRUE(VXStringUtil::startsWith("prefix-rest", "prefix"));
    EXPECT_FALSE(VXStringUtil::endsWith("a", "ba"));
    std::string text = "aXa";
    VXStringUtil::replaceString(text, "a", "aa");
    EXPECT_EQ(text, "aaXaa");
    std::string upper = "mIxEd \xC3\xA9";
    VXStringUtil::toUpper(upper);
    EXPECT_EQ(upper, "MIXED \xC3\xA9");
}

TEST(VXStringTest, SplitsPlainTokensWithoutTrimming)
{
    std::vector<std::string> tokens;
    vx_split_tokens(",a b,,c ,", tokens, ",");
    EXPECT_EQ(tokens, (std::vector<std::string>{"a b", "c "}));
    EXPECT_EQ(vx_split_text("hello world", 6, ' '), (std::vector<std::string>{"hello", "world"}));
}
