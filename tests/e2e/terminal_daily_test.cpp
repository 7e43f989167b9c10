// The daily run in a real terminal, as the sysop sees it on the local screen
// after a call: the background, the status window and the closing credits
// stay on the screen when the program has ended.
#include <gtest/gtest.h>

#include <ctime>

#include "support/screen_check.h"
#include "support/tmux_board.h"

namespace zelk::test {
namespace {

struct StatusLine {
    int row;     // screen row
    int column;  // screen column of the first character, centred in columns 21-60
    std::string text;
    char colour;
};

// The run's screen: the cyan background of rows 1-24 with its yellow border,
// the status window (columns 20-61, rows 5-11) in `status_background`, and
// the blue credits window (columns 15-65, rows 15-20), both with double
// borders and black shadows.
Picture final_screen(int status_background, const std::vector<StatusLine>& status)
{
    Picture p;
    p.legend = {{'Y', {14, 3}},
                {'c', {any_colour, 3}},
                {'k', {any_colour, 0}},
                {'S', {0, 0}},
                {'F', {15, status_background}},
                {'i', {any_colour, status_background}},
                {'W', {15, status_background}},
                {'y', {14, status_background}},
                {'E', {15, 1}},
                {'e', {any_colour, 1}}};
    for (int row = 1; row <= 25; ++row) {
        auto r = p.add_row(row == 25 ? 'k' : 'c');
        if (row == 1)
            r.put(1, "┌" + rep("─", 78) + "┐", 'Y');
        else if (row == 24)
            r.put(1, "└" + rep("─", 78) + "┘", 'Y');
        else if (row < 24)
            r.put(1, "│", 'Y').put(80, "│", 'Y');

        if (row == 5)
            r.put(20, "╔" + rep("═", 40) + "╗", 'F');
        else if (row == 11)
            r.put(20, "╚" + rep("═", 40) + "╝", 'F');
        else if (row > 5 && row < 11)
            r.put(20, "║", 'F').put(21, std::string(40, ' '), 'i').put(61, "║", 'F');
        if (row >= 6 && row <= 11)
            r.put(62, "██", 'S');
        if (row == 12)
            r.put(25, rep("█", 39), 'S');

        if (row == 15)
            r.put(15, "╔" + rep("═", 49) + "╗", 'E');
        else if (row == 20)
            r.put(15, "╚" + rep("═", 49) + "╝", 'E');
        else if (row > 15 && row < 20)
            r.put(15, "║", 'E').put(16, std::string(49, ' '), 'e').put(65, "║", 'E');
        if (row >= 16 && row <= 20)
            r.put(66, "██", 'S');
        if (row == 21)
            r.put(21, rep("█", 47), 'S');
    }
    for (const StatusLine& line : status)
        p.row(line.row).put(line.column, line.text, line.colour);
    // The credits, centred in columns 16-64.
    p.row(16).put(26, "Thank You For Using ZELK 1.70", 'E');
    p.row(17).put(23, "This Utility Is Provided Courtesy Of", 'E');
    p.row(18).put(22, "The ZELK Project, Free For Every Sysop", 'E');
    p.row(19).put(28, "Type zelk --help For Usage", 'E');
    return p;
}

struct Call {
    const char* what;
    const char* first;
    const char* last;
    std::string log_before;  // ZELK.DAT before the run; empty: none
    std::string log_after;
    int exit_code;
    int status_background;
    std::vector<StatusLine> status;
};

TEST(TerminalDaily, TheLastScreenOfACallStaysForTheSysop)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;

    const Call calls[] = {
        {"a logged call",
         "JOHN",
         "SMITH",
         "",
         caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1),
         0,
         1,
         {{6, 36, "ZELK 1.70", 'W'}, {8, 25, "Today's Caller Data Updated For", 'W'}, {9, 36, "JOHN SMITH", 'y'}}},
        {"the same call run again",
         "JOHN",
         "SMITH",
         caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1),
         caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1),
         1,
         4,
         {{6, 36, "ZELK 1.70", 'W'},
          {8, 28, "Incomplete Logon Detected", 'W'},
          {10, 27, "No Updating Has Taken Place", 'y'}}},
        {"a caller of an excluded level",
         "EXCLUDED",
         "ONE",
         "",
         "",
         0,
         1,
         {{6, 35, "EXCLUDED ONE", 'W'},
          {7, 33, "(Access Level X)", 'W'},
          {8, 31, "Has An Access Level", 'y'},
          {9, 30, "That Is Excluded From", 'y'},
          {10, 32, "The ZELK Bulletins", 'y'}}},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        Board board;
        board.gt_cnf("BBSNAME=Night Owl\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}, {"EXCLUDED ONE", "Elsewhere", 7, 'X'}});
        board.caller(call.first, call.last);
        if (!call.log_before.empty())
            board.write("ZELK.DAT", call.log_before);
        // Run on the day of the last run, so that the log stays as it is.
        std::tm day{};
        day.tm_year = 2026 - 1900;
        day.tm_mon = 12 - 1;
        day.tm_mday = 20;
        RecordBytes record;
        record.text(at::excluded, "X").dword(at::last_run_day, static_cast<std::int32_t>(::timegm(&day)));
        install_copy(board, &record.bytes);

        TmuxPane pane;
        ASSERT_TRUE(pane.start(board_program(board, {}, {{"ZELK_NOW", "2026-12-20 09:30:00"}})));
        ASSERT_EQ(pane.wait_for_exit(), call.exit_code);
        Picture want = final_screen(call.status_background, call.status);
        // A full terminal has scrolled the picture up to hand it back below
        // it (and for each line on stderr): it is whole with the history.
        pane.wait_until([&](const PaneScreen&) { return pane_shows(pane.screen_and_history(), want); },
                        "the run's last screen");
        EXPECT_TRUE(pane_shows(pane.screen_and_history(), want));
        EXPECT_EQ(board.exists("ZELK.DAT") ? board.read("ZELK.DAT") : "", call.log_after);

        // The terminal is handed back as it was, the cursor shown at the
        // first column of the line below the picture.
        EXPECT_FALSE(pane.stty_before().empty());
        EXPECT_EQ(pane.stty_after(), pane.stty_before());
        TmuxPane::Cursor cursor = pane.cursor();
        EXPECT_TRUE(cursor.visible);
        EXPECT_EQ(cursor.column, 1);
        EXPECT_EQ(cursor.row, 25);
    }
}

// A board whose next call is logged, on the day of its last run.
void logged_call_board(Board& board)
{
    board.gt_cnf("BBSNAME=Night Owl\r\n");
    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}});
    board.caller("JOHN", "SMITH");
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 12 - 1;
    day.tm_mday = 20;
    RecordBytes record;
    record.dword(at::last_run_day, static_cast<std::int32_t>(::timegm(&day)));
    install_copy(board, &record.bytes);
}

// What the shell writes after the run starts at the first column of the line
// below the picture, whatever the terminal's size; the picture stays.
TEST(TerminalDaily, TheShellGoesOnBelowThePicture)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const struct {
        int columns, rows;
    } sizes[] = {{100, 30}, {80, 25}};
    const Picture want = final_screen(1, {{6, 36, "ZELK 1.70", 'W'},
                                              {8, 25, "Today's Caller Data Updated For", 'W'},
                                              {9, 36, "JOHN SMITH", 'y'}});
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
        Board board;
        logged_call_board(board);
        PaneProgram program = board_program(board, {}, {{"ZELK_NOW", "2026-12-20 09:30:00"}});
        program.argv = {"/bin/sh", "-c", "\"$0\"; echo shell-goes-on", program.argv.front()};
        TmuxPane pane;
        ASSERT_TRUE(pane.start(program, size.columns, size.rows));
        ASSERT_EQ(pane.wait_for_exit(), 0);
        ASSERT_TRUE(pane.wait_until(
            [&](const PaneScreen&) { return pane.screen_and_history().contains("shell-goes-on"); }, "the shell"));
        PaneScreen all = pane.screen_and_history();
        // The picture's rows 1-25, then the shell's line.
        EXPECT_TRUE(pane_shows(all, want));
        EXPECT_EQ(all.text(26).substr(0, 13), "shell-goes-on");
        // The run's last message is still on the screen.
        PaneScreen shown = pane.screen();
        EXPECT_TRUE(shown.contains("Today's Caller Data Updated For"));
        EXPECT_TRUE(shown.contains("Type zelk --help For Usage"));
    }
}

// A terminal that cannot show the picture gets none: the daily run does its
// work silently, and a screen that needs keys says why it cannot start.
TEST(TerminalDaily, ADumbTerminalGetsNoPicture)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    for (const char* term : {"dumb", ""}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        Board board;
        logged_call_board(board);
        TmuxPane pane;
        PaneProgram daily = board_program(board, {}, {{"ZELK_NOW", "2026-12-20 09:30:00"}});
        daily.term = term;
        ASSERT_TRUE(pane.start(daily));
        ASSERT_EQ(pane.wait_for_exit(), 0);
        EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
        PaneScreen screen = pane.screen();
        for (int row = 1; row <= screen.height(); ++row)
            EXPECT_EQ(screen.text(row).find_first_not_of(' '), std::string::npos) << "row " << row;
        EXPECT_EQ(pane.stty_after(), pane.stty_before());

        TmuxPane config_pane;
        PaneProgram config = board_program(board, {"CONFIG"});
        config.term = term;
        ASSERT_TRUE(config_pane.start(config));
        ASSERT_EQ(config_pane.wait_for_exit(), 2);
        ASSERT_TRUE(config_pane.wait_for_text("zelk: this screen needs a terminal able to show 80x25 colour"));
        EXPECT_EQ(config_pane.stty_after(), config_pane.stty_before());
    }
}

}  // namespace
}  // namespace zelk::test
