#include "dos/clock.h"

#include <cstdio>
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
    if (text[0] == '@') {
        char* end = nullptr;
        long long seconds = std::strtoll(text + 1, &end, 10);
        if (end != text + 1 && *end == '\0')
            return seconds;
        return std::nullopt;
    }
    std::tm tm{};
    int consumed = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec, &consumed) != 6 ||
        text[consumed] != '\0')
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::tm local(std::int64_t when)
{
    std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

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
