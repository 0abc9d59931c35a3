// VXDate ISO-8601 reading and writing, calendar conversion and strftime formatting.
#include "vxdate.h"

#include "vxerror.h"
#include "vxstring.h"
#include "vxtimer.h"
#include "vxunicode.h"

#include <apr_time.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <iomanip>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <vector>

namespace
{
constexpr double USEC_PER_SEC = 1000000.0;

// Microseconds of the seconds, truncated toward zero; false when they do not fit the 64-bit count. The whole
// seconds and the fraction are scaled apart: their product as one double stops being exact past about the
// year 20,000, and a whole second would then read as 4.999936 seconds.
bool toMicroseconds(double seconds, apr_time_t& usec)
{
    // NaN fails both comparisons; the bounds keep the whole seconds well inside the 128-bit sum below.
    if (!(seconds > -1e16 && seconds < 1e16))
    {
        return false;
    }
    const double whole = std::trunc(seconds);
    const double fraction = seconds - whole; // exact: both lie in the same binade or the fraction is smaller
    const __int128 total = static_cast<__int128>(static_cast<int64_t>(whole)) * 1000000 +
                           static_cast<int64_t>(std::trunc(fraction * USEC_PER_SEC));
    if (total < static_cast<__int128>(INT64_MIN) || total > static_cast<__int128>(INT64_MAX))
    {
        return false;
    }
    usec = static_cast<apr_time_t>(total);
    return true;
}

bool explodeUtc(double seconds, apr_time_exp_t& exploded)
{
    apr_time_t usec = 0;
    if (!toMicroseconds(seconds, usec))
    {
        return false;
    }
    return apr_time_exp_gmt(&exploded, usec) == APR_SUCCESS;
}

// The calendar fields and hundredths (-1: no fraction) the text form writes for a date. Reading that text
// back gives a double within half a unit in the last place of what was written, on either side, so the
// hundredths allow two units of slack: the date read back writes the same text again instead of losing a
// hundredth at each write and read where the double holds few fraction bits (far dates) or the fraction's
// nearest double lies just below the hundredth (0.29).
bool textFields(double seconds, apr_time_exp_t& exploded, int& hundredths)
{
    if (!std::isfinite(seconds))
    {
        return false;
    }
    double whole = std::floor(seconds);
    const double fraction = seconds - whole;
    const double magnitude = std::fabs(seconds);
    const double slack = std::max(2.0 * (std::nextafter(magnitude, INFINITY) - magnitude), 1e-9);
    hundredths = -1;
    // Fractions under a microsecond write no fraction, as the microsecond fields would show.
    if (fraction > 0.0 && (fraction + slack) * USEC_PER_SEC >= 1.0)
    {
        hundredths = static_cast<int>(std::floor((fraction + slack) * 100.0));
        if (hundredths >= 100)
        {
            whole += 1.0;
            hundredths = -1;
        }
    }
    return explodeUtc(whole, exploded);
}

// The calendar rule of the runtime (proleptic Gregorian, days and times carry over), checked first in 128-bit
// arithmetic so that wild field values are refused instead of overflowing the 64-bit count.
bool calendarToSeconds(int year, int month, int day, int hour, int minute, int second, double& seconds)
{
    if (month < 1 || month > 12)
    {
        return false;
    }
    static const int dayOffset[12] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
    __int128 y = static_cast<__int128>(year) - 1900;
    if (month < 3)
    {
        --y;
    }
    // Floor-free divisions on purpose: the runtime's rule truncates the same way.
    __int128 days = y * 365 + y / 4 - y / 100 + (y / 100 + 3) / 4;
    days += dayOffset[month - 1] + static_cast<__int128>(day) - 1;
    days -= 25508;
    const __int128 secs = ((days * 24 + hour) * 60 + minute) * 60 + second;
    const __int128 limit = static_cast<__int128>(INT64_MAX) / 1000000;
    if (secs < 0 || secs > limit)
    {
        return false;
    }

    apr_time_exp_t fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    apr_time_t usec = 0;
    if (apr_time_exp_gmt_get(&usec, &fields) != APR_SUCCESS)
    {
        return false;
    }
    // Split before converting: the microsecond count as one double is not exact past about the year 2255.
    seconds = static_cast<double>(usec / 1000000) + static_cast<double>(usec % 1000000) / USEC_PER_SEC;
    return true;
}

bool expect(std::istream& in, char wanted)
{
    return in.get() == wanted;
}

// Serialises changes of the C library's time locale against formatting in other threads.
std::mutex& formatMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

VXDate::VXDate(const std::string& iso8601)
{
    if (!fromString(iso8601))
    {
        VX_WARNS() << "date " << iso8601 << " failed to parse; "
                   << "ZEROING IT OUT" << VX_ENDL;
        mSecondsSinceEpoch = 0.0;
    }
}

std::string VXDate::asString() const
{
    std::ostringstream out;
    toStream(out);
    return out.str();
}

void VXDate::toStream(std::ostream& out) const
{
    apr_time_exp_t exploded = {};
    int hundredths = -1;
    if (!textFields(mSecondsSinceEpoch, exploded, hundredths))
    {
        out << "1970-01-01T00:00:00Z";
        return;
    }
    out << std::dec << std::setfill('0') << std::right;
    out << std::setw(4) << (exploded.tm_year + 1900) << "-" << std::setw(2) << (exploded.tm_mon + 1) << "-"
        << std::setw(2) << exploded.tm_mday << "T" << std::setw(2) << exploded.tm_hour << ":" << std::setw(2)
        << exploded.tm_min << ":" << std::setw(2) << exploded.tm_sec;
    if (hundredths >= 0)
    {
        out << "." << std::setw(2) << hundredths;
    }
    out << "Z";
    out << std::setfill(' ');
}

std::ostream& operator<<(std::ostream& out, const VXDate& date)
{
    date.toStream(out);
    return out;
}

bool VXDate::fromString(const std::string& iso8601)
{
    std::istringstream in(iso8601);
    return fromStream(in);
}

bool VXDate::fromStream(std::istream& in)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!(in >> year) || !expect(in, '-'))
    {
        return false;
    }
    if (!(in >> month) || !expect(in, '-'))
    {
        return false;
    }
    if (!(in >> day) || !expect(in, 'T'))
    {
        return false;
    }
    if (!(in >> hour) || !expect(in, ':'))
    {
        return false;
    }
    if (!(in >> minute) || !expect(in, ':'))
    {
        return false;
    }
    if (!(in >> second))
    {
        return false;
    }
    double seconds = 0.0;
    if (!calendarToSeconds(year, month, day, hour, minute, second, seconds))
    {
        return false;
    }

    if (in.peek() == '.')
    {
        double fraction = 0.0;
        if (!(in >> fraction))
        {
            return false;
        }
        seconds += fraction;
    }

    const int zone = in.peek();
    if (zone == '+' || zone == '-')
    {
        int hours = 0;
        if (!(in >> hours))
        {
            return false;
        }
        long long minutes = 0;
        if (in.get() == ':')
        {
            int m = 0;
            if (!(in >> m))
            {
                return false;
            }
            minutes = m;
        }
        const long long sign = zone == '+' ? 1 : -1;
        seconds -= static_cast<double>((static_cast<long long>(hours) * 60 + sign * minutes) * 60);
    }
    else if (zone != 'Z')
    {
        return false;
    }
    mSecondsSinceEpoch = seconds;
    return true;
}

bool VXDate::fromCalendar(int year, int month, int day, int hour, int minute, int second)
{
    double seconds = 0.0;
    if (!calendarToSeconds(year, month, day, hour, minute, second, seconds))
    {
        return false;
    }
    mSecondsSinceEpoch = seconds;
    return true;
}

bool VXDate::splitUtc(int* year, int* month, int* day, int* hour, int* minute, int* second) const
{
    apr_time_exp_t exploded = {};
    if (!explodeUtc(mSecondsSinceEpoch, exploded))
    {
        // Out of the calendar's range: report the epoch, as the text form does.
        explodeUtc(0.0, exploded);
    }
    if (year)
    {
        *year = exploded.tm_year + 1900;
    }
    if (month)
    {
        *month = exploded.tm_mon + 1;
    }
    if (day)
    {
        *day = exploded.tm_mday;
    }
    if (hour)
    {
        *hour = exploded.tm_hour;
    }
    if (minute)
    {
        *minute = exploded.tm_min;
    }
    if (second)
    {
        *second = exploded.tm_sec;
    }
    return true;
}

VXDate VXDate::now()
{
    return VXDate(total_time_seconds());
}

std::string VXDate::asHttpDate() const
{
    return formatUtc("%A, %d %b %Y %H:%M:%S GMT");
}

namespace
{
// Whole seconds of the date as a time_t; false when they are out of its range.
bool toTimeT(double seconds, time_t& out)
{
    const double whole = std::trunc(seconds);
    if (!(whole > -9.2e18 && whole < 9.2e18))
    {
        return false;
    }
    out = static_cast<time_t>(whole);
    return true;
}
} // namespace

std::string VXDate::formatUtc(const std::string& pattern) const
{
    time_t when = 0;
    struct tm calendar = {};
    if (!toTimeT(mSecondsSinceEpoch, when) || !gmtime_r(&when, &calendar))
    {
        return std::string();
    }
    return formatTime(calendar, pattern);
}

std::string VXDate::formatLocal(const std::string& pattern) const
{
    time_t when = 0;
    struct tm calendar = {};
    if (!toTimeT(mSecondsSinceEpoch, when) || !localtime_r(&when, &calendar))
    {
        return std::string();
    }
    return formatTime(calendar, pattern);
}

std::string VXDate::formatTime(const struct tm& calendar, const std::string& pattern)
{
    if (pattern.empty())
    {
        return std::string();
    }
    std::lock_guard<std::mutex> lock(formatMutex());
    static std::string appliedLocale;
    const std::string locale = VXStringUtil::getLocale();
    if (locale != appliedLocale)
    {
        std::setlocale(LC_TIME, locale.c_str());
        appliedLocale = locale;
    }
    // strftime gives 0 both for an empty result and for a buffer too small; grow a few times, then give up.
    std::vector<char> buffer(128);
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        const size_t written = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &calendar);
        if (written > 0)
        {
            return vx_ansi_to_utf8(std::string(buffer.data(), written));
        }
        buffer.resize(buffer.size() * 4);
    }
    return std::string();
}
