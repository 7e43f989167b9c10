// Pieces of the daily run's expected screens, drawn into a Picture as the
// run draws them, and the moments the tests set the clock to.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "support/picture.h"
#include "support/repeat.h"

namespace zelk::test {

// Overwrites part of a picture row: `text` from `column`, in colour `letter`.
inline void paint(Picture& p, int column, int row, const std::string& text, char letter)
{
    p.row(row).put(column, text, letter);
}

// A double-framed box with its solid shadow: black for the run's windows.
inline void window(Picture& p, int left, int top, int right, int bottom, char frame, int shadow_row,
                   int shadow_column, char shadow = 'k')
{
    int inside = right - left - 1;
    paint(p, left, top, "╔" + rep("═", inside) + "╗", frame);
    for (int row = top + 1; row < bottom; ++row)
        paint(p, left, row, "║" + rep(" ", inside) + "║", frame);
    paint(p, left, bottom, "╚" + rep("═", inside) + "╝", frame);
    for (int row = shadow_row; row <= bottom; ++row)
        paint(p, right + 1, row, "██", shadow);
    paint(p, shadow_column, bottom + 1, rep("█", right + 2 - shadow_column + 1), shadow);
}

// Seconds since 1970 of an hour of a day in UTC.
inline std::int64_t utc(int y, int m, int d, int hour)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = hour;
    return static_cast<std::int64_t>(::timegm(&tm));
}

}  // namespace zelk::test
