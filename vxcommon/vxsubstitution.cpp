// Bracket-key substitution and date-time tokens.
#include "vxsubstitution.h"

#include "vxdate.h"
#include "vxsd.h"
#include "vxstring.h"

#include <ctime>

std::map<std::string, std::string> VXDateTimeNames::sTokens;
int32_t VXDateTimeNames::sLocalOffset = 0;
int32_t VXDateTimeNames::sServiceZoneOffset = 28800;
bool VXDateTimeNames::sDaylight = false;
bool VXDateTimeNames::usePacificZoneNames = false;
std::string VXDateTimeNames::amText;
std::string VXDateTimeNames::pmText;
std::vector<std::string> VXDateTimeNames::sWeekdayNames;
std::vector<std::string> VXDateTimeNames::sWeekdayShortNames;
std::vector<std::string> VXDateTimeNames::sMonthNames;
std::vector<std::string> VXDateTimeNames::sMonthShortNames;
std::string VXDateTimeNames::sDayFormat;

namespace
{
// How each kind of map supplies the time of the "datetime" keys.
bool timeFromMap(const VXSubstitution::format_map_t& map, int32_t& seconds)
{
    const auto it = map.find("datetime");
    return it != map.end() && VXStringUtil::convertToNumber(it->second, seconds);
}

bool timeFromMap(const VXSD& map, int32_t& seconds)
{
    seconds = map["datetime"].asInteger();
    return true;
}

template <typename Map>
int32_t formatWith(std::string& text, const Map& map)
{
    std::string out;
    int32_t count = 0;
    size_t previousEnd = 0;
    size_t start = 0;
    std::vector<std::string> tokens;
    for (;;)
    {
        const size_t keyStart = VXSubstitution::findNextSubstitution(text, start, tokens);
        if (keyStart == std::string::npos)
        {
            break;
        }
        out.append(text, previousEnd, keyStart - previousEnd);

        std::string replacement;
        bool replaced = false;
        if (tokens.size() == 1)
        {
            replaced = VXSubstitution::lookupSubstitution(replacement, tokens[0], map);
        }
        else if (tokens.size() >= 2 && tokens[1] == "number")
        {
            replaced = VXSubstitution::lookupSubstitution(replacement, tokens[0], map);
            if (replaced)
            {
                VXStringUtil::formatNumber(replacement, tokens.size() > 2 ? tokens[2] : std::string("0"));
            }
        }
        else if (tokens.size() >= 2 && tokens[1] == "datetime")
        {
            int32_t seconds = 0;
            if (timeFromMap(map, seconds))
            {
                replaced = VXSubstitution::formatDateTimeToken(replacement, tokens[0],
                                                               tokens.size() > 2 ? tokens[2] : std::string(), seconds);
            }
        }

        if (replaced)
        {
            out += replacement;
            ++count;
        }
        else
        {
            out.append(text, keyStart, start - keyStart);
        }
        tokens.clear();
        previousEnd = start;
    }
    if (previousEnd < text.size())
    {
        out.append(text, previousEnd, std::string::npos);
    }
    text.swap(out);
    return count;
}

const std::string& pick(const std::vector<std::string>& names, int index)
{
    return names[static_cast<size_t>(index)];
}
} // namespace

int32_t VXSubstitution::format(std::string& text, const format_map_t& substitutions)
{
    return formatWith(text, substitutions);
}

int32_t VXSubstitution::format(std::string& text, const VXSD& substitutions)
{
    if (substitutions.type() != VXSD::TypeMap)
    {
        return 0;
    }
    return formatWith(text, substitutions);
}

size_t VXSubstitution::findNextSubstitution(const std::string& text, size_t& start, std::vector<std::string>& tokens)
{
    if (start >= text.size())
    {
        return std::string::npos;
    }
    const size_t open = text.find('[', start);
    if (open == std::string::npos)
    {
        return std::string::npos;
    }
    const size_t close = text.find(']', open + 1);
    if (close == std::string::npos)
    {
        return std::string::npos;
    }
    // The innermost "[" before the "]" opens the key: "[a[b]" has the key "b".
    const size_t keyStart = text.rfind('[', close);
    VXStringUtil::splitTokens(text.substr(keyStart + 1, close - keyStart - 1), tokens, ",");
    start = close + 1;
    return keyStart;
}

bool VXSubstitution::lookupSubstitution(std::string& replacement, const std::string& key, const format_map_t& map)
{
    auto it = map.find(key);
    if (it == map.end())
    {
        it = map.find("[" + key + "]");
    }
    if (it == map.end())
    {
        return false;
    }
    replacement = it->second;
    return true;
}

bool VXSubstitution::lookupSubstitution(std::string& replacement, const std::string& key, const VXSD& map)
{
    if (map.has(key))
    {
        replacement = map[key].asString();
        return true;
    }
    const std::string bracketed = "[" + key + "]";
    if (map.has(bracketed))
    {
        replacement = map[bracketed].asString();
        return true;
    }
    return false;
}

bool VXSubstitution::formatDateTimeToken(std::string& replacement, const std::string& token, const std::string& zone,
                                         int32_t secondsSinceEpoch)
{
    // Wider than the 32-bit inputs so that an offset near the ends of the range cannot overflow.
    int64_t shifted = secondsSinceEpoch;
    if (zone == "local")
    {
        shifted -= VXDateTimeNames::sLocalOffset;
    }
    else if (zone != "utc")
    {
        shifted -= VXDateTimeNames::sServiceZoneOffset;
    }
    if (shifted < 0)
    {
        shifted = 0;
    }

    const auto found = VXDateTimeNames::sTokens.find(token);
    const std::string code = found == VXDateTimeNames::sTokens.end() ? std::string() : found->second;
    if (code.empty())
    {
        return false;
    }

    if (code == "%Z")
    {
        if (zone == "utc")
        {
            replacement = "GMT";
        }
        else if (zone == "local")
        {
            replacement.clear();
        }
        else if (VXDateTimeNames::usePacificZoneNames)
        {
            replacement = VXDateTimeNames::sDaylight ? "PDT" : "PST";
        }
        else
        {
            replacement = "KWT";
        }
        return true;
    }

    const time_t when = static_cast<time_t>(shifted);
    struct tm fields = {};
    gmtime_r(&when, &fields);

    if (code == "%A" && VXDateTimeNames::sWeekdayNames.size() == 7)
    {
        replacement = pick(VXDateTimeNames::sWeekdayNames, fields.tm_wday);
    }
    else if (code == "%a" && VXDateTimeNames::sWeekdayShortNames.size() == 7)
    {
        replacement = pick(VXDateTimeNames::sWeekdayShortNames, fields.tm_wday);
    }
    else if (code == "%B" && VXDateTimeNames::sMonthNames.size() == 12)
    {
        replacement = pick(VXDateTimeNames::sMonthNames, fields.tm_mon);
    }
    else if (code == "%b" && VXDateTimeNames::sMonthShortNames.size() == 12)
    {
        replacement = pick(VXDateTimeNames::sMonthShortNames, fields.tm_mon);
    }
    else if (code == "%d" && !VXDateTimeNames::sDayFormat.empty())
    {
        format_map_t day;
        day["[MDAY]"] = std::to_string(fields.tm_mday);
        replacement = VXDateTimeNames::sDayFormat;
        format(replacement, day);
    }
    else if (code == "%-d")
    {
        replacement = std::to_string(fields.tm_mday);
    }
    else if (code == "%p" && !VXDateTimeNames::amText.empty() && !VXDateTimeNames::pmText.empty())
    {
        replacement = fields.tm_hour > 11 ? VXDateTimeNames::pmText : VXDateTimeNames::amText;
    }
    else
    {
        replacement = VXDate::formatTime(fields, code);
    }

    if (code == "%I" && token == "hour12" && !replacement.empty() && replacement[0] == '0')
    {
        replacement = replacement.substr(1, 1);
    }
    return true;
}

void VXDateTimeNames::init(bool daylightSavings)
{
    static const char* const table[][2] = {
        {"wkday", "%a"},  {"weekday", "%A"}, {"year4", "%Y"}, {"year", "%Y"},   {"year2", "%y"},    {"mth", "%b"},
        {"month", "%B"},  {"mthnum", "%m"},  {"day", "%d"},   {"sday", "%-d"},  {"hour24", "%H"},   {"hour", "%H"},
        {"hour12", "%I"}, {"min", "%M"},     {"ampm", "%p"},  {"second", "%S"}, {"timezone", "%Z"},
    };
    for (const auto& entry : table)
    {
        sTokens[entry[0]] = entry[1];
    }

    const time_t now = std::time(nullptr);
    struct tm utcFields = {};
    struct tm localFields = {};
    gmtime_r(&now, &utcFields);
    localtime_r(&now, &localFields);
    const bool localDaylight = localFields.tm_isdst > 0;
    // Both field sets read back as local time; their difference is the zone's distance from UTC.
    const time_t utcAsLocal = mktime(&utcFields);
    const time_t localAsLocal = mktime(&localFields);
    int64_t offset = static_cast<int64_t>(utcAsLocal) - static_cast<int64_t>(localAsLocal);
    if (localDaylight)
    {
        offset -= 3600;
    }
    sLocalOffset = static_cast<int32_t>(offset);

    sDaylight = daylightSavings;
    sServiceZoneOffset = daylightSavings ? 25200 : 28800;
}

void VXDateTimeNames::setWeekdayNames(const std::string& names)
{
    parseNameList(names, sWeekdayNames);
}

void VXDateTimeNames::setWeekdayShortNames(const std::string& names)
{
    parseNameList(names, sWeekdayShortNames);
}

void VXDateTimeNames::setMonthNames(const std::string& names)
{
    parseNameList(names, sMonthNames);
}

void VXDateTimeNames::setMonthShortNames(const std::string& names)
{
    parseNameList(names, sMonthShortNames);
}

void VXDateTimeNames::setDayFormat(const std::string& format)
{
    sDayFormat = format;
}

void VXDateTimeNames::parseNameList(const std::string& text, std::vector<std::string>& names)
{
    names.clear();
    size_t start = 0;
    for (;;)
    {
        const size_t colon = text.find(':', start);
        if (colon == std::string::npos)
        {
            names.push_back(text.substr(start));
            return;
        }
        names.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
}
