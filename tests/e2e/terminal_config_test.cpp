// The configuration screen in a real terminal: tmux runs the built program
// at 80x25 and the sysop's keys are typed into it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/config_pictures.h"
#include "support/screen_check.h"
#include "support/tmux_board.h"

namespace zelk::test {
namespace {

struct TerminalConfig : ::testing::Test {
    Board board;
    TmuxPane pane;
    std::string program_bytes;  // the built program, before any tail

    void SetUp() override
    {
        if (std::string why = TmuxPane::unavailable(); !why.empty())
            GTEST_SKIP() << why;
        board.gt_cnf("BBSNAME=Night Owl\r\n");
        program_bytes = read_file(ZELK_BINARY);
    }

    void start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
               const std::string& term = "screen")
    {
        PaneProgram program = board_program(board, args, env);
        program.term = term;
        ASSERT_TRUE(pane.start(program));
        ASSERT_EQ(pane.size(), "80 25");
    }

    ::testing::AssertionResult shows(const Picture& picture) const
    {
        pane.wait_until([&](const PaneScreen& s) { return pane_shows(s, picture); }, "the expected picture");
        return pane_shows(pane.screen(), picture);
    }

    // The way out that saves nothing, and the terminal as it was found.
    void leave_without_saving()
    {
        pane.keys({"Escape"});
        ASSERT_TRUE(pane.wait_for_text("Abort Changes And Exit [y/N] ?"));
        pane.type("y");
        ASSERT_EQ(pane.wait_for_exit(), 0);
        EXPECT_TRUE(pane.wait_for_text("Thank you for Using ZELK 1.70"));
        expect_terminal_restored();
    }

    void expect_terminal_restored() const
    {
        EXPECT_FALSE(pane.stty_before().empty());
        EXPECT_EQ(pane.stty_after(), pane.stty_before());
        TmuxPane::Cursor cursor = pane.cursor();
        EXPECT_TRUE(cursor.visible);
    }
};

TEST_F(TerminalConfig, ANewCopyGreetsWithTheMissingConfigurationScreen)
{
    install_copy(board, nullptr);
    start({});
    ASSERT_TRUE(pane.wait_for_text("Please Press Enter For Config Mode"));

    // Columns 10-72, rows 5-12: white single border on red; the lines centred
    // in the inside (columns 11-71), the first in white, the rest in yellow.
    Picture greeting;
    greeting.legend = {{'k', {any_colour, 0}}, {'R', {15, 4}}, {'r', {any_colour, 4}}, {'y', {14, 4}}};
    for (int row = 1; row <= 25; ++row) {
        auto r = greeting.add_row('k');
        if (row == 5)
            r.put(10, "┌" + rep("─", 61) + "┐", 'R');
        else if (row == 12)
            r.put(10, "└" + rep("─", 61) + "┘", 'R');
        else if (row > 5 && row < 12)
            r.put(10, "│", 'R').put(11, std::string(61, ' '), 'r').put(72, "│", 'R');
    }
    greeting.row(6).put(37, "ZELK 1.70", 'R');
    greeting.row(8).put(27, "An Error Has Occured Reading", 'y');
    greeting.row(9).put(29, "Your Configuration Options", 'y');
    greeting.row(10).put(25, "Please Press Enter For Config Mode", 'y');
    EXPECT_TRUE(shows(greeting));

    pane.keys({"Enter"});
    EXPECT_TRUE(shows(menu_picture({})));
    leave_without_saving();
    EXPECT_EQ(board.read("zelk"), program_bytes) << "leaving without a save gave the new copy a tail";
}

TEST_F(TerminalConfig, TheMenuShowsEverySettingOfTheCopy)
{
    RecordBytes record;
    record.text(at::bbs_name, "Night Owl BBS").text(at::today_ascii, "C:\\BBS\\TODAY.ASC");
    record.text(at::yesterday_ansi, "F:\\NET\\YESTER.ANS").byte(at::min_access, 'M').text(at::excluded, "XY");
    record.byte(at::totals_box, 'N').byte(at::ascii_bits, '7').byte(at::gt_version, '2');
    install_copy(board, &record.bytes);
    start({"config"});

    MenuValues v;
    v.bbs_name = "Night Owl BBS";
    v.today_ascii = "C:\\BBS\\TODAY.ASC";
    v.yesterday_ansi = "F:\\NET\\YESTER.ANS";
    v.min_access = "M";
    v.excluded = "XY";
    v.totals = "NO ";
    v.bits = "7";
    v.version = "18.00ß +     ";
    EXPECT_TRUE(shows(menu_picture(v)));
    leave_without_saving();
}

TEST_F(TerminalConfig, ATerminalSmallerThanTheScreenShowsItsTopLeft)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    ASSERT_TRUE(pane.start(board_program(board, {"CONFIG"}), 60, 20));
    ASSERT_EQ(pane.size(), "60 20");
    Picture clipped = menu_picture({});
    clipped.clip(60, 20);
    EXPECT_TRUE(shows(clipped));
    leave_without_saving();
}

TEST_F(TerminalConfig, EditsTypedIntoTheMenuAreSavedInTheCopysTail)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    struct timespec old_times[2] = {{1500000000, 0}, {1500000000, 0}};
    ::utimensat(AT_FDCWD, board.program().c_str(), old_times, 0);
    start({"CONFIG"});
    ASSERT_TRUE(pane.wait_for_text("ZELK Configuration"));

    pane.type("1");
    ASSERT_TRUE(pane.wait_for_text("Enter The Name Of Your BBS"));
    pane.type("Owl BBX");
    pane.keys({"BSpace"});
    pane.type("S");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("1. Your BBS Name:   Owl BBS "));

    // A name without a drive and folder is refused with a blinking message.
    pane.type("4");
    ASSERT_TRUE(pane.wait_for_text("Today ASCII Bulletin"));
    pane.type("today.asc");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("Full Path And Filename Required"));
    Picture refused = Picture::over_screen();
    refused.draw(27, 22, U"Full Path And Filename Required", {12, 4, true});
    EXPECT_TRUE(shows(refused));
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) { return !s.contains("Full Path And Filename Required"); },
                                "the prompt again"));
    pane.type("c:\\bbs\\toda");
    pane.keys({"Left"});
    pane.type("ay.asc");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("4. Today ASCII:     C:\\BBS\\TODAY.ASC "));

    pane.type("7");
    ASSERT_TRUE(pane.wait_for_text("Minimum Access Level To Include"));
    pane.type("M");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("Minimum Access:  M"));

    pane.type("8");
    ASSERT_TRUE(pane.wait_for_text("Be EXCLUDED From The Bulletins"));
    pane.type("xY");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("8. Exclude Access Lvls  xY "));

    pane.type("9");
    ASSERT_TRUE(pane.wait_for_text("At The End Of Your Bulletins?"));
    pane.type("n");
    ASSERT_TRUE(pane.wait_for_text("9. Include Total Calls  NO "));

    pane.type("b");
    ASSERT_TRUE(pane.wait_for_text("ASCII Bulletin?  7"));

    pane.type("C");
    ASSERT_TRUE(pane.wait_for_text("Select The Version Of GT In Use"));
    pane.keys({"Down"});
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("C. GT Version:   18.00ß +"));

    pane.type("6");
    ASSERT_TRUE(pane.wait_for_text("Use F1 thru F10 to change Colors"));
    pane.keys({"F1", "F1", "F10"});
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) { return !s.contains("Use F1 thru F10"); }, "the menu"));

    MenuValues edited;
    edited.bbs_name = "Owl BBS";
    edited.today_ascii = "C:\\BBS\\TODAY.ASC";
    edited.min_access = "M";
    edited.excluded = "xY";
    edited.totals = "NO";
    edited.bits = "7";
    edited.version = "18.00ß +     ";
    EXPECT_TRUE(shows(menu_picture(edited)));

    pane.type("S");
    ASSERT_EQ(pane.wait_for_exit(), 0);
    EXPECT_TRUE(pane.wait_for_text("Thank you for Using ZELK 1.70"));
    expect_terminal_restored();

    // What the editors leave after a text's NUL stays: "BBS" of "Unknown BBS"
    // behind "Owl BBS", "E" of "NONE" behind "xY".
    std::string expected(267, '\0');
    auto put = [&expected](std::size_t at, const std::string& bytes) { expected.replace(at, bytes.size(), bytes); };
    put(0, std::string("Owl BBS\0BBS", 11));
    put(37, "NONE");
    put(78, "NONE");
    put(119, "C:\\BBS\\TODAY.ASC");
    put(160, "NONE");
    put(201, "M");
    put(202, std::string("xY\0E", 4));
    put(239, "NY72");
    put(243, std::string("\x02\0\x0F\0\x01\0\x04\0\x0F\0\x0E\0\0\0\x08\0\x07\0\x02\0", 20));
    // last_run_day at 263 stays 0

    std::string saved = board.read("zelk");
    ASSERT_EQ(saved.size(), program_bytes.size() + 275);
    EXPECT_EQ(saved.substr(0, program_bytes.size()), program_bytes);
    EXPECT_EQ(saved.substr(program_bytes.size(), 8), "\nConfig!");
    EXPECT_EQ(saved.substr(program_bytes.size() + 8), expected);
    struct stat st;
    ASSERT_EQ(::stat(board.program().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
}

// The version selector starts on the stored version: C and Enter at once
// keep an 18.00 board one (the old program started on the first option and
// made it a 14.00 board, whose USER.CTL it then did not find).
TEST_F(TerminalConfig, TheVersionSelectorKeepsTheStoredVersion)
{
    RecordBytes record;
    record.byte(at::gt_version, '2');
    install_copy(board, &record.bytes);
    start({"CONFIG"});
    MenuValues v;
    v.version = "18.00ß +     ";
    ASSERT_TRUE(shows(menu_picture(v)));

    pane.type("C");
    // Drawn whole: the title and both options, the second one grey.
    ASSERT_TRUE(pane.wait_until(
        [](const PaneScreen& s) {
            return s.contains("Select The Version Of GT In Use") && s.at(57, 20).bg == 4 && s.at(57, 21).bg != 1;
        },
        "the selector"));
    // The first option in white on red, the chosen one in black on grey.
    Picture selector = Picture::over_screen();
    selector.draw(27, 20, utf32(rep("·", 31)), {15, 4});
    selector.draw(27, 21, U"             18.00ß +          ", {0, 7});
    EXPECT_TRUE(shows(selector));
    pane.keys({"Enter"});
    EXPECT_TRUE(shows(menu_picture(v)));

    pane.type("S");
    ASSERT_EQ(pane.wait_for_exit(), 0);
    std::string saved = board.read("zelk");
    ASSERT_EQ(saved.size(), program_bytes.size() + 275);
    EXPECT_EQ(saved.substr(program_bytes.size()), "\nConfig!" + record.bytes);
    EXPECT_EQ(saved[program_bytes.size() + 8 + 242], '2');
}

TEST_F(TerminalConfig, EscThenYesLeavesTheCopyAsItWas)
{
    RecordBytes record;
    record.text(at::bbs_name, "Night Owl BBS");
    install_copy(board, &record.bytes);
    const std::string before = board.read("zelk");
    start({"/Config"});
    ASSERT_TRUE(pane.wait_for_text("ZELK Configuration"));

    pane.type("1");
    ASSERT_TRUE(pane.wait_for_text("Enter The Name Of Your BBS"));
    pane.type("Changed");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("Your BBS Name:   Changed "));

    // Any answer but y goes back to the menu with the edit still there.
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("Abort Changes And Exit [y/N] ?"));
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) { return !s.contains("Abort Changes"); }, "the menu"));
    MenuValues changed;
    changed.bbs_name = "Changed";
    EXPECT_TRUE(shows(menu_picture(changed)));

    leave_without_saving();
    EXPECT_EQ(board.read("zelk"), before);
}

TEST_F(TerminalConfig, TheColourEditorsPreviewFollowsTheFunctionKeys)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    // The other name tmux's terminal goes by: the same keys.
    start({"CONFIG"}, {}, "tmux-256color");
    ASSERT_TRUE(pane.wait_for_text("ZELK Configuration"));
    pane.type("6");

    struct Step {
        const char* what;
        std::vector<std::string> keys;
        Slots slots;
    };
    const Step steps[] = {
        {"the built-in colours", {}, default_slots},
        {"F1 twice, F3, F7, F8, F9 and F10 twice",
         {"F1", "F1", "F3", "F7", "F8", "F9", "F10", "F10"},
         {2, 15, 2, 4, 15, 14, 1, 9, 0, 3}},
        {"F2 wraps from 15 to 0; shifted F1 and Alt-X only redraw", {"S-F1", "M-x", "F2"}, {2, 0, 2, 4, 15, 14, 1, 9, 0, 3}},
        {"eight presses of F9 come back to the same colour", {"F9", "F9", "F9", "F9", "F9", "F9", "F9", "F9"}, {2, 0, 2, 4, 15, 14, 1, 9, 0, 3}},
        {"Alt-R puts the built-in colours back", {"M-r"}, default_slots},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (const std::string& key : step.keys)
            pane.keys({key});
        EXPECT_TRUE(shows(colour_editor_picture(step.slots)));
    }
    pane.keys({"Escape"});
    EXPECT_TRUE(shows(menu_picture({})));
    leave_without_saving();
}

TEST_F(TerminalConfig, TheMenuComesBackWholeAfterTheCommandShell)
{
    RecordBytes record;
    record.text(at::bbs_name, "Night Owl BBS");
    install_copy(board, &record.bytes);
    const std::string quick = board.file("quick-shell");
    board.write("quick-shell", "#!/bin/sh\necho ran > '" + board.file("shell-ran") + "'\n");
    ::chmod(quick.c_str(), 0755);

    // The sysop's own ENV file, which the shell still reads.
    board.write("own.env", "OWN_ENV_READ=yes\n");

    // The screen says "Type EXIT": EXIT in any case leaves the shell as exit
    // does, in sh (dash, through ENV) and in bash (its exported functions).
    struct Shell {
        const char* what;
        std::string comspec;
        bool type_exit;
        const char* exit_word = "exit";
        std::map<std::string, std::string> env = {};
    };
    const bool have_bash = ::access("/bin/bash", X_OK) == 0;
    std::vector<Shell> shells = {{"an interactive shell left with exit", "/bin/sh", true},
                                 {"a command processor that ends at once", quick, false},
                                 {"sh left with EXIT", "/bin/sh", true, "EXIT"},
                                 {"sh left with Exit", "/bin/sh", true, "Exit"},
                                 {"sh with the sysop's own ENV, left with EXIT", "/bin/sh", true, "EXIT",
                                  {{"ENV", board.file("own.env")}}}};
    if (have_bash) {
        // A home without a .bashrc, so that the prompt is the one given.
        const std::map<std::string, std::string> home = {{"HOME", board.root()}};
        shells.push_back({"bash left with EXIT", "/bin/bash", true, "EXIT", home});
        shells.push_back({"bash left with eXiT", "/bin/bash", true, "eXiT", home});
        shells.push_back({"bash left with exit", "/bin/bash", true, "exit", home});
    }
    for (const Shell& shell : shells) {
        SCOPED_TRACE(shell.what);
        TmuxPane own;
        std::map<std::string, std::string> env = shell.env;
        env["COMSPEC"] = shell.comspec;
        env["PS1"] = "zelk-shell$ ";
        ASSERT_TRUE(own.start(board_program(board, {"CONFIG"}, env)));
        ASSERT_TRUE(own.wait_for_text("Night Owl BBS"));
        PaneScreen menu = own.screen();

        own.type("d");
        if (shell.type_exit) {
            // The prompt: the one given, or the one a system-wide bashrc sets.
            ASSERT_TRUE(own.wait_until(
                [](const PaneScreen& s) {
                    return s.printed(1).rfind("Type EXIT to Return to ZELK 1.70", 0) == 0 && s.printed(1).size() > 33;
                },
                "the prompt"));
            // The shell goes on from the sysop's line on the cleared screen.
            PaneScreen at_shell = own.screen();
            Picture sysops_line;
            sysops_line.legend = {{'B', {9, 0}}, {'Y', {14, 0}}};
            sysops_line.add_row('.', 32).put(1, "Type EXIT to Return to ", 'B').put(24, "ZELK 1.70", 'Y');
            EXPECT_TRUE(pane_shows(at_shell, sysops_line));
            for (int row = 2; row <= 25; ++row) {
                if (at_shell.text(row).find("zelk-shell$") == std::string::npos) {
                    EXPECT_EQ(at_shell.text(row).find_first_not_of(' '), std::string::npos) << "row " << row;
                }
            }
            if (shell.env.count("ENV")) {
                // Theirs was read, and ours leaves no trace in the shell.
                own.type("echo \"read:$OWN_ENV_READ env:$ENV saved:${ZELK_SHELL_ENV-none}\"");
                own.keys({"Enter"});
                EXPECT_TRUE(own.wait_for_text("read:yes env:" + board.file("own.env") + " saved:none"));
            }
            own.type(shell.exit_word);
            own.keys({"Enter"});
        } else {
            ASSERT_TRUE(own.wait_until([&](const PaneScreen&) { return board.exists("shell-ran"); }, "the shell to run"));
        }
        ASSERT_TRUE(own.wait_until([&](const PaneScreen& s) { return s.rows == menu.rows; }, "the same menu"));
        own.keys({"Escape"});
        ASSERT_TRUE(own.wait_for_text("Abort Changes And Exit [y/N] ?"));
        own.type("y");
        ASSERT_EQ(own.wait_for_exit(), 0);
        EXPECT_EQ(own.stty_after(), own.stty_before());
    }
}

// The shell of the D key holds nothing of ours: no pipe among its
// descriptors or those of what it starts, and the sysop's own ENV (and no
// variable of ours) in the environment of its programs, in sh (which reads
// our definitions through ENV) and in bash (which does not).
TEST_F(TerminalConfig, TheCommandShellKeepsNoPipeAndTheSysopsEnv)
{
    RecordBytes record;
    record.text(at::bbs_name, "Night Owl BBS");
    install_copy(board, &record.bytes);
    board.write("own.env", "OWN_ENV_READ=yes\n");
    std::vector<std::string> shells = {"/bin/sh"};
    if (::access("/bin/bash", X_OK) == 0)
        shells.push_back("/bin/bash");
    for (const std::string& shell : shells) {
        SCOPED_TRACE(shell);
        for (const char* name : {"fd.shell", "fd.child", "env.child"})
            ::unlink(board.file(name).c_str());
        TmuxPane own;
        ASSERT_TRUE(own.start(board_program(
            board, {"CONFIG"},
            {{"COMSPEC", shell}, {"PS1", "zelk-shell$ "}, {"HOME", board.root()}, {"ENV", board.file("own.env")}})));
        ASSERT_TRUE(own.wait_for_text("Night Owl BBS"));
        own.type("d");
        // The prompt: the one given, or the one a system-wide bashrc sets.
        ASSERT_TRUE(own.wait_until(
            [](const PaneScreen& s) {
                return s.printed(1).rfind("Type EXIT to Return to ZELK 1.70", 0) == 0 && s.printed(1).size() > 33;
            },
            "the prompt"));
        own.type("ls -l /proc/$$/fd > " + board.file("fd.shell") + "; ls -l /proc/self/fd > " +
                 board.file("fd.child") + "; env > " + board.file("env.child") + "; EXIT");
        own.keys({"Enter"});
        ASSERT_TRUE(own.wait_for_text("ZELK Configuration"));
        for (const char* name : {"fd.shell", "fd.child"}) {
            const std::string listing = board.read(name);
            EXPECT_NE(listing.find(" 0 -> "), std::string::npos) << name << ":\n" << listing;
            EXPECT_EQ(listing.find("pipe:"), std::string::npos) << name << ":\n" << listing;
        }
        std::string env(1, '\n');
        env += board.read("env.child");
        EXPECT_NE(env.find("\nENV=" + board.file("own.env") + "\n"), std::string::npos) << env;
        EXPECT_EQ(env.find("\nZELK_SHELL_ENV="), std::string::npos) << env;
        own.keys({"Escape"});
        ASSERT_TRUE(own.wait_for_text("Abort Changes And Exit [y/N] ?"));
        own.type("y");
        ASSERT_EQ(own.wait_for_exit(), 0);
    }
}

// A long path pasted into field 2, as most sysops enter one: by keys that
// come faster than anyone types (send-keys -l) and by a bracketed paste
// (the program marks pastes while it has the terminal). Saved whole; a
// paste longer than the field keeps what fits, rings the bell and waits
// for the sysop's Enter.
TEST_F(TerminalConfig, APastedPathReachesTheFieldWhole)
{
    const std::string path = "C:\\GT\\BULLETINS\\YESTERDAY1.ASC";  // 30 characters
    ASSERT_EQ(path.size(), 30u);
    struct Way {
        const char* what;
        void (*paste)(const TmuxPane&, const std::string&);
    };
    const Way ways[] = {
        {"keys faster than typing", [](const TmuxPane& p, const std::string& text) { p.type(text); }},
        {"a bracketed paste", [](const TmuxPane& p, const std::string& text) { p.paste_bracketed(text); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Board own_board;
        own_board.gt_cnf("BBSNAME=Night Owl\r\n");
        RecordBytes record;
        install_copy(own_board, &record.bytes);
        TmuxPane own;
        ASSERT_TRUE(own.start(board_program(own_board, {"CONFIG"})));
        ASSERT_TRUE(own.wait_for_text("ZELK Configuration"));
        own.type("2");
        ASSERT_TRUE(own.wait_for_text("Yesterday ASCII Bulletin"));
        way.paste(own, path + "\r");
        ASSERT_TRUE(own.wait_for_text("2. Yesterday ASCII: " + path + " "));
        own.type("S");
        ASSERT_EQ(own.wait_for_exit(), 0);
        // The record by hand: the defaults, the path over "NONE" at 37.
        std::string expected = record.bytes;
        expected.replace(37, path.size() + 1, path + std::string(1, '\0'));
        EXPECT_EQ(own_board.read("zelk"), program_bytes + "\nConfig!" + expected);
    }
}

TEST_F(TerminalConfig, APasteLongerThanTheFieldKeepsWhatFitsAndRings)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    start({"CONFIG"});
    ASSERT_TRUE(pane.wait_for_text("ZELK Configuration"));
    pane.type("2");
    ASSERT_TRUE(pane.wait_for_text("Yesterday ASCII Bulletin"));
    const std::string output = pane.scratch().file("output");
    pane.copy_output_to(output);
    // 45 characters and an Enter: the field takes 39, the rest rings.
    const std::string text = "C:\\GT\\BULLETINS\\ARCHIVE\\YESTERDAY\\CALLERS.ASC";
    ASSERT_EQ(text.size(), 45u);
    pane.paste_bracketed(text + "\r");
    const std::string kept = text.substr(0, 39);
    // Inside the prompt (columns 16-68) the input starts at column 23 of row
    // 21, yellow on red, the cursor after it.
    Picture field;
    field.left = 23;
    field.top = 21;
    field.legend = {{'y', {14, 4}}};
    field.add_row('y', 39).put(23, kept, 'y');
    EXPECT_TRUE(shows(field));
    ASSERT_TRUE(pane.wait_until([&](const PaneScreen&) { return read_file(output).find('\a') != std::string::npos; },
                                "the bell"));
    EXPECT_EQ(pane.cursor().column, 62);
    EXPECT_EQ(pane.cursor().row, 21);
    // The Enter was past the room: the prompt waits for the sysop's.
    EXPECT_TRUE(pane.screen().contains("Yesterday ASCII Bulletin"));
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("2. Yesterday ASCII: " + kept + " "));
    leave_without_saving();
}

// A paste into the menu: its first key is unknown and gives the error box;
// everything pasted with it goes when the box closes, the keys of the menu
// among it too (nothing is saved, no shell starts). The sysop then leaves as
// ever, seconds later, not after one box for every pasted key.
TEST_F(TerminalConfig, APasteIntoTheMenuCostsOneErrorBox)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    const std::string copy = board.read("zelk");
    start({"config"});
    ASSERT_TRUE(shows(menu_picture({})));

    std::string text;
    while (text.size() < 2000)
        text += "xyzzy: Save and exit 1 2 3, the Dos shell, s S d D 9 A b C; ";
    text.resize(2000);
    auto pasted = std::chrono::steady_clock::now();
    pane.paste(text);
    ASSERT_TRUE(pane.wait_for_text("=> ERROR <="));
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) { return !s.contains("=> ERROR <="); }, "the box to close"));
    EXPECT_TRUE(shows(menu_picture({})));
    leave_without_saving();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pasted);
    EXPECT_LT(took.count(), 5000);
    EXPECT_EQ(board.read("zelk"), copy);
}

// Stopped from outside (kill -TSTP) while the menu waits, the program hands
// the terminal back to the shell, which then echoes what is typed; resumed
// with fg, it is in raw mode again, the whole menu is drawn over the shell's
// lines and a digit opens its prompt at once.
TEST_F(TerminalConfig, StoppedAndResumedTheMenuComesBackAndTakesKeys)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    ASSERT_TRUE(pane.start_shell(board.root()));
    ASSERT_TRUE(pane.wait_for_text("$"));
    // The shell's terminal settings, before and after.
    auto settings = [&](const std::string& name) {
        const std::string file = pane.scratch().file(name);
        pane.type("stty -g > " + file);
        pane.keys({"Enter"});
        auto written = [&](const PaneScreen&) { return file_exists(file) && !read_file(file).empty(); };
        EXPECT_TRUE(pane.wait_until(written, name));
        return read_file(file);
    };
    const std::string before = settings("stty.shell-before");
    const std::string pid_file = pane.scratch().file("zelk.pid");
    pane.type("sh -c 'echo $$ > " + pid_file + "; exec env GTPATH=" + board.root() + " TZ=UTC " + board.program() +
              " config'");
    pane.keys({"Enter"});
    ASSERT_TRUE(shows(menu_picture({})));
    ASSERT_TRUE(file_exists(pid_file));
    const pid_t pid = std::atoi(read_file(pid_file).c_str());
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(pane.wait_for_text("Stopped"));
    pane.type("fg");
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) { return s.contains("$ fg"); }, "the shell to echo"));
    pane.keys({"Enter"});
    EXPECT_TRUE(shows(menu_picture({})));

    pane.type("1");
    ASSERT_TRUE(pane.wait_for_text("Enter The Name Of Your BBS"));
    pane.type("Resumed");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_text("Your BBS Name:   Resumed "));
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("Abort Changes And Exit [y/N] ?"));
    pane.type("y");
    ASSERT_TRUE(pane.wait_for_text("Thank you for Using ZELK 1.70"));
    ASSERT_TRUE(pane.wait_until([&](const PaneScreen&) { return ::kill(pid, 0) != 0; }, "the program to end"));
    EXPECT_EQ(settings("stty.shell-after"), before);
    EXPECT_EQ(board.read("zelk"), read_file(ZELK_BINARY) + "\nConfig!" + record.bytes);
}

// The menu run from an interactive shell in the pane, with its process id.
struct FromTheShell {
    TmuxPane& pane;
    const Board& board;

    // stty -g in the shell, into a file of its own.
    std::string settings(const std::string& name) const
    {
        const std::string file = pane.scratch().file(name);
        pane.type("stty -g > " + file);
        pane.keys({"Enter"});
        auto written = [&](const PaneScreen&) { return file_exists(file) && !read_file(file).empty(); };
        EXPECT_TRUE(pane.wait_until(written, name));
        return read_file(file);
    }

    // On a cleared screen, so that the menu seen is this run's.
    pid_t start_menu(const std::string& name) const
    {
        pane.type("clear");
        pane.keys({"Enter"});
        EXPECT_TRUE(pane.wait_until([](const PaneScreen& s) { return !s.contains("S)ave and Exit"); }, "clear"));
        const std::string pid_file = pane.scratch().file(name + ".pid");
        pane.type("sh -c 'echo $$ > " + pid_file + "; exec env GTPATH=" + board.root() + " TZ=UTC " +
                  board.program() + " config'");
        pane.keys({"Enter"});
        EXPECT_TRUE(pane.wait_until(
            [&](const PaneScreen& s) { return file_exists(pid_file) && s.contains("S)ave and Exit"); }, "the menu"));
        return file_exists(pid_file) ? std::atoi(read_file(pid_file).c_str()) : -1;
    }
};

// Every signal whose default ends the program and that can be caught gives
// the terminal back as it was (stty -g the same) before the program dies of
// it; the old program left SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU and
// SIGVTALRM with the terminal raw and without echo.
TEST_F(TerminalConfig, EachSignalThatEndsTheMenuGivesTheTerminalBack)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    ASSERT_TRUE(pane.start_shell(board.root()));
    ASSERT_TRUE(pane.wait_for_text("$"));
    FromTheShell shell{pane, board};
    const std::string before = shell.settings("stty.before");
    const struct {
        const char* name;
        int sig;
    } signals[] = {
        {"HUP", SIGHUP},       {"INT", SIGINT},   {"QUIT", SIGQUIT},   {"TERM", SIGTERM}, {"USR1", SIGUSR1},
        {"USR2", SIGUSR2},     {"ALRM", SIGALRM}, {"PIPE", SIGPIPE},   {"XCPU", SIGXCPU}, {"VTALRM", SIGVTALRM},
        {"PROF", SIGPROF},     {"IO", SIGIO},     {"PWR", SIGPWR},     {"SYS", SIGSYS},   {"STKFLT", SIGSTKFLT},
        {"RTMIN", SIGRTMIN},   {"RTMAX", SIGRTMAX},
    };
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        const pid_t pid = shell.start_menu(s.name);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, s.sig), 0);
        ASSERT_TRUE(pane.wait_until([&](const PaneScreen&) { return ::kill(pid, 0) != 0; }, "the program to end"));
        EXPECT_EQ(shell.settings(std::string("stty.after.") + s.name), before);
    }
    EXPECT_EQ(board.read("zelk"), read_file(ZELK_BINARY) + "\nConfig!" + record.bytes);
}

// Stopped (kill -TSTP, or Ctrl-Z where the terminal sends it) at a prompt,
// the program puts the cursor below the picture first, as its way out does:
// the shell's "Stopped" line comes under the whole frame, which scrolls up,
// instead of over the prompt. After fg the picture is drawn anew.
TEST_F(TerminalConfig, StoppedTheShellsLineComesBelowTheWholeFrame)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    ASSERT_TRUE(pane.start_shell(board.root()));
    ASSERT_TRUE(pane.wait_for_text("$"));
    FromTheShell shell{pane, board};
    const pid_t pid = shell.start_menu("menu");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(shows(menu_picture({})));
    // At a prompt, where the cursor stands in the middle of the picture.
    pane.type("1");
    ASSERT_TRUE(pane.wait_for_text("Enter The Name Of Your BBS"));
    ASSERT_TRUE(pane.cursor().visible);
    const PaneScreen menu = pane.screen();

    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(pane.wait_for_text("Stopped"));
    ASSERT_TRUE(pane.wait_until([](const PaneScreen& s) { return s.printed(s.height()) == "$"; }, "the prompt"));
    // The shell's lines (the job, wrapped, and the prompt) start on the row
    // of "Stopped"; every row of the frame stands whole above them, the
    // frame's last row right above.
    const PaneScreen stopped = pane.screen();
    int first_shell_row = 0;
    for (int row = 1; row <= stopped.height() && !first_shell_row; ++row)
        if (stopped.text(row).find("Stopped") != std::string::npos)
            first_shell_row = row;
    ASSERT_GT(first_shell_row, 1) << stopped.dump();
    const int scrolled = 26 - first_shell_row;
    for (int row = 1; row < first_shell_row; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(stopped.at(column, row), menu.at(column, row + scrolled))
                << "column " << column << ", row " << row << "\n" << stopped.dump();

    pane.type("fg");
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_until([&](const PaneScreen& s) { return s.rows == menu.rows; }, "the prompt drawn anew"));
    pane.keys({"Enter"});
    EXPECT_TRUE(shows(menu_picture({})));
    pane.keys({"Escape"});
    ASSERT_TRUE(pane.wait_for_text("Abort Changes And Exit [y/N] ?"));
    pane.type("y");
    ASSERT_TRUE(pane.wait_for_text("Thank you for Using ZELK 1.70"));
    ASSERT_TRUE(pane.wait_until([&](const PaneScreen&) { return ::kill(pid, 0) != 0; }, "the program to end"));
}

// Keys piped into the screen on a terminal that run out before S: the
// screen says so in a red box where the sysop looks, standard error below
// the picture, and nothing is saved.
TEST_F(TerminalConfig, PipedKeysThatRunOutSayItOnTheScreen)
{
    RecordBytes record;
    install_copy(board, &record.bytes);
    ASSERT_TRUE(pane.start_shell(board.root()));
    ASSERT_TRUE(pane.wait_for_text("$"));
    const std::string code_file = pane.scratch().file("code");
    pane.type("printf '1abc' | env GTPATH=" + board.root() + " TZ=UTC " + board.program() + " CONFIG; echo $? > " +
              code_file);
    pane.keys({"Enter"});
    ASSERT_TRUE(pane.wait_until([&](const PaneScreen&) { return file_exists(code_file) && !read_file(code_file).empty(); },
                                "the program to end"));
    EXPECT_EQ(read_file(code_file), "2\n");
    ASSERT_TRUE(pane.wait_for_text("Nothing Was Saved"));
    PaneScreen s = pane.screen_and_history();
    // The box of columns 15-66, rows 10-15 (its lines on rows 12 and 13),
    // wherever the end's line feeds scrolled the picture to.
    int row = 0;
    for (int r = 1; r <= s.height() && !row; ++r)
        if (s.text(r).find("The Keys Ran Out Before The Save") != std::string::npos)
            row = r;
    ASSERT_GT(row, 2) << s.dump();
    // Its top border, and its two lines in yellow on red.
    Picture box;
    box.left = 15;
    box.top = row - 2;
    box.legend = {{'r', {any_colour, 4}}, {'y', {14, 4}}};
    box.add_row('.', 52).put(15, "╔" + rep("═", 50) + "╗", '.');
    box.add_row('.', 52).put(15, rep("·", 52), '.');
    box.add_row('.', 52).put(16, std::string(50, ' '), 'r').put(15, "║", '.').put(66, "║", '.');
    box.row(row).put(24, "The Keys Ran Out Before The Save", 'y');
    box.add_row('.', 52).put(16, std::string(50, ' '), 'r').put(15, "║", '.').put(66, "║", '.');
    box.row(row + 1).put(32, "Nothing Was Saved", 'y');
    EXPECT_TRUE(pane_shows(s, box)) << s.dump();
    // Below the picture, wrapped at the 80th column.
    std::string below;
    for (int r = row + 1; r <= s.height(); ++r)
        below += s.printed(r).rfind("zelk:", 0) == 0 || !below.empty() ? s.printed(r) : "";
    const std::string line = "zelk: the keys from standard input ran out before the save (S): nothing was saved";
    EXPECT_EQ(below.substr(0, line.size()), line) << s.dump();
    EXPECT_EQ(board.read("zelk"), read_file(ZELK_BINARY) + "\nConfig!" + record.bytes);
}

}  // namespace
}  // namespace zelk::test
