// The ANSI bulletins as a caller's terminal shows them: each file is fed
// through a terminal emulator of 80 x 25 and every cell is compared with the
// picture the layout describes (the character of every cell, the background
// of every cell, the foreground of every visible character, and that none
// blinks).
#include <gtest/gtest.h>

#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"
#include "support/picture.h"
#include "support/vterm.h"
#include "support/held_log.h"

namespace zelk {
namespace {

using namespace test;

constexpr int untouched = terminal_default;  // the terminal's own background

// The layout counts rows and columns from 0, the picture as the screen from
// 1. A blank's text colour is not seen, so the picture leaves it open.
void run(Picture& p, int row, int from, int to, char32_t ch, int fg, int bg)
{
    for (int col = from; col <= to; ++col)
        p.draw(col + 1, row + 1, std::u32string(1, ch), CellColours(ch == U' ' ? any_colour : fg, bg));
}

void text(Picture& p, int row, int col, std::u32string_view s, int fg, int bg)
{
    for (char32_t ch : s) {
        run(p, row, col, col, ch, fg, bg);
        ++col;
    }
}

// A whole line erased in background `bg`.
void line(Picture& p, int row, int bg) { run(p, row, 0, 79, U' ', 0, bg); }

// The terminal as it starts: every cell blank in its own colours.
Picture fresh_terminal()
{
    Picture p = Picture::over_screen();
    for (int row = 0; row < 25; ++row)
        line(p, row, untouched);
    return p;
}

// The file fed through a terminal of 80 x 25, as a caller's shows it.
PaneScreen shown_by_terminal(const std::string& cp437)
{
    Vterm terminal(25, 80);
    terminal.show_bold_bright();
    terminal.feed(glyphs(cp437));
    return terminal.screen();
}

// Every slot a colour of its own, so that each one can be told apart.
enum : int { headr = 2, bbs = 14, subject = 9, user = 4, home = 5, calls = 11, border = 0, shadow = 8 };
enum : int { inside = 7, outside = 3 };

void colour(ConfigRecord& config)
{
    const std::int16_t slots[10] = {headr, bbs, subject, user, home, calls, border, shadow, inside, outside};
    for (int i = 0; i < 10; ++i)
        config.colors[i] = slots[i];
}

// A text box of the margin rule, L characters of text, on four rows.
void text_box(Picture& p, int row, int margin, std::u32string_view words, std::u32string_view value)
{
    int l = static_cast<int>(words.size() + value.size());
    for (int r = row; r < row + 4; ++r)
        line(p, r, outside);
    text(p, row, margin, U"\u2552", border, inside);
    run(p, row, margin + 1, margin + l + 2, U'\u2550', border, inside);
    text(p, row, margin + l + 3, U"\u2555", border, inside);
    text(p, row + 1, margin, U"\u2502", border, inside);
    text(p, row + 1, margin + 1, U" ", headr, inside);
    text(p, row + 1, margin + 2, words, headr, inside);
    text(p, row + 1, margin + 2 + static_cast<int>(words.size()), value, bbs, inside);
    text(p, row + 1, margin + l + 2, U" ", bbs, inside);
    text(p, row + 1, margin + l + 3, U"\u2502", border, inside);
    text(p, row + 1, margin + l + 4, U"\u2588", shadow, outside);
    text(p, row + 2, margin, U"\u2558", border, inside);
    run(p, row + 2, margin + 1, margin + l + 2, U'\u2550', border, inside);
    text(p, row + 2, margin + l + 3, U"\u255B", border, inside);
    text(p, row + 2, margin + l + 4, U"\u2588", shadow, outside);
    run(p, row + 3, margin + 5, margin + l + 4, U'\u2580', shadow, outside);
}

void table_rule(Picture& p, int row, char32_t left, char32_t joint, char32_t right)
{
    run(p, row, 2, 76, U'\u2550', border, inside);
    text(p, row, 2, std::u32string(1, left), border, inside);
    for (int col : {32, 62, 69})
        text(p, row, col, std::u32string(1, joint), border, inside);
    text(p, row, 76, std::u32string(1, right), border, inside);
}

void caller_row(Picture& p, int row, std::u32string_view name, std::u32string_view city, std::u32string_view today,
                std::u32string_view total)
{
    line(p, row, outside);
    run(p, row, 2, 76, U' ', user, inside);
    for (int col : {2, 32, 62, 69, 76})
        text(p, row, col, U"\u2502", border, inside);
    text(p, row, 4, name, user, inside);
    text(p, row, 34, city, home, inside);
    text(p, row, 64, today, calls, inside);
    text(p, row, 71, total, calls, inside);
    text(p, row, 77, U"\u2588", shadow, outside);
}

TEST(AnsiScreen, TodaysBulletinPutsBoxesSeparatorsShadowsAndColoursInTheirColumns)
{
    ZELK_VTERM_OR_SKIP();
    BoardOnDriveB board;
    colour(board.config);
    BoardOnDriveB::set(board.config.today_ansi_path, "B:\\TODAY.ANS");
    board.write_log(caller_record("JOHN SMITH", "SPRINGFIELD, IL", 120, 1) +
                    caller_record("MARY JONES", "DALLAS, TX", 7, 3) +
                    caller_record("BOB", "AKRON, OH", 1001, 2));
    write_today_bulletins(board.config, DosPath(board.data_dir));

    Picture p = fresh_terminal();
    line(p, 0, outside);
    text_box(p, 1, 23, U"Todays Callers At ", U"Unknown BBS");
    line(p, 5, outside);

    for (int row = 6; row <= 14; ++row)
        line(p, row, outside);
    run(p, 6, 3, 75, U'\u2550', border, inside);
    text(p, 6, 2, U"\u2552", border, inside);
    text(p, 6, 76, U"\u2555", border, inside);
    text(p, 7, 2, U"\u2502      Callers Log-in                   Calling                Times On  ", border, inside);
    text(p, 7, 3, U"      Callers Log-in                   Calling                Times On  ", subject, inside);
    text(p, 7, 75, U" \u2502", border, inside);
    text(p, 8, 2, U"\u2502", border, inside);
    text(p, 8, 3, U"           Name                         From                Today  Total ", subject, inside);
    text(p, 8, 76, U"\u2502", border, inside);
    text(p, 8, 77, U"\u2588", shadow, outside);
    table_rule(p, 9, U'\u255E', U'\u2564', U'\u2561');
    text(p, 9, 77, U"\u2588", shadow, outside);
    caller_row(p, 10, U"JOHN SMITH", U"SPRINGFIELD, IL", U"   1", U" 120");
    caller_row(p, 11, U"MARY JONES", U"DALLAS, TX", U"   3", U"   7");
    caller_row(p, 12, U"BOB", U"AKRON, OH", U"   2", U"1001");
    table_rule(p, 13, U'\u2558', U'\u2567', U'\u255B');
    text(p, 13, 77, U"\u2588", shadow, outside);
    run(p, 14, 11, 77, U'\u2580', shadow, outside);
    line(p, 15, outside);
    text_box(p, 16, 28, U"Total Calls Today ", U"6");
    line(p, 20, outside);  // the last erase before the reset
    EXPECT_TRUE(pane_shows(shown_by_terminal(read_file(board.file("TODAY.ANS"))), p));
}

TEST(AnsiScreen, YesterdaysNoDataBoxStandsAtColumnSixteenWithItsShadow)
{
    ZELK_VTERM_OR_SKIP();
    BoardOnDriveB board;
    colour(board.config);
    BoardOnDriveB::set(board.config.yesterday_ansi_path, "B:\\YESTER.ANS");
    write_yesterday_from(board.config, board.data_dir, board.log_file());

    Picture p = fresh_terminal();
    for (int row = 0; row <= 21; ++row)
        line(p, row, outside);
    text(p, 7, 16, U"\u2554", border, inside);
    run(p, 7, 17, 55, U'\u2550', border, inside);
    text(p, 7, 56, U"\u2557", border, inside);
    for (int row = 8; row <= 12; ++row) {
        run(p, row, 16, 56, U' ', border, inside);
        text(p, row, 16, U"\u2551", border, inside);
        text(p, row, 56, U"\u2551", border, inside);
    }
    text(p, 9, 18, U"     No Data Currently On File       ", subject, inside);
    text(p, 11, 18, U"       For Yesterdays Callers        ", subject, inside);
    text(p, 13, 16, U"\u255A", border, inside);
    run(p, 13, 17, 55, U'\u2550', border, inside);
    text(p, 13, 56, U"\u255D", border, inside);
    for (int row = 9; row <= 13; ++row)
        run(p, row, 57, 58, U'\u2588', shadow, outside);
    run(p, 14, 25, 58, U'\u2588', shadow, outside);
    EXPECT_TRUE(pane_shows(shown_by_terminal(read_file(board.file("YESTER.ANS"))), p));
}

}  // namespace
}  // namespace zelk
