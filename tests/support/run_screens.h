// Pieces of the daily run's expected screens, drawn into a Picture as the
// run draws them, the moments the tests set the clock to, and the fixture
// that makes the run in-process on a hand-made board to look at its screens.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "config/config_record.h"
#include "dos/clock.h"
#include "support/board.h"
#include "support/picture.h"
#include "support/repeat.h"
#include "window/console.h"
#include "support/scripted_backend.h"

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

// The background screen: a cyan frame over rows 1 to 24. The letters for
// the run's windows: w white and y yellow on blue, k black, r white and R
// yellow on red, g white on green.
inline Picture background_picture()
{
    Picture p;
    p.chars.push_back("┌" + rep("─", 78) + "┐");
    for (int row = 2; row <= 23; ++row)
        p.chars.push_back("│" + rep(" ", 78) + "│");
    p.chars.push_back("└" + rep("─", 78) + "┘");
    p.colors.assign(24, std::string(80, 'c'));
    p.legend = {{'c', 0x3E}, {'w', 0x1F}, {'y', 0x1E}, {'k', 0x00}, {'r', 0x4F}, {'R', 0x4E}, {'g', 0x2F}};
    return p;
}

// The window of credits every finished run leaves below its status.
inline void credits(Picture& p)
{
    window(p, 15, 15, 65, 20, 'w', 16, 21);
    paint(p, 26, 16, "Thank You For Using ZELK 1.70", 'w');
    paint(p, 23, 17, "This Utility Is Provided Courtesy Of", 'w');
    paint(p, 22, 18, "The ZELK Project, Free For Every Sysop", 'w');
    paint(p, 28, 19, "Type zelk --help For Usage", 'w');
}

// The daily run made in-process on a board of two users, JOHN SMITH and
// LOW LEVEL (access q), at 09:00 UTC on 2026-12-20, a day the board has
// already turned to; `cfg` is the program's record, written at each run.
struct RunScreen : ::testing::Test {
    Board board;
    ScriptedBackend backend;
    ConfigRecord cfg = default_config();
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        board.gt_cnf("\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}, {"LOW LEVEL", "Nowhere", 5, 'q'}});
        cfg.last_run_day = static_cast<std::int32_t>(utc(2026, 12, 20, 0));  // not the first run today
        set_clock_for_testing(utc(2026, 12, 20, 9));
    }
    void TearDown() override
    {
        set_clock_for_testing(std::nullopt);
        set_console_backend(nullptr);
        ::unsetenv("GTPATH");
    }
    int run()
    {
        board.write("zelk", "program bytes" + config_tail(cfg));
        return run_in_process(board, backend);
    }
    // The run, and what it held for standard error.
    struct Told {
        int code;
        std::string err;
    };
    Told run_told()
    {
        ::testing::internal::CaptureStderr();
        int code = run();
        return {code, ::testing::internal::GetCapturedStderr()};
    }
};

}  // namespace zelk::test
