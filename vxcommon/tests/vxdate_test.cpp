// Tests of VXDate ISO-8601 text, calendar conversion and formatting.
#include "vxdate.h"

#include "vxstring.h"

#include "vxtestutil.h"
#include "vxlogcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs one Python program for all the cases (a start of the interpreter each costs seconds on a loaded machine)
// and returns its output lines, one per case; none when it failed.
std::vector<std::string> pythonLines(const std::string& program)
{
    int status = -1;
    const std::string out = vxtest::runCommand("python3 -c \"" + program + "\"", &status);
    std::vector<std::string> lines;
    if (status != 0)
    {
        return lines;
    }
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Seconds since 1970 of ISO-8601 texts according to Python's datetime, run at test time.
std::vector<std::string> pythonTimestamps(const std::vector<std::string>& isos)
{
    std::string list;
    for (const std::string& iso : isos)
    {
        list += "'" + iso + "',";
    }
    return pythonLines("from datetime import datetime\n"
                       "for t in [" + list + "]: print(repr(datetime.fromisoformat(t).timestamp()))");
}

// ISO-8601 texts of whole seconds since 1970 according to Python's datetime.
std::vector<std::string> pythonIsos(const std::vector<double>& seconds)
{
    std::string list;
    for (double value : seconds)
    {
        list += std::to_string(static_cast<long long>(value)) + ",";
    }
    return pythonLines("from datetime import datetime, timezone\n"
                       "for s in [" + list + "]: print(datetime.fromtimestamp(s, timezone.utc).strftime('%Y-%m-%dT%H:%M:%SZ'))");
}
} // namespace

TEST(VXDateTest, ReadsIsoFormsLikePythonDatetime)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    const std::vector<std::string> texts = {
        "1970-01-01T00:00:00Z",      "2024-05-01T12:30:00Z",      "2024-05-01T12:30:00.5Z",
        "2024-05-01T14:30:00+02:00", "2024-05-01T07:00:00-05:30", "2000-02-29T23:59:59Z",
        "1999-12-31T23:59:59.25Z",   "2038-01-19T03:14:08Z",      "2100-03-01T00:00:00Z",
    };
    const std::vector<std::string> expected = pythonTimestamps(texts);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        VXDate date;
        EXPECT_TRUE(date.fromString(texts[i])) << texts[i];
        EXPECT_DOUBLE_EQ(date.secondsSinceEpoch(), std::strtod(expected[i].c_str(), nullptr)) << texts[i];
    }
}

TEST(VXDateTest, WritesIsoFormLikePythonDatetime)
{
    if (!vxtest::haveProgram("python3"))
    {
        GTEST_SKIP() << "python3 not available";
    }
    const std::vector<double> seconds = {0.0, 59.0, 951868799.0, 1714566600.0, 4107542400.0, 253402300799.0};
    const std::vector<std::string> expected = pythonIsos(seconds);
    ASSERT_EQ(expected.size(), seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i)
    {
        EXPECT_EQ(VXDate(seconds[i]).asString(), expected[i]) << seconds[i];
    }
}

TEST(VXDateTest, FractionWritesTwoTruncatedDigits)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "1970-01-01T00:00:00Z"},
        {1.5, "1970-01-01T00:00:01.50Z"},
        {1.004, "1970-01-01T00:00:01.00Z"},
        {1.999, "1970-01-01T00:00:01.99Z"},
        {1714566600.25, "2024-05-01T12:30:00.25Z"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(VXDate(c.seconds).asString(), c.text) << c.seconds;
        std::ostringstream out;
        out << VXDate(c.seconds);
        EXPECT_EQ(out.str(), c.text);
    }
}

// A date written and read back is the same date, and writes the same text again: far years, where the
// double holds few fraction bits, and fractions whose nearest double lies just below the hundredth.
TEST(VXDateTest, WrittenDateReadsBackUnchanged)
{
    const char* const years[] = {"1970", "2024", "9999", "22006", "100000", "292277"};
    for (const char* year : years)
    {
        for (int hundredths = -1; hundredths < 100; ++hundredths)
        {
            char fraction[8] = "";
            if (hundredths >= 0)
            {
                std::snprintf(fraction, sizeof(fraction), ".%02d", hundredths);
            }
            const std::string text = std::string(year) + "-01-01T04:09:05" + fraction + "Z";
            VXDate date;
            ASSERT_TRUE(date.fromString(text)) << text;
            const std::string written = date.asString();
            // ".00" has no fraction left to write once read.
            EXPECT_EQ(written, hundredths == 0 ? std::string(year) + "-01-01T04:09:05Z" : text);
            VXDate back(-1.0);
            ASSERT_TRUE(back.fromString(written)) << written;
            EXPECT_EQ(back.secondsSinceEpoch(), date.secondsSinceEpoch()) << text;
        }
    }

    // Whole seconds of a far date, read with a zone offset, were written a hundredth early.
    VXDate far;
    ASSERT_TRUE(far.fromString("22006-1-1T4:9:5-6"));
    EXPECT_EQ(far.asString(), "22006-01-01T10:09:05Z");
    int second = -1;
    far.splitUtc(nullptr, nullptr, nullptr, nullptr, nullptr, &second);
    EXPECT_EQ(second, 5);

    // A fraction a hair below the next second writes that second.
    EXPECT_EQ(VXDate(std::nextafter(2.0, 0.0)).asString(), "1970-01-01T00:00:02Z");
}

TEST(VXDateTest, ZoneOffsetsShiftTheTime)
{
    VXDate utc;
    ASSERT_TRUE(utc.fromString("2024-05-01T12:30:00Z"));
    struct Case
    {
        const char* text;
        double delta;
    };
    const Case cases[] = {
        {"2024-05-01T12:30:00+02:00", -7200.0},
        {"2024-05-01T12:30:00+02", -7200.0},
        {"2024-05-01T12:30:00-05:30", 19800.0},
        {"2024-05-01T12:30:00+0200", -720000.0}, // read as 200 hours
    };
    for (const Case& c : cases)
    {
        VXDate date;
        ASSERT_TRUE(date.fromString(c.text)) << c.text;
        EXPECT_DOUBLE_EQ(date.secondsSinceEpoch() - utc.secondsSinceEpoch(), c.delta) << c.text;
    }
}

TEST(VXDateTest, CalendarFieldsCarryButMonthIsChecked)
{
    VXDate date;
    ASSERT_TRUE(date.fromString("2024-02-30T00:00:00Z"));
    EXPECT_EQ(date.asString(), "2024-03-01T00:00:00Z");
    ASSERT_TRUE(date.fromString("2024-05-01T24:00:60Z"));
    EXPECT_EQ(date.asString(), "2024-05-02T00:01:00Z");
}

TEST(VXDateTest, MalformedTextFailsAndLeavesDate)
{
    const char* bad[] = {
        "2024-13-01T00:00:00Z",
        "2024-00-01T00:00:00Z",
        "1969-12-31T23:59:59Z",
        "2024-05-01T12:30:00",
        "2024-05-01 12:30:00Z",
        "2024-05-01T12:30Z",
        "",
        "garbage",
        "2024-05-01T12:30:00X",
        "2024-05-01T12:30:00+",
        "2024-05-01T12:30:00.Z",
        "2147483647-05-01T12:30:00Z",
        "2024-05-2147483647T2147483647:2147483647:2147483647Z",
        "99999999999-05-01T12:30:00Z",
    };
    for (const char* text : bad)
    {
        VXDate date(42.0);
        EXPECT_FALSE(date.fromString(text)) << text;
        EXPECT_EQ(date.secondsSinceEpoch(), 42.0) << text;
    }
}

TEST(VXDateTest, TextConstructorZeroesUnreadableTextWithWarning)
{
    {
        vxtest::LogCapture log;
        const VXDate date(std::string("1969-12-31T23:59:59Z"));
        EXPECT_EQ(date.secondsSinceEpoch(), 0.0);
        EXPECT_TRUE(log.contains("date 1969-12-31T23:59:59Z failed to parse; ZEROING IT OUT")) << log.text();
    }
    vxtest::LogCapture quiet;
    const VXDate good(std::string("2024-05-01T12:30:00Z"));
    EXPECT_EQ(quiet.text(), "");
    EXPECT_EQ(good.secondsSinceEpoch(), 1714566600.0);
}

TEST(VXDateTest, CalendarRoundTrip)
{
    VXDate date(7.0);
    EXPECT_TRUE(date.fromCalendar(2024, 5, 1, 12, 30, 15));
    EXPECT_EQ(date.asString(), "2024-05-01T12:30:15Z");
    EXPECT_FALSE(date.fromCalendar(2024, 13, 1, 0, 0, 0));
    EXPECT_FALSE(date.fromCalendar(1969, 12, 31, 23, 59, 59));
    EXPECT_EQ(date.asString(), "2024-05-01T12:30:15Z");

    int year = 0;
    int month = 0;
    int minute = -1;
    EXPECT_TRUE(date.splitUtc(&year, &month, nullptr, nullptr, &minute, nullptr));
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 5);
    EXPECT_EQ(minute, 30);

    EXPECT_EQ(VXDate::fromYMDHMS(2024, 2, 30, 0, 0, 0).asString(), "2024-03-01T00:00:00Z");
    EXPECT_EQ(VXDate::fromYMDHMS(2024, 0, 1, 0, 0, 0).secondsSinceEpoch(), 0.0);
}

TEST(VXDateTest, OutOfRangeSecondsWriteTheEpoch)
{
    EXPECT_EQ(VXDate(1e300).asString(), "1970-01-01T00:00:00Z");
    EXPECT_EQ(VXDate(std::nan("")).asString(), "1970-01-01T00:00:00Z");
    EXPECT_EQ(VXDate(1e300).formatUtc("%Y"), "");
}

TEST(VXDateTest, ComparesBySecondsWithFractions)
{
    EXPECT_LT(VXDate(1.25), VXDate(1.5));
    EXPECT_FALSE(VXDate(1.5) < VXDate(1.25));
    EXPECT_FALSE(VXDate(2.0) < VXDate(2.0));
}

TEST(VXDateTest, FormatsWithStrftimePatterns)
{
    const VXDate date(1714566600.0); // 2024-05-01 12:30:00 UTC, a Wednesday
    EXPECT_EQ(date.formatUtc("%Y-%m-%d %H:%M"), "2024-05-01 12:30");
    EXPECT_EQ(date.asHttpDate(), "Wednesday, 01 May 2024 12:30:00 GMT");
    EXPECT_EQ(date.formatUtc(""), "");
    // A result longer than the first buffer still comes out whole.
    std::string longPattern;
    for (int i = 0; i < 40; ++i)
    {
        longPattern += "%Y-";
    }
    EXPECT_EQ(date.formatUtc(longPattern).size(), 40u * 5u);
    EXPECT_FALSE(date.formatLocal("%H").empty());
}

TEST(VXDateTest, NowIsCurrentWallClock)
{
    const double now = VXDate::now().secondsSinceEpoch();
    EXPECT_GT(now, 1700000000.0);
    EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)), 5.0);
}

TEST(VXDateTest, UnknownTimeLocaleKeepsFormatting)
{
    const std::string before = VXStringUtil::getLocale();
    VXStringUtil::setLocale("xx_NOWHERE.UTF-8");
    const VXDate date(1714566600.0);
    EXPECT_EQ(date.formatUtc("%A %d %B %Y"), "Wednesday 01 May 2024");
    VXStringUtil::setLocale("C.UTF-8");
    EXPECT_EQ(date.formatUtc("%A %d %B %Y"), "Wednesday 01 May 2024");
    VXStringUtil::setLocale(before);
    EXPECT_EQ(date.formatUtc("%H:%M"), "12:30");
}
