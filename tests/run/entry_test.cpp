// The entry, run in-process on a hand-made board.
#include "run/entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "config/config_storage.h"
#include "support/board.h"
#include "support/console_setup.h"
#include "support/screen_check.h"
#include "support/scripted_backend.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/key_values.h"
#include "window/keyboard.h"

namespace zelk {
namespace {

using test::Picture;
using test::rep;

// Case is ignored and a single leading '/' or '-' is skipped; what follows must then begin with
// CONFIG. So "/Configure" passes with letters to spare, "CONF" is too short, and "--config" fails
// because its second dash is compared with the 'C'.
TEST(Entry, TheFirstArgumentAsksForTheConfigurationScreenByPrefix)
{
    struct Case {
        const char* argument;
        bool config;
    } cases[] = {
        {"CONFIG", true},  {"config", true},   {"/CONFIG", true}, {"-config", true}, {"/Configure", true},
        {"CONFIGURE", true}, {"CONF", false},  {"CONFG", false},  {"", false},       {"XCONFIG", false},
        {"/CONF", false},  {"--config", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(asks_for_config(c.argument), c.config) << c.argument;
}

// The entry works on process-wide state: the console backend, the screen, the configuration and
// GTPATH. Each test therefore starts from known values, set before it rather than cleaned up after
// it.
struct EntryRun : ::testing::Test {
    test::Board board;
    ScriptedBackend backend;
    void SetUp() override
    {
        board.gt_cnf("\r\n");
        ::setenv("GTPATH", board.root().c_str(), 1);
        // Only a pointer is handed over; the fixture keeps the backend, so TearDown must detach it
        // before the fixture is destroyed.
        set_console_backend(&backend);
        test::screen_clear_all();
        console_reset();
        config() = default_config();
    }
    void TearDown() override
    {
        set_console_backend(nullptr);
        ::unsetenv("GTPATH");
    }
    // Takes the words after the program name, so run({"CONFIG"}) arrives as argc 2 with "CONFIG"
    // in argv[1].
    int run(std::vector<std::string> args)
    {
        args.insert(args.begin(), "zelk");
        // The pointers go into the strings of `args`, so they are gathered only after the insert
        // above, which may move those strings.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // The closing null is not counted: run({}) passes argc 1 and the array {"zelk", null}.
        argv.push_back(nullptr);
        return run_program(static_cast<int>(args.size()), argv.data(), HostPath(board.file("zelk")));
    }
};

TEST_F(EntryRun, ANewCopyGreetsWithTwoTonesAndTheRedScreenThenConfigures)
{
    board.write("zelk", "a program without a stored configuration");
    // A key typed ahead is thrown away; Enter continues, Esc y leaves the menu.
    backend.push_keys({key_value_for_char('x'), key::enter, key::esc, key_value_for_char('y')});
    // Marks the 'x' at the head of the queue as already waiting, so Enter is the key that answers
    // the red screen.
    backend.typed_ahead = 1;
    test::ScreenShot at_key_wait{};
    bool seen = false;
    // Only the first read is photographed, since the menu draws over the red screen before the
    // later ones.
    backend.on_read_key = [&] {
        if (!seen)
            at_key_wait = test::screen_shot();
        seen = true;
    };
    EXPECT_EQ(run({}), 0);
    // An ASSERT, because the next check builds a range of two tones and needs both to exist.
    ASSERT_GE(backend.tones.size(), 2u);
    EXPECT_EQ(std::vector<Tone>(backend.tones.begin(), backend.tones.begin() + 2),
              (std::vector<Tone>{{300, 75}, {150, 75}}));
    // Leaving the menu by Esc y must not append a configuration to the program file.
    EXPECT_EQ(board.read("zelk"), "a program without a stored configuration");

    // The picture the sysop saw while the program waited for the key.
    ScreenMemory shown = screen();
    // The comparison reads the live screen, so the photograph is put in its place and the final
    // picture is put back at the end.
    screen() = at_key_wait;
    test::ScreenShot blank{};
    for (auto& row : blank.cells)
        for (auto& cell : row)
            cell = Cell{' ', 0x07};
    Picture p;
    // As text attributes, 0x4F is bright white on red and 0x4E is yellow on red.
    p.legend = {{'b', 0x07}, {'w', 0x4F}, {'y', 0x4E}};
    std::string inside(61, ' ');
    // Text columns below count from the inside's first cell, after the 3-byte "│".
    p.chars = {"┌" + rep("─", 61) + "┐"};
    // Six inner rows between two borders give eight strings; chars[0] is screen row 5, so chars[1]
    // is row 6.
    for (int row = 6; row <= 11; ++row)
        p.chars.push_back("│" + inside + "│");
    p.chars.push_back("└" + rep("─", 61) + "┘");
    // Each replacement is as long as the blanks it covers, which keeps the row 61 cells wide: here
    // 26 + 9 + 26.
    p.chars[1].replace(3 + 26, 9, "ZELK 1.70");
    p.chars[3].replace(3 + 16, 28, "An Error Has Occured Reading");
    p.chars[4].replace(3 + 18, 26, "Your Configuration Options");
    p.chars[5].replace(3 + 14, 34, "Please Press Enter For Config Mode");
    p.left = 10;
    p.top = 5;
    std::string w(63, 'w');
    // The colours also cover blank cells. Three rows are yellow across the whole inside, but the
    // "An Error" row only under its text: 16 + 28 + 17 = 61.
    p.colors = {w, w, "w" + std::string(61, 'y') + "w",
                "w" + std::string(16, 'w') + std::string(28, 'y') + std::string(17, 'w') + "w",
                "w" + std::string(61, 'y') + "w", "w" + std::string(61, 'y') + "w", w, w};
    EXPECT_TRUE(test::screen_is(blank, p));
    screen() = shown;
}

TEST_F(EntryRun, AProgramFileThatCannotBeOpenedEndsWithCode2)
{
    // No "zelk" in the board: the program file cannot be opened.
    ::testing::internal::CaptureStderr();
    int code = run({});
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    const char text[] = "Fatal Error Reading Configuration";
    // Cells are addressed by column, then row, both counted from 1, hence 1 + i for the letter at
    // index i.
    for (int i = 0; text[i]; ++i) {
        EXPECT_EQ(screen_cell(1 + i, 1).ch, static_cast<unsigned char>(text[i]));
        EXPECT_EQ(screen_cell(1 + i, 1).attr, 0x07);
    }
    // The text has 33 letters, so column 34 is the first cell that must have stayed blank.
    EXPECT_EQ(screen_cell(34, 1).ch, ' ');
    // The screen gets only the short sentence; the system's reason goes to standard error.
    EXPECT_NE(errors.find("zelk: cannot read the configuration from the program file: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
}

TEST_F(EntryRun, GtPathUnsetEndsWithCode3BeforeAnyScreenEvenForConfig)
{
    ConfigRecord cfg = default_config();
    // With a good record stored, the unset GTPATH is the one thing left to stop the run.
    board.write("zelk", "program" + test::config_tail(cfg));
    ::unsetenv("GTPATH");
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"CONFIG"}}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(args), 3);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nGTPATH Environment Variable Not Set\n");
        // No tone and an empty top row show that GTPATH is checked before the console is used.
        EXPECT_EQ(backend.tones.size(), 0u);
        for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(screen_cell(col, 1).ch, ' ');
    }
}

TEST_F(EntryRun, ConfigInAnyFormOpensTheMenuAndEndsWithCode0)
{
    ConfigRecord cfg = default_config();
    std::string program = "program" + test::config_tail(cfg);
    board.write("zelk", program);
    for (const char* argument : {"config", "/CONFIGURE", "-Config"}) {
        // Queued anew for each argument, because the menu uses up both keys.
        backend.push_keys({key::esc, key_value_for_char('Y')});
        EXPECT_EQ(run({argument}), 0) << argument;
        // An empty queue proves that the menu opened and read the keys; exit code 0 alone would
        // not.
        EXPECT_TRUE(backend.keys.empty()) << argument;
        EXPECT_EQ(board.read("zelk"), program);
    }
}

TEST_F(EntryRun, AnUnknownVersionInADamagedRecordIsReported)
{
    ConfigRecord cfg = default_config();
    // One changed field in an otherwise default record; the run ends with the same code 2 as an
    // unreadable program file, but the message checked here stands in row 2.
    cfg.gt_version = 'X';
    board.write("zelk", "program" + test::config_tail(cfg));
    EXPECT_EQ(run({}), 2);
    const char text[] = "Unknown GT Version";
    for (int i = 0; text[i]; ++i)
        EXPECT_EQ(screen_cell(1 + i, 2).ch, static_cast<unsigned char>(text[i]));
}

// The daily run's background and the menu's are both the cyan screen with
// a yellow frame from the top-left corner: the words stand where its frame
// was to be, in its colours, and the run ends as a run without a screen.
TEST_F(EntryRun, AFrameWithoutMemoryIsToldWhereItWasToBeDrawnAndEndsWithCode0)
{
    ConfigRecord cfg = default_config();
    board.write("zelk", "program" + test::config_tail(cfg));
    board.caller("NOBODY", "HERE");
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"CONFIG"}}) {
        SCOPED_TRACE(args.empty() ? "the daily run" : "CONFIG");
        // Wiped for each pass, or the words left by the daily run could satisfy the checks for
        // CONFIG.
        test::screen_clear_all();
        console_reset();
        framed_screen_refuse_allocation(1);
        ::testing::internal::CaptureStderr();
        int code = run(args);
        std::string errors = ::testing::internal::GetCapturedStderr();
        // The refusal is switched off before any check, so that it does not reach later frames.
        framed_screen_refuse_allocation(0);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(errors, "");
        const char text[] = "Error Mallocing";
        for (int i = 0; text[i]; ++i) {
            EXPECT_EQ(screen_cell(1 + i, 1).ch, static_cast<unsigned char>(text[i]));
            // 0x3E is yellow on cyan, the colours of the frame that could not be made.
            EXPECT_EQ(screen_cell(1 + i, 1).attr, 0x3E);
        }
        // "Error Mallocing" fills columns 1 to 15; the blanks at column 16 and in row 2 show that
        // no part of a frame was drawn.
        EXPECT_EQ(screen_cell(16, 1).ch, ' ');
        EXPECT_EQ(screen_cell(1, 2).ch, ' ');
        // The daily run must stop before it creates its data file.
        EXPECT_FALSE(board.exists("ZELK.DAT"));
        EXPECT_TRUE(console_state().cursor_visible);
    }
}

TEST_F(EntryRun, EveryWayOutRestoresTheConsole)
{
    ConfigRecord cfg = default_config();
    board.write("zelk", "program" + test::config_tail(cfg));
    // Each way out, with the board as it leaves it.
    struct Way {
        const char* what;
        int code;
        // A plain function pointer is enough because the lambdas capture nothing and get the board
        // as an argument.
        void (*set_up)(test::Board& board);
    } ways[] = {
        {"GTUSER.BBS missing", 1, [](test::Board& b) { ::unlink(b.file("GTUSER.BBS").c_str()); }},
        {"the user control file missing", 2, [](test::Board& b) { b.write("GTUSER.BBS", "1 NOBODY HERE\r\n"); }},
        {"GTPATH naming no folder", 3, [](test::Board&) { ::setenv("GTPATH", "/nonexistent", 1); }},
    };
    // The order matters: the last way changes GTPATH, which is put right only by TearDown, while
    // the caller's file is written afresh in each pass.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        board.caller("NOBODY", "HERE");
        way.set_up(board);
        console_reset();
        // A small window and a hidden cursor are set first, so the checks below fail if the way
        // out leaves the console alone.
        console_window(Rect{5, 5, 10, 10});
        console_hide_cursor();
        EXPECT_EQ(run({}), way.code);
        EXPECT_EQ(console_state().left, 1);
        EXPECT_EQ(console_state().top, 1);
        EXPECT_EQ(console_state().right, 80);
        EXPECT_EQ(console_state().bottom, 25);
        // The cursor is expected at 79, 24, not in the window's last corner at 80, 25.
        EXPECT_EQ(console_state().x, 79);
        EXPECT_EQ(console_state().y, 24);
        EXPECT_TRUE(console_state().cursor_visible);
    }
}

}  // namespace
}  // namespace zelk
