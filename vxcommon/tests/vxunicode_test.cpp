// Tests of the Unicode conversions: decoding tables, encoding ranges, truncation, UTF-16 arithmetic, code pages.
#include "vxunicode.h"

#include "vxerrorcontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include <clocale>

namespace
{
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
    {
        out += static_cast<char>(v);
    }
    return out;
}
} // namespace

TEST(VXUnicodeTest, DecodesValidAndMalformedUtf8ByTable)
{
    struct Case
    {
        const char* name;
        std::string input;
        VXCodepointString expected;
    };
    const Case cases[] = {
        {"ascii and two-byte", bytes({0x41, 0xC3, 0xA9}), U"A\u00E9"},
        {"three-byte", bytes({0xE2, 0x82, 0xAC}), U"\u20AC"},
        {"four-byte", bytes({0xF0, 0x9F, 0x98, 0x80}), U"\U0001F600"},
        {"five-byte", bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), VXCodepointString(1, 0x200000)},
        {"six-byte", bytes({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}), VXCodepointString(1, 0x7FFFFFFF)},
        {"overlong zero", bytes({0xC0, 0x80}), U"?"},
        {"overlong three-byte slash", bytes({0xE0, 0x80, 0xAF}), U"?"},
        {"overlong four-byte", bytes({0xF0, 0x8F, 0xBF, 0xBF}), U"?"},
        {"bad continuation is not consumed", bytes({0xE2, 0x41}), U"?A"},
        {"lone continuation", bytes({0x82}), U"?"},
        {"truncated at end", bytes({0xE2, 0x82}), U"?"},
        {"truncated four-byte then ascii", bytes({0xF0, 0x9F, 0x98, 0x41}), U"?A"},
        {"FF and FE", bytes({0xFF, 0xFE}), U"??"},
        {"surrogate value passes", bytes({0xED, 0xA0, 0x80}), VXCodepointString(1, 0xD800)},
        {"above U+10FFFF passes", bytes({0xF4, 0x90, 0x80, 0x80}), VXCodepointString(1, 0x110000)},
        {"embedded zero", std::string("a\0b", 3), VXCodepointString(U"a\0b", 3)},
        {"empty", std::string(), U""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vx_utf8_to_wstring(c.input), c.expected) << c.name;
    }
}

TEST(VXUnicodeTest, DecodingNeverReadsPastTheGivenCount)
{
    // The lead byte's continuation lies beyond the count: it must not be looked at.
    const char text[] = {static_cast<char>(0xE2), static_cast<char>(0x82), static_cast<char>(0xAC)};
    EXPECT_EQ(vx_utf8_to_wstring(text, 2), U"?");
    EXPECT_EQ(vx_utf8_to_wstring(text, 0), U"");
    EXPECT_EQ(vx_utf8_to_wstring(nullptr, 5), U"");
}

TEST(VXUnicodeTest, EncodesEveryLengthAndRoundTrips)
{
    struct Case
    {
        uint32_t codepoint;
        std::string expected;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0xE9, bytes({0xC3, 0xA9})},
        {0x20AC, bytes({0xE2, 0x82, 0xAC})},
        {0x1F600, bytes({0xF0, 0x9F, 0x98, 0x80})},
        {0x200000, bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
        {0x7FFFFFFF, bytes({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF})},
    };
    for (const Case& c : cases)
    {
        char buf[8];
        size_t n = wchar_to_utf8chars(c.codepoint, buf);
        EXPECT_EQ(std::string(buf, n), c.expected) << std::hex << c.codepoint;
        EXPECT_EQ(vx_utf8_char_length(c.codepoint), n) << std::hex << c.codepoint;
        EXPECT_EQ(vx_utf8_to_wstring(c.expected), VXCodepointString(1, c.codepoint)) << std::hex << c.codepoint;
    }
}

TEST(VXUnicodeTest, CodepointAboveRangeEncodesAsQuestionMarkWithWarningEveryTime)
{
    std::mutex mutex;
    std::string lines;
    auto recorder = std::make_shared<VXError::GenericRecorder>(
        [&](VXError::ELevel, const std::string& line)
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines += line + "\n";
        });
    VXError::addRecorder(recorder);
    char buf[8];
    EXPECT_EQ(wchar_to_utf8chars(0x80000000u, buf), 1u);
    EXPECT_EQ(buf[0], '?');
    wchar_to_utf8chars(0x80000000u, buf);
    VXError::removeRecorder(recorder);
    const std::string warning = "Invalid Unicode character 2147483648!";
    size_t first = lines.find(warning);
    ASSERT_NE(first, std::string::npos) << lines;
    EXPECT_NE(lines.find(warning, first + 1), std::string::npos) << lines;
    EXPECT_EQ(vx_utf8_char_length(0x80000000u), 6u);
    EXPECT_EQ(vx_wstring_to_utf8(VXCodepointString(1, 0xFFFFFFFFu)), "?");
}

TEST(VXUnicodeTest, ZeroCodepointsAndMalformedBytesVanishOrBecomeQuestionMarks)
{
    EXPECT_EQ(vx_wstring_to_utf8(VXCodepointString(U"a\0b", 3)), "ab");
    EXPECT_EQ(vx_utf8_sanitize(std::string("x\0y", 3)), "xy");
    EXPECT_EQ(vx_utf8_sanitize("a" + bytes({0xC0, 0x80}) + "b" + bytes({0xE2})), "a?b?");
    const std::string valid = "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(vx_utf8_sanitize(valid), valid);
    EXPECT_EQ(vx_wstring_utf8_length(vx_utf8_to_wstring(valid)), valid.size());
}

TEST(VXUnicodeTest, LowerCasesAndTrimsByCodePoint)
{
    EXPECT_EQ(vx_utf8_to_lower("AbC\xF0\x9F\x98\x80"), "abc\xF0\x9F\x98\x80");
    EXPECT_EQ(vx_utf8_to_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9"); // ÉTÉ -> été in any process locale
    EXPECT_EQ(vx_utf8_trim(" \tx \n"), "x");
    EXPECT_EQ(vx_utf8_trim("\xF0\x9F\x98\x80 x \xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80 x \xF0\x9F\x98\x80");
    EXPECT_EQ(vx_utf8_trim("   "), "");
}

TEST(VXUnicodeTest, TruncatesOnCharacterBoundaries)
{
    const std::string ae = "a\xC3\xA9"; // aé
    const std::string ea = "\xC3\xA9"
                           "a"; // éa
    struct Case
    {
        std::string text;
        int32_t limit;
        std::string bytesResult;
        std::string charsResult;
    };
    const Case cases[] = {
        {ae, 0, "", ""},
        {ae, -3, "", ""},
        {ae, 1, "a", "a"},
        {ae, 2, "a", ae},
        {ae, 3, ae, ae},
        {ae, 10, ae, ae},
        {ea, 1, "", "\xC3\xA9"},
        {ea, 2, "\xC3\xA9", ea},
        {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vx_utf8_truncate(c.text, c.limit), c.bytesResult) << c.limit;
        EXPECT_EQ(vx_utf8_truncate_chars(c.text, c.limit), c.charsResult) << c.limit;
    }
}

TEST(VXUnicodeTest, ConvertsUtf16PairsAndCountsUnits)
{
    const char16_t pair[] = {0xD83D, 0xDE00, 0x0041};
    EXPECT_EQ(vx_utf16_to_wstring(pair, 3), U"\U0001F600A");
    EXPECT_EQ(vx_utf16_char_count(pair, 3), 2);
    EXPECT_EQ(vx_wstring_to_utf16(U"\U0001F600A"), vxutf16string(pair, 3));
    EXPECT_EQ(vx_utf16_to_utf8(pair, 3), "\xF0\x9F\x98\x80"
                                         "A");
    EXPECT_EQ(vx_utf8_to_utf16("\xF0\x9F\x98\x80"
                               "A"),
              vxutf16string(pair, 3));

    // Ill-formed UTF-16 never reads past the units and keeps the lone surrogates.
    const char16_t lone[] = {0xDE00, 0x0041, 0xD83D};
    EXPECT_EQ(vx_utf16_to_wstring(lone, 3), VXCodepointString({0xDE00, 0x41, 0xD83D}));
    EXPECT_EQ(vx_utf16_to_wstring(pair, 1), VXCodepointString(1, 0xD83D));
    EXPECT_EQ(vx_utf16_char_count(lone, 3), 3);
    EXPECT_EQ(vx_wstring_to_utf16(VXCodepointString(1, 0x110000)), u"?");

    const VXCodepointString w = U"\U0001F600A";
    EXPECT_EQ(vx_wstring_utf16_length(w, 0, 2), 3);
    EXPECT_EQ(vx_wstring_utf16_length(w, 1, 10), 1);
    EXPECT_EQ(vx_wstring_utf16_length(w, 2, 1), 0);
}

TEST(VXUnicodeTest, CountsWholeCodePointsFittingInUtf16Units)
{
    struct Case
    {
        VXCodepointString text;
        int32_t start;
        int32_t units;
        int32_t expected;
    };
    const Case cases[] = {
        {U"A\U0001F600", 0, 2, 1}, {U"A\U0001F600", 0, 3, 2}, {U"\U0001F600", 0, 1, 0}, {U"\U0001F600", 0, 2, 1},
        {U"ABC", 1, 5, 2},         {U"ABC", 3, 1, 0},         {U"ABC", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(vx_wstring_length_from_utf16(c.text, c.start, c.units), c.expected) << c.start << " " << c.units;
    }
}

TEST(VXUnicodeTest, ConvertsThroughCodePages)
{
    const std::string euro = "\xE2\x82\xAC";
    EXPECT_EQ(vx_utf8_code_page(), 65001u);
    EXPECT_EQ(vx_multibyte_to_wide(euro.data(), euro.size(), 65001), L"\u20AC");
    EXPECT_EQ(vx_wide_to_utf8(L"\u20AC"), euro);
    EXPECT_EQ(vx_multibyte_to_wide("ab\0cd", 5, 65001), L"ab");
    EXPECT_EQ(vx_wide_to_multibyte(nullptr, 3, 65001), "");
    EXPECT_EQ(vx_wide_to_multibyte(L"ab\0cd", 5, 65001), "ab");

    // Windows-1252: 0x80 is the euro sign, 0xE9 é.
    const std::string cp1252 = "\x80\xE9";
    EXPECT_EQ(vx_multibyte_to_wide(cp1252.data(), cp1252.size(), 1252), L"\u20AC\u00E9");
    EXPECT_EQ(vx_wide_to_multibyte(L"\u20AC\u00E9", 2, 1252), cp1252);
    // A character the code page lacks is replaced, the rest kept.
    EXPECT_EQ(vx_wide_to_multibyte(L"a\u4E2Db", 3, 1252), "a?b");
    EXPECT_EQ(vx_multibyte_to_wide("x", 1, 4242424242u), L"");

    // Under a plain C locale the system code page is taken to be UTF-8.
    EXPECT_EQ(vx_ansi_to_utf8(euro), euro);
}

TEST(VXUnicodeTest, ClassifiesAndRemovesEmoji)
{
    EXPECT_TRUE(vx_is_cjk(0xAC00));
    EXPECT_TRUE(vx_is_cjk(0xD7A0));
    EXPECT_FALSE(vx_is_cjk(0xD7A1));
    EXPECT_TRUE(vx_is_cjk(0x4E2D));
    EXPECT_FALSE(vx_is_emoji(0x1EFFF));
    EXPECT_TRUE(vx_is_emoji(0x1FFFF));
    EXPECT_TRUE(vx_is_emoji(0x1F600));

    std::string text = "a\xF0\x9F\x98\x80"
                       "b";
    EXPECT_TRUE(vx_utf8_remove_emoji(text));
    EXPECT_EQ(text, "ab");
    std::string malformed = "a\xC0\x80";
    EXPECT_FALSE(vx_utf8_remove_emoji(malformed));
    EXPECT_EQ(malformed, "a\xC0\x80"); // untouched when nothing was removed
    VXCodepointString w = U"x\U0001F601y";
    EXPECT_TRUE(vx_wstring_remove_emoji(w));
    EXPECT_EQ(w, U"xy");
}

TEST(VXUnicodeTest, DebugViewsShowBytesAndCodePoints)
{
    EXPECT_EQ(vx_utf8_debug_text("a\xE2\x82\xAC"
                                 "b"),
              "a\n[E2.82.AC+20AC]\nb");
    EXPECT_EQ(vx_utf8_debug_text("\xE2\x82\xAC\n"), "[E2.82.AC+20AC]\n");
    EXPECT_EQ(vx_utf8_debug_text("\x82"), "[82]");
    EXPECT_EQ(vx_utf8_debug_text("\xC3\xA9\xC3\xA9"), "[C3.A9+00E9]\n[C3.A9+00E9]");
    EXPECT_EQ(vx_utf8_debug_text("plain"), "plain");
    EXPECT_EQ(vx_codepoint_debug_text(0x41), "41");
    EXPECT_EQ(vx_codepoint_debug_text(0x20AC), "20AC [E2, 82, AC]");
}

TEST(VXUnicodeTest, ReportsUtf16CountsEndingInsideASurrogatePair)
{
    struct Case
    {
        VXCodepointString text;
        int32_t start;
        int32_t units;
        int32_t expected;
        bool split;
    };
    const Case cases[] = {
        {U"A\U0001F600B", 0, 1, 1, false}, {U"A\U0001F600B", 0, 2, 2, true}, {U"A\U0001F600B", 0, 3, 2, false},
        {U"A\U0001F600B", 0, 9, 3, false}, {U"A\U0001F600B", 1, 1, 1, true}, {U"AB", 2, 1, 0, false},
        {U"AB", 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        bool split = !c.split;
        EXPECT_EQ(vx_utf16_length_to_wstring_length(c.text, c.start, c.units, split), c.expected)
            << c.start << " " << c.units;
        EXPECT_EQ(split, c.split) << c.start << " " << c.units;
    }
    const char16_t pair[] = {0xD83D, 0xDE00, 0x0041};
    EXPECT_EQ(vx_utf16_code_point_count(vxutf16string(pair, 3), 3), 2);
    EXPECT_EQ(vx_utf16_code_point_count(vxutf16string(pair, 3), 99), 2);
}
