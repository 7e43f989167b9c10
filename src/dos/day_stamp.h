// The board's day as the program keeps it: the local midnight of a day, in
// seconds since 1970, stored in 32 bits (the program file's last_run_day,
// ZELK.DAY). 32 bits of seconds run out in 2038 when signed and in 2106 when
// not, so a stored value is read as the stamp nearest to now that has those
// 32 bits: older files keep their meaning and the same bits serve until 2106.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelk {

// The local midnight of the day `now` falls on.
std::int64_t day_stamp_of(std::int64_t now);

// The 32 bits a stamp is stored in.
constexpr std::uint32_t stored_day_bits(std::int64_t stamp) { return static_cast<std::uint32_t>(stamp); }

// The stamp nearest to `now` whose low 32 bits are `bits`.
std::int64_t day_from_stored_bits(std::uint32_t bits, std::int64_t now);

// A calendar date as y*10000 + m*100 + d, the form the clock gives.
struct Date {
    int value = 0;
    friend bool operator==(Date, Date) = default;
    friend auto operator<=>(Date, Date) = default;
};

// The date a stamp stands for. A stamp is "now less the local time of day",
// which on a day of a clock change lies up to an hour (two, in a few zones'
// history) before or after that day's true midnight, so the date is read
// half a day later, where no clock change can move it off its day.
Date stamp_date(std::int64_t stamp);

// A date as the sysop reads it: "YYYY-MM-DD".
std::string date_text(Date date);

// Days from `from` to `to` (negative when `to` comes first).
int days_between(Date from, Date to);

// The date `days` after `date` (before it, for a negative count).
Date date_after(Date date, int days);

// A date written "YYYY-MM-DD", when it is one that exists.
std::optional<Date> date_of_text(std::string_view text);

// DOS dates begin on 1 January 1980: a clock before that day (local time)
// is one that was never set, and no day of the board can be told by it.
bool before_dos_dates(std::int64_t when);

// Whether a stored day could have been written by a run whose clock worked:
// not before 1980, and not more than a year after `now`.
bool plausible_day(std::int64_t stamp, std::int64_t now);

}  // namespace zelk
