// zelk --list typed at a terminal: plain lines where the shell's output goes,
// no picture, the terminal's settings as they were.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/reliability_nodes.h"
#include "support/tmux_board.h"

namespace zelk::test {
namespace {

TEST(TerminalCallerList, TheListAndItsFailuresArePlainLines)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    struct Case {
        const char* what;
        bool gt_cnf;
        std::vector<std::string> args;
        int exit_code;
        std::vector<std::string> rows;  // from the top of the pane
    };
    const Case cases[] = {
        {"the list", true, {"--list"}, 0,
         {"{\"day\":null,\"name\":\"ü\\\"ö\\\"\",\"city\":\"K\\u001b\",\"calls_today\":2,\"total_calls\":120}", ""}},
        {"the list as CSV", true, {"--list", "--csv"}, 0,
         {"day,name,city,calls_today,total_calls", ",\"ü\"\"ö\"\"\",K←,2,120", ""}},
        {"GT.CNF missing", false, {"--list"}, 3, {"zelk: cannot open the BBS configuration: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        if (c.gt_cnf)
            board.gt_cnf("\r\n");
        board.write("ZELK.DAT", caller_record("\x81\"\x94\"", "K\x1b", 120, 2));
        install_copy(board, nullptr);
        TmuxPane pane;
        ASSERT_TRUE(pane.start(board_program(board, c.args)));
        ASSERT_EQ(pane.wait_for_exit(), c.exit_code);
        ASSERT_TRUE(pane.wait_for_text(c.rows.front()));
        PaneScreen screen = pane.screen();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            std::string row = screen.printed(static_cast<int>(i) + 1);
            if (c.exit_code == 0)
                EXPECT_EQ(row, c.rows[i]) << "row " << i + 1;
            else
                EXPECT_EQ(row.rfind(c.rows[i], 0), 0u) << row;
        }
        // Nothing was drawn: every cell in the terminal's own colours.
        for (int row = 1; row <= screen.height(); ++row)
            for (int column = 1; column <= 80; ++column) {
                EXPECT_EQ(screen.at(column, row).fg, terminal_default) << column << "," << row;
                EXPECT_EQ(screen.at(column, row).bg, terminal_default) << column << "," << row;
            }
        EXPECT_EQ(pane.stty_after(), pane.stty_before());
    }
}

// The printing commands give the terminal back before they look at a file:
// a sysop who gives up on a log another node holds stops them with Ctrl-C.
TEST(TerminalCallerList, CtrlCEndsAWaitForTheLog)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    for (const char* command : {"--list", "--check"}) {
        SCOPED_TRACE(command);
        Board board;
        board.gt_cnf("\r\n");
        board.write("ZELK.DAT", caller_record("JOHN DOE", "SOMEWHERE", 12, 1));
        RecordBytes record;
        install_copy(board, &record.bytes);
        OtherNode other(board.file("ZELK.DAT"), LockKind::exclusive);
        TmuxPane pane;
        ASSERT_TRUE(pane.start_shell(board.root()));
        ASSERT_TRUE(pane.wait_for_text("$"));
        pane.type("env GTPATH=" + board.root() + " ZELK_LOCK_WAIT=600000 " + board.program() + " " + command);
        pane.keys({"Enter"});
        // Typed keys echo once the terminal is the shell's again.
        pane.type("typed");
        auto echoed = [](const PaneScreen& screen) {
            for (int row = 1; row <= screen.height(); ++row)
                if (screen.text(row).rfind("typed", 0) == 0)
                    return true;
            return false;
        };
        ASSERT_TRUE(pane.wait_until(echoed, "the typed keys to echo"));
        pane.keys({"C-c"});
        // The shell's prompt again, below the interrupted command.
        auto prompt_back = [](const PaneScreen& screen) {
            for (int row = 2; row <= screen.height(); ++row)
                if (screen.text(row - 1).rfind("typed", 0) == 0 && screen.text(row).rfind("$", 0) == 0)
                    return true;
            return false;
        };
        EXPECT_TRUE(pane.wait_until(prompt_back, "the prompt after Ctrl-C"));
    }
}

}  // namespace
}  // namespace zelk::test
