/*
 * Turns a time into the stamp of its local day, rebuilds a full stamp from its 32 stored bits, and
 * reckons with calendar dates. The time zone enters only through local_date and
 * local_seconds_of_day. Once a Date is made, differences and shifts are whole-number work on day
 * numbers, so a clock change cannot alter a count.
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
    // at the year's end.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    // The term with 153 gives the days from 1 March to the month's start: 31 for April (155 / 5),
    // 61 for May (308 / 5).
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d - 1;
}

// The date of a day number, the inverse of day_number.
Date date_of_day_number(long long n)
{
    long long y = (10000 * n + 14780) / 3652425;
    long long day_of_year = n - (365 * y + y / 4 - y / 100 + y / 400);
    // The estimated year can be one too high close to a year's end, which shows as a negative day.
    if (day_of_year < 0) {
        --y;
        day_of_year = n - (365 * y + y / 4 - y / 100 + y / 400);
    }
    // Months count from March as 0: day 31 gives 3152 / 3060 = 1, April, and then d = 31 - 31 + 1
    // = 1.
    long long mi = (100 * day_of_year + 52) / 3060;
    long long month = (mi + 2) % 12 + 1;
    long long year = y + (mi + 2) / 12;
    long long d = day_of_year - (mi * 306 + 5) / 10 + 1;
    return Date{static_cast<int>(year * 10000 + month * 100 + d)};
}

}  // namespace

std::int64_t day_stamp_of(std::int64_t now) { return now - local_seconds_of_day(now); }

std::int64_t day_from_stored_bits(std::uint32_t bits, std::int64_t now)
{
    // Starts with the upper bits of now, then tries one wrap either way. With now at wrap + 10 and
    // all bits set, the candidate less one wrap is just 11 seconds off and wins.
    std::int64_t candidate = (now & ~(wrap - 1)) + bits;
    std::int64_t best = candidate;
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

Date date_after(Date date, int days) { return date_of_day_number(day_number(date) + days); }

std::optional<Date> date_of_text(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            char c = text[starts[i] + k];
            if (c < '0' || c > '9')
                return std::nullopt;
            fields[i] = fields[i] * 10 + (c - '0');
        }
    Date date{fields[0] * 10000 + fields[1] * 100 + fields[2]};
    // A day that does not exist (2027-02-30) comes back as another date.
    if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || date_after(date, 0) != date)
        return std::nullopt;
    return date;
}

bool before_dos_dates(std::int64_t when) { return local_date(when) < first_dos_date; }

// Only days ahead of now are limited: an earlier stamp gives a negative count and passes, back to
// 1980.
bool plausible_day(std::int64_t stamp, std::int64_t now)
{
    return !before_dos_dates(stamp + 12 * 3600) && days_between(stamp_date(now), stamp_date(stamp)) <= 366;
}

}  // namespace zelk
