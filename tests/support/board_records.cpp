// Portable: built into the Windows test program too (tests/windows.cmake).
// The records and files of a board as the tests write them, built by hand
// from their layouts; nothing here needs a system call.
#include "support/board.h"

namespace zelk::test {

using board_files::put_le;
using board_files::put_text;

std::string caller_record(std::string_view name, std::string_view city, std::int16_t total_calls,
                          std::int16_t calls_today)
{
    std::string r(66, '\0');
    put_text(r, 0, std::string(name.substr(0, 31)));
    put_text(r, 31, std::string(city.substr(0, 31)));
    put_le(r, 62, static_cast<std::uint16_t>(total_calls), 2);
    put_le(r, 64, static_cast<std::uint16_t>(calls_today), 2);
    return r;
}

// Days from the civil date, without the C library's zone: timegm is not
// everywhere.
std::int32_t utc_midnight(int y, int m, int d)
{
    y -= m <= 2;
    int era = (y >= 0 ? y : y - 399) / 400;
    int year_of_era = y - era * 400;
    int day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(era * 146097 + day_of_era - 719468) * 86400);
}

std::string config_tail(const ConfigRecord& record)
{
    return "\nConfig!" + std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace zelk::test
