#include "dos/clock.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace zelk {
namespace {

std::optional<std::int64_t> test_now;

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

std::tm local(std::int64_t when)
{
    std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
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
        for (const char* c = digits; *c; ++c)
            if (!std::isdigit(static_cast<unsigned char>(*c)))
                return wrong_form();
        errno = 0;
        char* end = nullptr;
        long long seconds = std::strtoll(digits, &end, 10);
        if (errno == ERANGE)
            return {ClockSetting::out_of_range, 0};  // digits beyond any clock
        return in_range(seconds);
    }
    // Exactly "YYYY-MM-DD HH:MM:SS": every field its own width, nothing after.
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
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
    std::tm tm{};
    int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return wrong_form();  // no such date or time
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    // time_t has 64 bits here: every date of four digits has its time, and
    // -1 (one second before 1970 in UTC) is out of the range as well.
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return {ClockSetting::out_of_range, 0};
    return in_range(static_cast<std::int64_t>(t));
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
    std::tm tm = local(when);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

int local_seconds_of_day(std::int64_t when)
{
    std::tm tm = local(when);
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

int add_days(int date, int days)
{
    std::tm tm{};
    tm.tm_year = date / 10000 - 1900;
    tm.tm_mon = date / 100 % 100 - 1;
    tm.tm_mday = date % 100 + days;
    tm.tm_hour = 12;  // noon: no daylight-saving change can move it off the day
    tm.tm_isdst = -1;
    std::mktime(&tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

}  // namespace zelk
