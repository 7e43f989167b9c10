/*
 * Answers what time it is and splits a time value into its local date and second of the day.
 * clock_now asks three sources in turn: the value a test has set, the ZELK_NOW setting, then the
 * system clock. Both forms of the setting go through read_clock_setting, and every value it
 * accepts has passed in_range. Local time comes from the host layer, which this code calls to
 * convert in both directions.
 */
#include "dos/clock.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "dos/host_system.h"

namespace zelk {
namespace {

std::optional<std::int64_t> test_now;

// A setting that cannot be used counts as none here: its status is dropped and clock_now goes on
// to the system clock.
std::optional<std::int64_t> environment_now()
{
    const char* text = std::getenv("ZELK_NOW");
    if (!text || !*text)
        return std::nullopt;
    ClockReading reading = read_clock_setting(text);
    if (reading.status != ClockSetting::read)
        return std::nullopt;
    return reading.seconds;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, as it indexes the table; the caller tests the month before
// the day for this reason.
int days_in_month(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

ClockReading wrong_form() { return {ClockSetting::wrong_form, 0}; }

ClockReading in_range(std::int64_t seconds)
{
    if (seconds < clock_setting_first || seconds > clock_setting_last)
        return {ClockSetting::out_of_range, 0};
    return {ClockSetting::read, seconds};
}


}  // namespace

ClockReading read_clock_setting(const char* text)
{
    if (!text)
        return wrong_form();
    if (text[0] == '@') {
        const char* digits = text + 1;
        if (!*digits)
            return wrong_form();
        // strtoll would also take leading spaces and a sign, so "@-5" and "@ 5" are turned away
        // first.
        for (const char* c = digits; *c; ++c)
            if (!std::isdigit(static_cast<unsigned char>(*c)))
                return wrong_form();
        // strtoll sets errno only on overflow, so an older ERANGE has to be cleared.
        errno = 0;
        char* end = nullptr;
        long long seconds = std::strtoll(digits, &end, 10);
        if (errno == ERANGE)
            return {ClockSetting::out_of_range, 0};  // digits beyond any clock
        return in_range(seconds);
    }
    // Exactly "YYYY-MM-DD HH:MM:SS": every field its own width, nothing after.
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    // sizeof counts the closing NUL, so the last round demands that the text end there. A shorter
    // text fails at its own NUL, before anything past it is read.
    for (std::size_t i = 0; i < sizeof shape; ++i) {
        char c = text[i];
        bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == shape[i];
        if (!ok)
            return wrong_form();
    }
    auto field = [text](int at, int width) {
        int value = 0;
        for (int i = 0; i < width; ++i)
            value = value * 10 + (text[at + i] - '0');
        return value;
    };
    host::CivilTime time{field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)};
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > days_in_month(time.year, time.month) ||
        time.hour > 23 || time.minute > 59 || time.second > 59)
        return wrong_form();  // no such date or time
    // Every date of four digits has its time in 64 bits, and the one second
    // the system cannot tell from a failure (before 1970 in UTC) is out of
    // the range as well.
    std::optional<std::int64_t> seconds = host::seconds_of_local_time(time).seconds;
    if (!seconds)
        return {ClockSetting::out_of_range, 0};
    return in_range(*seconds);
}

std::int64_t clock_now()
{
    if (test_now)
        return *test_now;
    if (auto from_environment = environment_now())
        return *from_environment;
    return static_cast<std::int64_t>(std::time(nullptr));
}

void set_clock_for_testing(std::optional<std::int64_t> now) { test_now = now; }

int local_date(std::int64_t when)
{
    host::CivilTime time = host::local_time(when);
    return time.year * 10000 + time.month * 100 + time.day;
}

// 01:02:03 gives 3600 + 120 + 3 = 3723.
int local_seconds_of_day(std::int64_t when)
{
    host::CivilTime time = host::local_time(when);
    return time.hour * 3600 + time.minute * 60 + time.second;
}

}  // namespace zelk
