// Tests of bracket-key substitution and the date-time tokens.
#include "vxsubstitution.h"

#include "vxsd.h"

#include <gtest/gtest.h>

namespace
{
// Puts the process-wide date-time state in a known shape and restores the neutral one afterwards.
class VXSubstitutionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        VXDateTimeNames::init(false);
        clearNames();
    }
    void TearDown() override { clearNames(); }

    static void clearNames()
    {
        VXDateTimeNames::usePacificZoneNames = false;
        VXDateTimeNames::amText.clear();
        VXDateTimeNames::pmText.clear();
        VXDateTimeNames::setDayFormat("");
        VXDateTimeNames::setWeekdayNames("");
        VXDateTimeNames::setWeekdayShortNames("");
        VXDateTimeNames::setMonthNames("");
        VXDateTimeNames::setMonthShortNames("");
    }

    static std::string formatted(std::string text, const VXSubstitution::format_map_t& map, int32_t* count = nullptr)
    {
        const int32_t n = VXSubstitution::format(text, map);
        if (count)
        {
            *count = n;
        }
        return text;
    }
};
} // namespace

TEST_F(VXSubstitutionTest, KeysAndBrackets)
{
    const VXSubstitution::format_map_t map = {{"NAME", "Ann"}, {"[BRACKETED]", "B"}, {"EMPTY", ""}, {"X", "[NAME]"}};
    struct Case
    {
        const char* in;
        const char* out;
        int32_t count;
    };
    const Case cases[] = {
        {"Hello [NAME]!", "Hello Ann!", 1},
        {"Hello [MISSING]!", "Hello [MISSING]!", 0},
        {"[BRACKETED]", "B", 1},
        {"[ NAME ]", "Ann", 1},
        {"[]", "[]", 0},
        {"[,]", "[,]", 0},
        {"[a[NAME]", "[aAnn", 1},
        {"[[NAME]]", "[Ann]", 1},
        {"[NAME", "[NAME", 0},
        {"NAME]", "NAME]", 0},
        {"<[EMPTY]>", "<>", 1},
        {"[NAME][NAME] and [NAME]", "AnnAnn and Ann", 3},
        {"[X]", "[NAME]", 1}, // replacements are not scanned again
        {"", "", 0},
        {"no keys", "no keys", 0},
    };
    for (const Case& c : cases)
    {
        int32_t count = -1;
        EXPECT_EQ(formatted(c.in, map, &count), c.out) << c.in;
        EXPECT_EQ(count, c.count) << c.in;
    }
}

TEST_F(VXSubstitutionTest, StructuredDataMapAndOtherKinds)
{
    VXSD map = VXSD::emptyMap();
    map["NAME"] = "Ann";
    map["N"] = int32_t(42);
    std::string text = "[NAME] has [N]";
    EXPECT_EQ(VXSubstitution::format(text, map), 2);
    EXPECT_EQ(text, "Ann has 42");

    VXSD array = VXSD::emptyArray();
    array.append(VXSD("NAME"));
    text = "[NAME]";
    EXPECT_EQ(VXSubstitution::format(text, array), 0);
    EXPECT_EQ(text, "[NAME]");
}

TEST_F(VXSubstitutionTest, NumberKeys)
{
    const VXSubstitution::format_map_t map = {{"X", "3.14159"}, {"Y", "12"}};
    EXPECT_EQ(formatted("[X,number,2]", map), "3.14");
    EXPECT_EQ(formatted("[Y,number]", map), "12");
    EXPECT_EQ(formatted("[X,other]", map), "[X,other]");
    EXPECT_EQ(formatted("[Z,number,2]", map), "[Z,number,2]");
}

TEST_F(VXSubstitutionTest, DateTimeKeysInUtc)
{
    struct Case
    {
        const char* key;
        const char* time;
        const char* out;
    };
    const Case cases[] = {
        {"[hour24,datetime,utc]", "0", "00"},
        {"[year4,datetime,utc]", "0", "1970"},
        {"[hour24,datetime]", "0", "00"}, // shifted below 0, taken as 0
        {"[timezone,datetime,utc]", "0", "GMT"},
        {"[timezone,datetime,local]", "0", ""},
        {"[timezone,datetime]", "0", "KWT"},
        {"[hour12,datetime,utc]", "25200", "7"},
        {"[hour12,datetime,utc]", "68400", "7"},
        {"[hour12,datetime,utc]", "36000", "10"},
        {"[mthnum,datetime,utc]", "1714566600", "05"},
        {"[sday,datetime,utc]", "1714566600", "1"},
        {"[day,datetime,utc]", "1714566600", "01"},
        {"[year2,datetime,utc]", "1714566600", "24"},
        {"[min,datetime,utc]", "1714566600", "30"},
        {"[nosuch,datetime,utc]", "0", "[nosuch,datetime,utc]"},
        {"[hour24,datetime,utc]", "soon", "[hour24,datetime,utc]"},
        // 2024-05-01 12:30 UTC is 04:30 in the service zone's standard time (8 hours behind).
        {"[hour24,datetime]", "1714566600", "04"},
    };
    for (const Case& c : cases)
    {
        const VXSubstitution::format_map_t map = {{"datetime", c.time}};
        EXPECT_EQ(formatted(c.key, map), c.out) << c.key << " at " << c.time;
    }
    EXPECT_EQ(formatted("[day,datetime]", {}), "[day,datetime]");
}

TEST_F(VXSubstitutionTest, StructuredDataTimeDefaultsToZero)
{
    std::string text = "[year4,datetime,utc]";
    EXPECT_EQ(VXSubstitution::format(text, VXSD::emptyMap()), 1);
    EXPECT_EQ(text, "1970");
}

TEST_F(VXSubstitutionTest, ServiceZoneNamesFollowDaylightAndSetting)
{
    const VXSubstitution::format_map_t map = {{"datetime", "0"}};
    VXDateTimeNames::usePacificZoneNames = true;
    EXPECT_EQ(formatted("[timezone,datetime]", map), "PST");
    VXDateTimeNames::init(true);
    EXPECT_EQ(formatted("[timezone,datetime]", map), "PDT");
    EXPECT_EQ(VXDateTimeNames::serviceZoneOffset(), 25200);
    VXDateTimeNames::init(false);
    EXPECT_EQ(VXDateTimeNames::serviceZoneOffset(), 28800);
}

TEST_F(VXSubstitutionTest, LocalisedNamesReplaceLibraryNames)
{
    const VXSubstitution::format_map_t map = {{"datetime", "1714566600"}}; // Wednesday 2024-05-01 12:30 UTC
    EXPECT_EQ(formatted("[weekday,datetime,utc]", map), "Wednesday");
    VXDateTimeNames::setWeekdayNames("Sun:Mon:Tue:Wed:Thu:Fri"); // six names: not used
    EXPECT_EQ(formatted("[weekday,datetime,utc]", map), "Wednesday");
    VXDateTimeNames::setWeekdayNames("nd:pn:wt:sr:cz:pt:sb");
    VXDateTimeNames::setWeekdayShortNames("1:2:3:4:5:6:7");
    VXDateTimeNames::setMonthNames("a:b:c:d:e:f:g:h:i:j:k:l");
    VXDateTimeNames::setMonthShortNames("A:B:C:D:E:F:G:H:I:J:K:L");
    EXPECT_EQ(formatted("[weekday,datetime,utc] [wkday,datetime,utc] [month,datetime,utc] [mth,datetime,utc]", map),
              "sr 4 e E");
    VXDateTimeNames::setDayFormat("[MDAY].");
    EXPECT_EQ(formatted("[day,datetime,utc]", {{"datetime", "1715000000"}}), "6.");
    VXDateTimeNames::amText = "rano";
    VXDateTimeNames::pmText = "po";
    EXPECT_EQ(formatted("[ampm,datetime,utc]", map), "po");
    EXPECT_EQ(formatted("[ampm,datetime,utc]", {{"datetime", "3600"}}), "rano");
}

TEST_F(VXSubstitutionTest, NameListsKeepEmptyPieces)
{
    std::vector<std::string> names = {"old"};
    VXDateTimeNames::parseNameList("", names);
    EXPECT_EQ(names, std::vector<std::string>{""});
    VXDateTimeNames::parseNameList("Sun:Mon", names);
    EXPECT_EQ(names, (std::vector<std::string>{"Sun", "Mon"}));
    VXDateTimeNames::parseNameList(":a::", names);
    EXPECT_EQ(names, (std::vector<std::string>{"", "a", "", ""}));
}

TEST_F(VXSubstitutionTest, LocalOffsetMatchesTheCLibrary)
{
    const time_t now = std::time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    EXPECT_EQ(VXDateTimeNames::localOffset(), -static_cast<int32_t>(local.tm_gmtoff));
}

TEST_F(VXSubstitutionTest, ExtremeTimesDoNotOverflow)
{
    std::string out;
    EXPECT_TRUE(VXSubstitution::formatDateTimeToken(out, "year4", "", INT32_MIN));
    EXPECT_EQ(out, "1970");
    EXPECT_TRUE(VXSubstitution::formatDateTimeToken(out, "year4", "utc", INT32_MAX));
    EXPECT_EQ(out, "2038");
}
