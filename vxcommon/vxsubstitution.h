// Bracket-key substitution in user-visible texts ("[NAME]", "[X,number,2]", "[hour24,datetime,local]")
// and the names and zone offsets behind the date-time keys.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class VXSD;

class VXSubstitution
{
public:
    typedef std::map<std::string, std::string> format_map_t;

    // Replaces every key the map can serve; returns the count of keys replaced.
    static int32_t format(std::string& text, const format_map_t& substitutions);
    // The same with a structured-data map; any other kind of value leaves the text alone and returns 0.
    static int32_t format(std::string& text, const VXSD& substitutions);

    // Position of the "[" of the next key at or after start (npos when none); on success the key's
    // comma-separated tokens are appended and start moves past the "]".
    static size_t findNextSubstitution(const std::string& text, size_t& start, std::vector<std::string>& tokens);
    // The map's value for the key, or for the key written in brackets.
    static bool lookupSubstitution(std::string& replacement, const std::string& key, const format_map_t& map);
    static bool lookupSubstitution(std::string& replacement, const std::string& key, const VXSD& map);
    // Text of a date-time token for a time in seconds since 1970 UTC, in the zone "utc", "local" or
    // (any other word) the service's zone; false for an unknown token.
    static bool formatDateTimeToken(std::string& replacement, const std::string& token, const std::string& zone,
                                    int32_t secondsSinceEpoch);
};

// Date-time token table, localised names and zone offsets. Written on the main thread during start-up
// and login, read without a lock afterwards.
class VXDateTimeNames
{
public:
    // Fills the token table and works out the local and service-zone offsets.
    static void init(bool daylightSavings);

    // Lists of names separated by ":"; used only with 7 weekdays (Sunday first) or 12 months.
    static void setWeekdayNames(const std::string& names);
    static void setWeekdayShortNames(const std::string& names);
    static void setMonthNames(const std::string& names);
    static void setMonthShortNames(const std::string& names);
    // Pattern holding "[MDAY]", used for the day of the month when not empty.
    static void setDayFormat(const std::string& format);
    // Every piece between colons, empty pieces included.
    static void parseNameList(const std::string& text, std::vector<std::string>& names);

    static bool usePacificZoneNames;
    static std::string amText;
    static std::string pmText;

    // Seconds to subtract from a UTC time for the user's local wall clock (positive west of Greenwich).
    static int32_t localOffset() { return sLocalOffset; }
    static int32_t serviceZoneOffset() { return sServiceZoneOffset; }
    static bool daylightSavings() { return sDaylight; }

private:
    friend class VXSubstitution;

    static std::map<std::string, std::string> sTokens;
    static int32_t sLocalOffset;
    static int32_t sServiceZoneOffset;
    static bool sDaylight;
    static std::vector<std::string> sWeekdayNames;
    static std::vector<std::string> sWeekdayShortNames;
    static std::vector<std::string> sMonthNames;
    static std::vector<std::string> sMonthShortNames;
    static std::string sDayFormat;
};
