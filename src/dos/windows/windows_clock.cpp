// Local time on Windows, by the C runtime: the zone of TZ where it is set
// ("EST5EDT"), else the system's.
#include <ctime>

#include "dos/host_system.h"

namespace zelk::host {

CivilTime local_time(std::int64_t when)
{
    __time64_t t = static_cast<__time64_t>(when);
    std::tm tm{};
    if (_localtime64_s(&tm, &t) != 0)
        return {};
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
    tm.tm_isdst = -1;
    __time64_t t = _mktime64(&tm);
    time = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    if (t == static_cast<__time64_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

}  // namespace zelk::host
