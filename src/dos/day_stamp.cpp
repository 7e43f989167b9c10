/*
 * Turns a time into the stamp of its local day, brings a stamp back from its 32 stored bits, and
 * compares days. Differences are counted between calendar dates, not in seconds, so a day of 23 or
 * 25 hours still counts as one.
 */
#include "dos/day_stamp.h"

#include <cstdio>
#include <cstdlib>

#include "dos/clock.h"

namespace zelk {
namespace {

constexpr std::int64_t wrap = std::int64_t{1} << 32;
constexpr int first_dos_date = 19800101;

// Days since 1 March of year 0 of the proleptic Gregorian calendar: exact
// for every date, whatever the zone.
long long day_number(Date date)
{
    long long y = date.value / 10000, m = date.value / 100 % 100, d = date.value % 100;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // last.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d - 1;
}

}  // namespace

std::int64_t day_stamp_of(std::int64_t now) { return now - local_seconds_of_day(now); }

std::int64_t day_from_stored_bits(std::uint32_t bits, std::int64_t now)
{
    std::int64_t candidate = (now & ~(wrap - 1)) + bits;
    std::int64_t best = candidate;
    // With now at 4294967300 and bits 4294967290 the candidate is 8589934586; one wrap less lies
    // 10 seconds from now and wins.
    for (std::int64_t other : {candidate - wrap, candidate + wrap})
        if (std::llabs(other - now) < std::llabs(best - now))
            best = other;
    return best;
}

Date stamp_date(std::int64_t stamp) { return Date{local_date(stamp + 12 * 3600)}; }

std::string date_text(Date date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.value / 10000, date.value / 100 % 100,
                  date.value % 100);
    return text;
}

int days_between(Date from, Date to) { return static_cast<int>(day_number(to) - day_number(from)); }

bool before_dos_dates(std::int64_t when) { return local_date(when) < first_dos_date; }

bool plausible_day(std::int64_t stamp, std::int64_t now)
{
    // Past days give a negative difference, so the 366 limits the future alone.
    return !before_dos_dates(stamp + 12 * 3600) && days_between(stamp_date(now), stamp_date(stamp)) <= 366;
}

}  // namespace zelk
