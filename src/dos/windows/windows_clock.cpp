// Local time on Windows, by the C runtime: the zone of TZ where it is set
// ("EST5EDT"), else the system's. The 64-bit calls, as a 32-bit build's
// time_t ends in 2038.
#include <ctime>

#include "dos/civil_tm.h"

namespace zelk::host {

CivilTime local_time(std::int64_t when)
{
    __time64_t t = static_cast<__time64_t>(when);
    std::tm tm{};
    if (_localtime64_s(&tm, &t) != 0)
        return {};
    return civil_of(tm);
}

LocalSeconds seconds_of_local_time(const CivilTime& time)
{
    std::tm tm = tm_of(time);
    __time64_t t = _mktime64(&tm);
    LocalSeconds out;
    out.normalised = civil_of(tm);
    if (t != static_cast<__time64_t>(-1))
        out.seconds = static_cast<std::int64_t>(t);
    return out;
}

}  // namespace zelk::host
