// A local date and time and the C library's broken-down time, field by
// field, for the platforms' clocks.
#pragma once
#include <ctime>

#include "dos/host_system.h"

namespace zelk::host {

inline CivilTime civil_of(const std::tm& tm)
{
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Daylight saving left to the zone's rules.
inline std::tm tm_of(const CivilTime& time)
{
    std::tm tm{};
    tm.tm_year = time.year - 1900;
    tm.tm_mon = time.month - 1;
    tm.tm_mday = time.day;
    tm.tm_hour = time.hour;
    tm.tm_min = time.minute;
    tm.tm_sec = time.second;
    tm.tm_isdst = -1;
    return tm;
}

}  // namespace zelk::host
