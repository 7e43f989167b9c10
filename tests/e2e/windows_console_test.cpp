// The Windows build's console under wine, in a real terminal: tmux runs
// `wine zelk.exe CONFIG` at 80x25 from a shell, wine's console draws what
// the program writes into its buffer, and the sysop's keys come back as
// the console's key events. The screens are the ones the terminal build
// shows, cell by cell; the way out gives the shell its lines and colours
// back with the last picture printed below them, as the terminal build
// leaves it.
#include <gtest/gtest.h>

#include "support/config_pictures.h"
#include "support/tmux_board.h"
#include "support/wine.h"

namespace zelk::test {
namespace {

// What a shell started in the pane runs: the Windows copy under wine, with
// the board as GTPATH, then its exit code. wine's console writes to the
// terminal in the locale's character set: UTF-8, for the box characters.
// `redirection`: where standard input or output go instead of the console.
std::string run_script(const Board& board, const std::string& redirection = "")
{
    // wine keeps the terminal's Ctrl-C a signal for the whole foreground
    // group: the script goes on past it, to say how the program ended.
    return "trap true INT\n"
           "GTPATH='" + board.root() + "' TZ=UTC LANG=C.UTF-8 WINEPREFIX='" + wine_prefix() +
           "' WINEDEBUG=-all wine ZELK.EXE CONFIG " + redirection +
           "\n"
           // wine's console process writes its last colours to the terminal
           // on its own time, after the program's end: the shell's line
           // waits for it rather than taking the colours left mid-way.
           "code=$?\n"
           "sleep 0.5\n"
           "echo \"exit $code\"\n";
}

// The BBS name's prompt window over the menu: red with a white double
// border from column 15 to 69, rows 17 to 22, its black shadow, the question
// in white and the mask in yellow on a row cleared in yellow.
Picture bbs_name_prompt()
{
    Picture p = Picture::over_screen();
    p.frame(15, 17, 69, 22, 2, 0x4F);
    p.fill(70, 18, 71, 22, 0xDB, 0x40);
    p.fill(23, 23, 71, 23, 0xDB, 0x40);
    p.text(29, 19, "Enter The Name Of Your BBS", 0x4F);
    p.fill(16, 20, 68, 20, ' ', 0x4E);
    p.text(24, 20, "[-----------------------------------]", 0x4E);
    return p;
}

struct WindowsConsole : ::testing::Test {
    const Picture closing = closing_picture();
    Board board;
    TmuxPane pane;
    std::string program;
    PaneScreen before;  // the shell's screen before the program started

    void SetUp() override
    {
        std::string why;
        std::optional<std::string> found = windows_program(why);
        if (!found)
            GTEST_SKIP() << why;
        if (why = TmuxPane::unavailable(); !why.empty())
            GTEST_SKIP() << why;
        program = *found;
        board.gt_cnf("BBSNAME=Night Owl\r\n");
    }

    // A shell in the pane with a line of the sysop's on its screen, then the
    // board's Windows copy started from it.
    void start(const std::string& redirection = "")
    {
        board.write("run.sh", run_script(board, redirection));
        ASSERT_TRUE(pane.start_shell(board.root()));
        ASSERT_TRUE(pane.wait_for_text("$ "));
        pane.type("echo left by the sysop");
        pane.keys({"Enter"});
        ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) { return s.printed(3) == "$"; }, "the next prompt"));
        before = pane.screen();
        pane.type("sh run.sh");
        pane.keys({"Enter"});
    }

    // The shell's lines as they were, with the program's last picture (when
    // it drew one) printed below them as the terminal build leaves it, then
    // the exit code and the next prompt in the terminal's own colours, the
    // cursor shown at that prompt.
    void expect_the_last_picture_below_the_shells_lines(int code, const Picture* last) const
    {
        const std::string exit_line = "exit " + std::to_string(code);
        ASSERT_TRUE(pane.wait_for_text(exit_line, 60000));
        ASSERT_TRUE(pane.wait_until(
            [&](const PaneScreen& s) {
                for (int row = 1; row < s.height(); ++row)
                    if (s.printed(row) == exit_line)
                        return s.printed(row + 1) == "$";
                return false;
            },
            "the prompt after it"));
        PaneScreen all = pane.screen_and_history();
        for (int row = 1; row <= 2; ++row)
            for (int column = 1; column <= 80; ++column)
                EXPECT_EQ(all.at(column, row), before.at(column, row)) << "column " << column << ", row " << row;
        EXPECT_EQ(all.printed(3), "$ sh run.sh");
        const int exit_row = last ? 4 + 25 : 4;
        if (last) {
            Picture at = *last;
            at.top = 4;
            // Wine draws the user's buffer's black in the terminal's own
            // background, and blanks as it likes: the characters, and the
            // colours of those that show, are the check.
            for (auto& [letter, colours] : at.legend)
                if (colours.bg == 0)
                    colours.bg = any_colour;
            for (std::size_t row = 0; row < at.chars.size(); ++row)
                for (std::size_t column = 0; column < at.chars[row].size(); ++column)
                    if (at.chars[row][column] == ' ')
                        at.colors[row][column] = '.';
            EXPECT_TRUE(pane_shows(all, at));
        }
        ASSERT_GE(all.height(), exit_row + 1) << all.dump();
        EXPECT_EQ(all.printed(exit_row), exit_line) << all.dump();
        EXPECT_EQ(all.printed(exit_row + 1), "$");
        for (int row = exit_row; row <= exit_row + 1; ++row)
            for (int column = 1; column <= 80; ++column) {
                EXPECT_EQ(all.at(column, row).fg, terminal_default) << "column " << column << ", row " << row;
                EXPECT_EQ(all.at(column, row).bg, terminal_default) << "column " << column << ", row " << row;
            }
        TmuxPane::Cursor cursor = pane.cursor();
        EXPECT_TRUE(cursor.visible);
        EXPECT_EQ(cursor.row, std::min(exit_row + 1, 25));
        EXPECT_EQ(cursor.column, 3);
    }

    // The board's copy against the bytes it should hold; a failure shows
    // where they part, not the whole program.
    ::testing::AssertionResult copy_is(const std::string& want) const
    {
        const std::string got = board.read("ZELK.EXE");
        if (got == want)
            return ::testing::AssertionSuccess();
        std::size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at])
            ++at;
        return ::testing::AssertionFailure() << "ZELK.EXE holds " << got.size() << " bytes, wanted " << want.size()
                                             << "; from byte " << at << " it holds \"" << got.substr(at, 48)
                                             << "\", wanted \"" << want.substr(at, 48) << "\"";
    }

    ::testing::AssertionResult shows(const Picture& picture) const
    {
        // wine starts slowly the first time in a prefix.
        pane.wait_until([&](const PaneScreen& s) { return pane_shows(s, picture); }, "the expected picture",
                        60000);
        return pane_shows(pane.screen(), picture);
    }
};

TEST_F(WindowsConsole, TheMenuAnEditorAndThePreviewThenTheClosingScreenStaysBelowTheShellsLines)
{
    ConfigRecord record = default_config();
    std::snprintf(record.bbs_name, sizeof record.bbs_name, "%s", "Night Owl BBS");
    install_windows(board, record, program);
    start();

    MenuValues values;
    values.bbs_name = "Night Owl BBS";
    ASSERT_TRUE(shows(menu_picture(values)));
    TmuxPane::Cursor cursor = pane.cursor();
    EXPECT_FALSE(cursor.visible) << "the menu hides the cursor";

    pane.type("1");
    EXPECT_TRUE(shows(bbs_name_prompt()));
    cursor = pane.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.column, 25);
    EXPECT_EQ(cursor.row, 20);
    // Ctrl-C is a key, as the terminal build reads it: the line takes it
    // like any other character (wine's console, which makes it an event all
    // the same, does not end the program).
    pane.type("Owl");
    pane.keys({"C-c"});
    ASSERT_TRUE(pane.wait_for_text("[Owl♥"));
    pane.keys({"Enter"});
    values.bbs_name = "Owl♥";
    ASSERT_TRUE(shows(menu_picture(values)));

    pane.type("6");
    EXPECT_TRUE(shows(colour_editor_picture(default_slots)));
    // The function keys arrive as the console's key events: F1 twice and
    // F10 move the header's and the second background's colours on.
    pane.keys({"F1"});
    pane.keys({"F1"});
    pane.keys({"F10"});
    EXPECT_TRUE(shows(colour_editor_picture({2, 15, 1, 4, 15, 14, 0, 8, 7, 2})));
    pane.keys({"M-r"});
    EXPECT_TRUE(shows(colour_editor_picture(default_slots)));
    pane.keys({"Escape"});
    ASSERT_TRUE(shows(menu_picture(values)));

    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("Abort Changes And Exit [y/N] ?"));
    pane.type("y");
    expect_the_last_picture_below_the_shells_lines(0, &closing);
    EXPECT_TRUE(copy_is(read_file(program) + config_tail(record))) << "nothing was saved";
}

TEST_F(WindowsConsole, TheCommandShellRunsOnTheClearedScreenAndTheMenuComesBackWhole)
{
    install_windows(board, default_config(), program);
    start();
    ASSERT_TRUE(shows(menu_picture({})));

    pane.type("d");
    ASSERT_TRUE(pane.wait_until(
        [](const PaneScreen& s) {
            for (int row = 2; row <= s.height(); ++row)
                if (!s.printed(row).empty() && s.printed(row).back() == '>')
                    return true;
            return false;
        },
        "the command processor's prompt", 60000));
    // The command processor goes on from the sysop's line on the cleared
    // screen.
    Picture sysops_line;
    sysops_line.legend = {{'B', {9, 0}}, {'Y', {14, 0}}};
    sysops_line.add_row('.', 32).put(1, "Type EXIT to Return to ", 'B').put(24, "ZELK 1.70", 'Y');
    EXPECT_TRUE(pane_shows(pane.screen(), sysops_line));
    pane.type("EXIT");
    pane.keys({"Enter"});
    EXPECT_TRUE(shows(menu_picture({})));
    EXPECT_FALSE(pane.cursor().visible);

    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("Abort Changes And Exit [y/N] ?"));
    pane.type("y");
    expect_the_last_picture_below_the_shells_lines(0, &closing);
}

// Keys from a file while the console shows the screens: the name typed, the
// save, and the copy's tail as the layout has it.
TEST_F(WindowsConsole, KeysFromAFileWhileTheConsoleShowsTheScreens)
{
    RecordBytes record;
    board.write("ZELK.EXE", read_file(program) + "\nConfig!" + record.bytes);
    board.write("keys", "1Owl\rS");
    start("< '" + board.file("keys") + "'");
    expect_the_last_picture_below_the_shells_lines(0, &closing);
    record.text(at::bbs_name, "Owl");
    EXPECT_TRUE(copy_is(read_file(program) + "\nConfig!" + record.bytes));
}

// Standard output no console, as in a BBS's batch with its output sent to a
// file: nothing is drawn, the console's keys are nobody's, and the program
// says on standard error why it cannot go on.
TEST_F(WindowsConsole, OutputToAFileDrawsNothingAndNeedsAKeyInput)
{
    install_windows(board, default_config(), program);
    start("> '" + board.file("out") + "' 2> '" + board.file("err") + "'");
    expect_the_last_picture_below_the_shells_lines(2, nullptr);
    EXPECT_EQ(board.read("out"), "");
    EXPECT_NE(board.read("err").find("this screen needs a terminal able to show 80x25 colour, and a key from it"),
              std::string::npos)
        << board.read("err");
}

}  // namespace
}  // namespace zelk::test
