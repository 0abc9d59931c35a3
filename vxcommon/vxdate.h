// VXDate: a point in time as seconds since 1970-01-01 UTC, with its ISO-8601 text and strftime formatting.
#pragma once

#include <ctime>
#include <iosfwd>
#include <string>

class VXDate
{
public:
    VXDate() = default;
    explicit VXDate(double secondsSinceEpoch) : mSecondsSinceEpoch(secondsSinceEpoch) {}
    // Reads ISO-8601 text; unreadable text gives 0 and a warning.
    explicit VXDate(const std::string& iso8601);

    // ISO-8601 text: YYYY-MM-DDThh:mm:ssZ, with ".cc" hundredths when the seconds have a fraction.
    std::string asString() const;
    void toStream(std::ostream& out) const;

    // HTTP header form; English names only under an English locale.
    std::string asHttpDate() const;
    std::string formatUtc(const std::string& pattern) const;
    std::string formatLocal(const std::string& pattern) const;
    // strftime of the calendar time under the string utilities' locale, as UTF-8.
    static std::string formatTime(const struct tm& calendar, const std::string& pattern);

    // Read ISO-8601 text (a "Z" or a +hh[:mm]/-hh[:mm] zone is required); false leaves the date unchanged.
    bool fromString(const std::string& iso8601);
    bool fromStream(std::istream& in);
    // UTC calendar fields, month 1-12; false (date unchanged) for a month outside 1-12 or a time before 1970.
    bool fromCalendar(int year, int month, int day, int hour, int minute, int second);
    // Fills the non-null outputs from the UTC calendar fields; month 1-12.
    bool splitUtc(int* year, int* month = nullptr, int* day = nullptr, int* hour = nullptr, int* minute = nullptr,
                  int* second = nullptr) const;

    double secondsSinceEpoch() const { return mSecondsSinceEpoch; }
    void setSecondsSinceEpoch(double seconds) { mSecondsSinceEpoch = seconds; }

    static VXDate now();

    // Other names callers use for the operations above.
    std::string asUTCString(const std::string& pattern) const { return formatUtc(pattern); }
    std::string toLocalDateString(const std::string& pattern) const { return formatLocal(pattern); }
    std::string formatLocalTime(const std::string& pattern) const { return formatLocal(pattern); }
    bool setFromCalendar(int year, int month, int day, int hour, int minute, int second)
    {
        return fromCalendar(year, month, day, hour, minute, second);
    }
    bool fromFields(int year, int month, int day, int hour, int minute, int second)
    {
        return fromCalendar(year, month, day, hour, minute, second);
    }
    // The date of a UTC calendar time; 0 when the fields are refused.
    static VXDate fromYMDHMS(int year, int month, int day, int hour, int minute, int second)
    {
        VXDate date;
        date.fromCalendar(year, month, day, hour, minute, second);
        return date;
    }
    bool splitCalendar(int* year, int* month = nullptr, int* day = nullptr, int* hour = nullptr, int* minute = nullptr,
                       int* second = nullptr) const
    {
        return splitUtc(year, month, day, hour, minute, second);
    }
    void setSeconds(double seconds) { setSecondsSinceEpoch(seconds); }

    bool operator<(const VXDate& rhs) const { return mSecondsSinceEpoch < rhs.mSecondsSinceEpoch; }
    bool operator>(const VXDate& rhs) const { return rhs < *this; }
    bool operator<=(const VXDate& rhs) const { return !(rhs < *this); }
    bool operator>=(const VXDate& rhs) const { return !(*this < rhs); }
    bool operator==(const VXDate& rhs) const { return mSecondsSinceEpoch == rhs.mSecondsSinceEpoch; }
    bool operator!=(const VXDate& rhs) const { return !(*this == rhs); }

private:
    double mSecondsSinceEpoch = 0.0;
};

std::ostream& operator<<(std::ostream& out, const VXDate& date);
