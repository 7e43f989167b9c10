// tools/demo, the README's first command, in a real terminal: the bundled
// board's day of calls, its exit codes and the ANSI bulletin it shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/tmux_board.h"

namespace zelk::test {
namespace {

// Both paths start from ZELK_SOURCE_DIR rather than the working directory, because the runs below
// are given a temporary folder as their dir.
const std::string demo = std::string(ZELK_SOURCE_DIR) + "/tools/demo";
const std::string inputs = std::string(ZELK_SOURCE_DIR) + "/examples/demo";

// Derived from the program's own path: a ZELK_BINARY of /b/zelk gives /b/examples/make_board.
// Nothing here checks that the file exists; the caller does.
std::string make_board_binary()
{
    return (std::filesystem::path(ZELK_BINARY).parent_path() / "examples" / "make_board").string();
}

// Maps file name to content, not descending into subfolders. The directory iterator gives no fixed
// order, but the map sorts by name, so two snapshots of an unchanged folder compare equal.
std::map<std::string, std::string> folder_contents(const std::string& dir)
{
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        all[entry.path().filename().string()] = read_file(entry.path().string());
    return all;
}

PaneProgram script(const std::vector<std::string>& args, const std::string& dir)
{
    PaneProgram p;
    // Naming the shell means the script needs no execute bit; whatever follows its path reaches it
    // as its own arguments.
    p.argv = {"/bin/bash", demo};
    p.argv.insert(p.argv.end(), args.begin(), args.end());
    p.dir = dir;
    return p;
}

// The first row from `from` on that holds `text`, or 0.
int row_with(const PaneScreen& screen, const std::string& text, int from = 1)
{
    // Rows count from 1, which leaves 0 free to mean "not found". A start below the last row also
    // gives 0.
    for (int row = from; row <= screen.height(); ++row)
        if (screen.text(row).find(text) != std::string::npos)
            return row;
    return 0;
}

TEST(TerminalDemo, TheBundledBoardIsWhatTheGeneratorMakes)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    if (!file_exists(make_board_binary()))
        GTEST_SKIP() << "make_board is not built (the make_board target)";
    TempDir made;
    TmuxPane pane;
    // The inputs folder is a temporary one, so the board made here can be compared with the
    // bundled one instead of replacing it.
    ASSERT_TRUE(pane.start(script({"--regenerate", "--make-board", make_board_binary(), "--inputs", made.path()},
                                  made.path())));
    ASSERT_EQ(pane.wait_for_exit(), 0) << pane.screen().dump();
    // Compared as a bool, so a mismatch prints the file's name and not two dumps of raw bytes.
    for (const char* name : {"GT.CNF", "GTUSER.BBS", "USER.CTL", "_USER.CTL"})
        EXPECT_TRUE(read_file(made.file(name)) == read_file(inputs + "/" + name)) << name << " is not what make_board makes";
}

TEST(TerminalDemo, ADayOfCallsEndsInYesterdaysBulletin)
{
    if (std::string why = TmuxPane::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // Taken before the script runs; the comparison at the end needs it.
    const auto inputs_before = folder_contents(inputs);
    TempDir work;
    const std::string out = work.file("demo");
    TmuxPane pane;
    ASSERT_TRUE(pane.start(script({"--zelk", ZELK_BINARY, "--out", out}, work.path())));
    // The script itself must end with 0 although one of its runs, the 13:46 call, exits with 1.
    ASSERT_EQ(pane.wait_for_exit(60000), 0) << pane.screen_and_history().dump();
    PaneScreen all = pane.screen_and_history();

    // Each run with its exit code and what the code means.
    struct Run {
        const char* line;
        const char* code;
    };
    // ALICE WALKER calls three times, so the time is part of the key. Her 13:46 call is refused
    // with 1, while the excluded VIC OAKGRAY still gets 0. The 08:05 call belongs to the next day
    // and turns the earlier calls into yesterday's.
    const Run runs[] = {
        {"Configuring", "exit 0: normal end"},
        {"09:02  ALICE WALKER", "exit 0: normal end"},
        {"10:15  BOB KELFIELDSON", "exit 0: normal end"},
        {"11:30  VIC OAKGRAY", "exit 0: normal end"},
        {"13:45  ALICE WALKER", "exit 0: normal end"},
        {"13:46  ALICE WALKER", "exit 1: GTUSER.BBS or ZELK.DAT unusable, or an incomplete logon"},
        {"16:20  HANK WICKDORNEY", "exit 0: normal end"},
        {"08:05  IKE LINLEY", "exit 0: normal end"},
    };
    for (const Run& run : runs) {
        int row = row_with(all, run.line);
        ASSERT_NE(row, 0) << run.line << all.dump();
        // The search starts one row below the run's line, so the nearest exit text after it is
        // taken as its code.
        int code = row_with(all, "exit ", row + 1);
        ASSERT_NE(code, 0) << run.line << all.dump();
        EXPECT_NE(all.text(code).find(run.code), std::string::npos) << run.line << all.dump();
    }

    // The bulletin, turned from code page 437 into the terminal's UTF-8, in
    // the default colours: black on light grey inside the boxes, names red,
    // towns white, counts yellow.
    int title = row_with(all, "│ Yesterdays Callers At The ZELK Demo Board │");
    ASSERT_NE(title, 0) << all.dump();
    struct Piece {
        const char* text;
        int fg;
    };
    // The counts follow from the runs above: ALICE WALKER has 2 because her 13:46 call is not
    // logged, and the total is 2 + 1 + 1 = 4 without VIC OAKGRAY. The leading spaces in the counts
    // are matched and colour-checked too.
    const std::pair<const char*, std::vector<Piece>> rows[] = {
        {"Yesterdays Callers At", {{"Yesterdays Callers At", 0}, {"The ZELK Demo Board", 15}}},
        {"ALICE WALKER", {{"ALICE WALKER", 4}, {"GREENVILLE, SC", 15}, {"    2", 14}, {" 4240", 14}}},
        {"BOB KELFIELDSON", {{"BOB KELFIELDSON", 4}, {"MILLBROOK, NY", 15}, {"    1", 14}, {" 1522", 14}}},
        {"HANK WICKDORNEY", {{"HANK WICKDORNEY", 4}, {"SYDNEY, AUSTRALIA", 15}, {"    1", 14}, {" 3220", 14}}},
        {"Total Calls Yesterday", {{"Total Calls Yesterday", 0}, {"4", 15}}},
    };
    for (const auto& [key, pieces] : rows) {
        // Starting at the title skips the run lines higher up, which hold the same names.
        int row = row_with(all, key, title);
        ASSERT_NE(row, 0) << key << all.dump();
        // A box character takes several bytes in UTF-8 but one element here, so index plus 1 is
        // the screen column.
        const std::u32string line = utf32(all.text(row));
        std::u32string::size_type from = 0;
        for (const Piece& piece : pieces) {
            std::u32string::size_type at = line.find(utf32(piece.text), from);
            ASSERT_NE(at, std::u32string::npos) << piece.text << " in " << all.text(row);
            // The length is in bytes, which equals the number of columns only while the pieces are
            // plain ASCII.
            for (std::size_t k = 0; k < std::char_traits<char>::length(piece.text); ++k) {
                PaneCell cell = all.at(static_cast<int>(at + k) + 1, row);
                EXPECT_EQ(cell.fg, piece.fg) << piece.text << " column " << at + k + 1;
                EXPECT_EQ(cell.bg, 7) << piece.text << " column " << at + k + 1;
            }
            // Going on behind the piece just found makes the pieces match from left to right.
            from = at + std::char_traits<char>::length(piece.text);
        }
    }
    EXPECT_EQ(row_with(all, "VIC OAKGRAY", title), 0) << "an excluded caller is listed";

    // Where the files are, and what is in them.
    int files = row_with(all, "== The files", title);
    // The checks below use fixed distances from this heading, so each entry must take exactly one
    // row.
    ASSERT_NE(files, 0) << all.dump();
    EXPECT_EQ(all.text(files + 1).find("   " + out + "/bulletins/"), 0u) << all.text(files + 1);
    EXPECT_NE(all.text(files + 2).find("TODAY.ASC   TODAY.ANS"), std::string::npos);
    EXPECT_NE(all.text(files + 3).find("YESTER.ASC  YESTER.ANS"), std::string::npos);
    EXPECT_EQ(all.text(files + 4).find("   " + out + "/board/"), 0u) << all.text(files + 4);
    EXPECT_NE(all.text(files + 5).find("ZELK.DAT"), std::string::npos);
    EXPECT_NE(all.text(files + 6).find("ZELK.DAY"), std::string::npos) << all.text(files + 6);
    // The day before the demo's day is kept under its date, and named.
    std::string kept = all.text(files + 7);
    // The dated name is read off the screen, then looked up on disk: 11 characters from the first
    // capital Z, seven and then the four of ".OLD". The lower-case zelk in the remark does not
    // match.
    std::size_t name_at = kept.find('Z');
    ASSERT_NE(kept.find(".OLD"), std::string::npos) << kept;
    EXPECT_NE(kept.find("a kept day's log (zelk --list --days)"), std::string::npos) << kept;
    EXPECT_TRUE(file_exists(out + "/board/" + kept.substr(name_at, 11))) << kept;
    for (const char* name : {"TODAY.ASC", "TODAY.ANS", "YESTER.ASC", "YESTER.ANS"})
        EXPECT_TRUE(file_exists(out + "/bulletins/" + name)) << name;
    // Equality with a single record also proves that no call of the day before is left in the log.
    EXPECT_EQ(read_file(out + "/board/ZELK.DAT"), caller_record("IKE LINLEY", "THE HAGUE, HOLLAND", 3748, 1));
    std::string yesterday = read_file(out + "/bulletins/YESTER.ASC");
    for (const char* name : {"ALICE WALKER", "BOB KELFIELDSON", "HANK WICKDORNEY"})
        EXPECT_NE(yesterday.find(name), std::string::npos) << name;
    EXPECT_EQ(yesterday.find("VIC OAKGRAY"), std::string::npos);
    EXPECT_NE(read_file(out + "/bulletins/TODAY.ASC").find("IKE LINLEY"), std::string::npos);

    // The file names are compared as well as the contents, so an added or removed file fails too.
    EXPECT_EQ(folder_contents(inputs), inputs_before) << "the bundled board was changed";
    EXPECT_EQ(pane.stty_after(), pane.stty_before());
}

}  // namespace
}  // namespace zelk::test
