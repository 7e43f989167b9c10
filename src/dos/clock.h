// The system clock and local time, through one seam so that a test or a
// sysop trying out a board can run the program on a chosen day.
#pragma once
#include <cstdint>
#include <optional>

namespace zelk {

// Seconds since 1 January 1970. ZELK_NOW in the environment ("YYYY-MM-DD
// HH:MM:SS" in local time, or "@seconds") stands in for the clock.
std::int64_t clock_now();

// What a ZELK_NOW value says: a time, a value in neither form, or a time
// outside what a day stamp holds, so that the sysop is told which.
enum class ClockSetting { read, wrong_form, out_of_range };
struct ClockReading {
    ClockSetting status;
    std::int64_t seconds;  // when read
};

// The range of ZELK_NOW: the day stamps are 32 bits, read without a sign,
// 1970-01-01 00:00:00 to 2106-02-07 06:28:15 UTC.
inline constexpr std::int64_t clock_setting_first = 0;
inline constexpr std::int64_t clock_setting_last = 4294967295;

// The time a ZELK_NOW value stands for: "YYYY-MM-DD HH:MM:SS" (a date and
// time that exist, in local time) or "@seconds", within the range above.
ClockReading read_clock_setting(const char* text);

// Tests set the clock directly; nullopt gives the system clock back.
void set_clock_for_testing(std::optional<std::int64_t> now);

// The local calendar date of a time value, as y*10000 + m*100 + d.
int local_date(std::int64_t when);

// The local time of day of a time value, in seconds since local midnight.
int local_seconds_of_day(std::int64_t when);

}  // namespace zelk
