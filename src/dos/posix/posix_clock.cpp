// Local time on POSIX systems, by the zone of TZ or the system's.
#include <ctime>

#include "dos/civil_tm.h"

namespace zelk::host {

CivilTime local_time(std::int64_t when)
{
    std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return civil_of(tm);
}

LocalSeconds seconds_of_local_time(const CivilTime& time)
{
    std::tm tm = tm_of(time);
    std::time_t t = std::mktime(&tm);
    LocalSeconds out;
    out.normalised = civil_of(tm);
    if (t != static_cast<std::time_t>(-1))
        out.seconds = static_cast<std::int64_t>(t);
    return out;
}

}  // namespace zelk::host
