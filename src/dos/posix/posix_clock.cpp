// Local time on POSIX systems, by the zone of TZ or the system's.
#include <ctime>

#include "dos/host_system.h"

namespace zelk::host {

CivilTime local_time(std::int64_t when)
{
    std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<std::int64_t> seconds_of_local_time(CivilTime& time)
{
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    // -1 leaves it to mktime to work out whether daylight saving holds.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // mktime has normalised tm by now: month 1, day 32 comes back as month 2, day 1.
    time = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

}  // namespace zelk::host
