// The first things a sysop types at a terminal: --help, --version, a copy
// started where its board cannot be found, and the manual page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "support/tmux_board.h"

namespace zelk::test {
namespace {

// Every file under the folder with its bytes, to see that nothing changed.
std::map<std::string, std::string> folder_contents(const std::string& dir)
{
    // Keyed by full path, so two snapshots compare equal whatever order the folder was walked in.
    // Whatever is not a regular file gets a fixed mark, so even an empty folder that appears or
    // goes away makes a difference.
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        all[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path().string()) : "<folder>";
    return all;
}

// One command line and what it must leave on the pane. `rows` needs at least one entry, as the
// test waits for its first one before it reads the screen.
struct Start {
    const char* what;
    std::vector<std::string> args;
    bool gtpath;
    int exit_code;
    std::vector<std::string> rows;  // the pane's first rows, trailing blanks cut
};

TEST(TerminalEntry, HelpAndVersionPrintAndTouchNothing)
{
    // An empty reason means the pane can be used. The skip macro returns from the function it
    // stands in, so the check is in the test body itself.
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // An empty string in `rows` is a check too: the one after "ZELK 1.70" demands that row 2 is
    // blank.
    const Start starts[] = {
        {"--help without GTPATH",
         {"--help"},
         false,
         0,
         {"Usage: zelk [CONFIG | OPTION]", "",
          "Run by the BBS's batch after each call, without an argument: counts the call",
          "and writes the bulletins. CONFIG, --config (any case): the settings screen.", "Options:",
          "  --help, -h, -?, /?      this text"}},
        {"--version with GTPATH", {"--version"}, true, 0, {"ZELK 1.70", ""}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        Board board;  // no GT.CNF: neither reads one
        RecordBytes record;
        install_copy(board, &record.bytes);
        // Taken after the copy is installed, so a run that rewrites its own program file is caught
        // as well.
        const auto before = folder_contents(board.root());

        TmuxPane pane;
        PaneProgram program = board_program(board, start.args);
        if (!start.gtpath)
            program.env.erase("GTPATH");
        ASSERT_TRUE(pane.start(program));
        ASSERT_EQ(pane.wait_for_exit(), start.exit_code);
        // The rows are compared only once the first of them is on the screen; the exit code alone
        // does not show that the pane has drawn them.
        ASSERT_TRUE(pane.wait_for_text(start.rows.front()));
        PaneScreen screen = pane.screen();
        // `i` counts from 0 and the pane's rows from 1: `rows[0]` is held against row 1.
        for (std::size_t i = 0; i < start.rows.size(); ++i)
            EXPECT_EQ(screen.printed(static_cast<int>(i) + 1), start.rows[i]) << "row " << i + 1;
        EXPECT_EQ(pane.stty_after(), pane.stty_before());
        EXPECT_EQ(folder_contents(board.root()), before);
    }
}

TEST(TerminalEntry, GtPathNotSetStaysReadable)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    Board board;
    RecordBytes record;
    install_copy(board, &record.bytes);
    TmuxPane pane;
    PaneProgram program = board_program(board, {});
    program.env.erase("GTPATH");
    ASSERT_TRUE(pane.start(program));
    ASSERT_EQ(pane.wait_for_exit(), 3);
    ASSERT_TRUE(pane.wait_for_text("GTPATH Environment Variable Not Set"));
    EXPECT_EQ(pane.screen().printed(2), "GTPATH Environment Variable Not Set");
    EXPECT_EQ(pane.stty_after(), pane.stty_before());
}

TEST(TerminalEntry, ABoardWithoutGtCnfIsNamedInRed)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    Board board;
    board.gtpath = board.root() + "/gt";
    // The folder is there but empty, so GT.CNF is what the program fails to open, not the
    // directory.
    std::filesystem::create_directories(board.gtpath);
    RecordBytes record;
    install_copy(board, &record.bytes);

    TmuxPane pane;
    PaneProgram program = board_program(board, {"CONFIG"});
    program.env["GTPATH"] = board.gtpath;
    ASSERT_TRUE(pane.start(program));
    ASSERT_EQ(pane.wait_for_exit(), 3);
    // The directory as the program keeps it: upper case, a backslash added.
    std::string upper = board.gtpath;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char may hold. Only letters change: "/tmp/b/gt" becomes "/TMP/B/GT", its
    // slashes kept.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string message = "Unable To Open " + upper + "\\GT.CNF";
    // The line on stderr below it may have scrolled it into the history.
    ASSERT_TRUE(pane.wait_until([&](const PaneScreen&) { return pane.screen_and_history().contains(message); },
                                message));
    PaneScreen screen = pane.screen_and_history();
    for (int row = 1; row <= screen.height(); ++row) {
        // In UTF-32 each character is one element, so an index found in the line can serve as a
        // column.
        std::u32string line = utf32(screen.text(row));
        std::u32string::size_type at = line.find(utf32(message));
        if (at == std::u32string::npos)
            continue;
        // `at` and `k` count from 0 and columns from 1: a message found at index 0 has its first
        // character in column 1.
        for (std::size_t k = 0; k < message.size(); ++k)
            EXPECT_EQ(screen.at(static_cast<int>(at + k) + 1, row).fg, 4) << "column " << at + k + 1;
    }
    EXPECT_EQ(pane.stty_after(), pane.stty_before());
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// The manual page renders at 80 columns without a warning, and an install
// into a folder of one's own puts the program and the page in place.
TEST(TerminalManual, TheManualPageRendersAndIsInstalledWithTheProgram)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    if (::access("/usr/bin/man", X_OK) != 0)
        GTEST_SKIP() << "man is not installed (tools/setup installs man-db)";
    TempDir prefix;
    const std::string page = std::string(ZELK_SOURCE_DIR) + "/doc/zelk.1";
    // The install step takes the build folder, found here as the one that holds the program under
    // test.
    const std::string build = std::filesystem::path(ZELK_BINARY).parent_path().string();
    TmuxPane pane;
    PaneProgram program;
    program.dir = prefix.path();
    // The "sh" after the script becomes $0, so page, build and prefix are $1, $2 and $3; passed
    // this way, their characters are never read as shell code. A failing man ends the script with
    // 1 before the install.
    program.argv = {"/bin/sh", "-c",
                    "MANWIDTH=80 man --warnings -l \"$1\" >page.txt 2>warnings.txt || exit 1; "
                    "cmake --install \"$2\" --prefix \"$3/root\" >install.txt 2>&1",
                    "sh", page, build, prefix.path()};
    ASSERT_TRUE(pane.start(program));
    ASSERT_EQ(pane.wait_for_exit(60000), 0) << read_file(prefix.file("install.txt"));
    // Warnings are checked apart from the exit code, since man can succeed and still print them.
    EXPECT_EQ(read_file(prefix.file("warnings.txt")), "");
    EXPECT_NE(read_file(prefix.file("page.txt")).find("EXIT STATUS"), std::string::npos);

    struct stat st;
    EXPECT_EQ(::stat(prefix.file("root/bin/zelk").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Whole contents are compared, so an install step that altered the program would fail here.
    EXPECT_EQ(read_file(prefix.file("root/bin/zelk")), read_file(ZELK_BINARY));
    EXPECT_EQ(read_file(prefix.file("root/share/man/man1/zelk.1")), read_file(page));
}

}  // namespace
}  // namespace zelk::test
