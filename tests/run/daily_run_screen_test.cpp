// The final screens of the daily run, cell by cell, with the run made
// in-process on a hand-made board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config/config_record.h"
#include "dos/clock.h"
#include "dos/dos_text.h"
#include "dos/file_lock.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/bbs_environment.h"
#include "run/daily_run.h"
#include "run/entry.h"
#include "support/board.h"
#include "support/run_screens.h"
#include "support/screen_check.h"
#include "support/scripted_backend.h"
#include "window/console.h"

namespace zelk {
namespace {

using test::background_picture;
using test::credits;
using test::Picture;
using test::paint;
using test::rep;
using test::RunScreen;
using test::utc;
using test::window;

// The status window of a counted call of JOHN SMITH, over the background and
// above the credits.
struct CountedCall {
    // The first call of a day: blanks where the day's black-on-green
    // messages stood, now on blue.
    bool first_of_day = false;
    bool bulletins_wait = false;
};
Picture counted_call_screen(CountedCall call)
{
    Picture p = background_picture();
    window(p, 20, 5, 61, 11, 'w', 6, 25);
    if (call.first_of_day) {
        p.legend['b'] = 0x10;
        paint(p, 27, 6, rep(" ", 27), 'b');
        paint(p, 29, 7, rep(" ", 23), 'b');
        paint(p, 27, 9, rep(" ", 27), 'b');
    }
    paint(p, 36, 6, "ZELK 1.70", 'w');
    paint(p, 25, 8, "Today's Caller Data Updated For", 'w');
    paint(p, 36, 9, "JOHN SMITH", 'y');
    if (call.bulletins_wait)
        paint(p, 25, 10, "Bulletins Wait For The Next Call", 'y');
    credits(p);
    return p;
}

// The red status window of a run that counted nothing, saying why from
// `column` of its third row.
Picture nothing_updated_screen(int column, const std::string& why)
{
    Picture p = background_picture();
    window(p, 20, 5, 61, 11, 'r', 6, 25);
    paint(p, 36, 6, "ZELK 1.70", 'r');
    paint(p, column, 8, why, 'r');
    paint(p, 27, 10, "No Updating Has Taken Place", 'R');
    credits(p);
    return p;
}

TEST_F(RunScreen, ALoggedCall)
{
    board.caller("JOHN", "SMITH");
    test::ScreenShot before = test::screen_shot();  // blank
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(test::screen_is(before, counted_call_screen({})));
    EXPECT_EQ(console_state().x, 79);
    EXPECT_EQ(console_state().y, 24);
    EXPECT_TRUE(console_state().cursor_visible);
}

TEST_F(RunScreen, TheFirstCallOfADayLeavesTheDayMessagesColoursBehind)
{
    cfg.last_run_day = static_cast<std::int32_t>(utc(2026, 12, 19, 0));
    board.caller("JOHN", "SMITH");
    test::ScreenShot before = test::screen_shot();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(test::screen_is(before, counted_call_screen({.first_of_day = true})));
    EXPECT_EQ(board.read("zelk"), "program bytes" + [&] {
        ConfigRecord saved = cfg;
        saved.last_run_day = static_cast<std::int32_t>(utc(2026, 12, 20, 0));
        return test::config_tail(saved);
    }());
}

TEST_F(RunScreen, AUserControlFileThatCannotBeOpened)
{
    ::unlink(board.file("USER.CTL").c_str());
    board.caller("JOHN", "SMITH");
    test::ScreenShot before = test::screen_shot();
    ASSERT_EQ(run(), 2);
    EXPECT_EQ(backend.bells, 1);
    Picture p;
    p.legend = {{'b', 0x0E}, {'e', 0x4F}, {'E', 0x4E}, {'s', 0x48}};
    for (int row = 1; row <= 24; ++row) {
        p.chars.push_back(rep(" ", 80));
        p.colors.push_back(std::string(80, 'b'));
    }
    window(p, 20, 5, 61, 10, 'e', 6, 26, 's');
    std::string path = board.root();
    upper_case(path);
    path += "\\USER.CTL";
    // Four lines in four rows: the last one scrolls the box, as on the PC.
    paint(p, 34, 6, "FATAL ERROR!", 'e');
    paint(p, 33, 7, "Unable to Open", 'e');
    int path_column = 21 + 19 - static_cast<int>(path.size() - 1) / 2;
    paint(p, path_column, 8, path, 'e');
    int after = path_column + static_cast<int>(path.size());
    paint(p, after, 8, rep(" ", 61 - after), 'E');
    paint(p, 21, 9, rep(" ", 40), 'E');
    paint(p, 25, 9, "Please Double Check Your GTPATH", 'E');
    EXPECT_TRUE(test::screen_is(before, p));
}

TEST_F(RunScreen, AnIncompleteLogon)
{
    board.write("ZELK.DAT", test::caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
    board.caller("JOHN", "SMITH");
    test::ScreenShot before = test::screen_shot();
    ASSERT_EQ(run(), 1);
    Picture p = nothing_updated_screen(28, "Incomplete Logon Detected");
    // The name's cells keep their own text colour when the window turns red.
    paint(p, 36, 9, rep(" ", 10), 'R');
    EXPECT_TRUE(test::screen_is(before, p));
}

// A clock that was never set (before 1980) tells no day: nothing is
// counted or changed, and the screen says why.
TEST_F(RunScreen, AClockThatWasNeverSet)
{
    set_clock_for_testing(utc(1970, 1, 1, 0) + 120);
    board.caller("JOHN", "SMITH");
    test::ScreenShot before = test::screen_shot();
    auto [code, err] = run_told();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(test::screen_is(before, nothing_updated_screen(31, "The Clock Is Not Set")));
    EXPECT_EQ(err, "zelk: the clock says 1970-01-01, before 1980: no day of the board can be told by it; set the "
                   "clock (nothing is counted or changed)\n");
    EXPECT_FALSE(board.exists("ZELK.DAT"));
    EXPECT_FALSE(board.exists("ZELK.DAY"));
}

// Yesterday's bulletin cannot be written at the change of day: the call is
// counted all the same, the set-aside log stays for the next run, and the
// status window says the bulletins wait.
TEST_F(RunScreen, AFirstCallWhoseYesterdaysBulletinCannotBeWritten)
{
    cfg.last_run_day = static_cast<std::int32_t>(utc(2026, 12, 19, 0));
    std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "%s", board.file("YEST").c_str());
    ASSERT_EQ(::mkdir(board.file("YEST").c_str(), 0755), 0);  // a folder under the bulletin's name
    board.write("ZELK.DAT", test::caller_record("ANN ALPHA", "Alpha Town", 7, 2));
    board.caller("JOHN", "SMITH");
    test::ScreenShot before = test::screen_shot();
    auto [code, err] = run_told();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(test::screen_is(before, counted_call_screen({.first_of_day = true, .bulletins_wait = true})));
    EXPECT_EQ(err, "zelk: cannot write the bulletin: " + board.file("YEST") +
                       ": not a plain file\n"
                       "zelk: yesterday's bulletins are not all written; the change of day is finished by the next "
                       "run, which tries again from: " +
                       board.file("Z261219.OLD") + "\n");
    EXPECT_EQ(board.read("Z261219.OLD"), test::caller_record("ANN ALPHA", "Alpha Town", 7, 2));
    EXPECT_EQ(board.read("ZELK.DAT"), test::caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
    EXPECT_EQ(board.read("ZELK.DAY"), test::board_day_file(utc(2026, 12, 20, 0), " LIST 1797638400"));

    // Room made: the next call writes the bulletin from the kept log and
    // finishes the turn.
    ASSERT_EQ(::rmdir(board.file("YEST").c_str()), 0);
    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 121, 'A'}});
    EXPECT_EQ(run(), 0);
    EXPECT_NE(board.read("YEST").find("ANN ALPHA"), std::string::npos);
    EXPECT_EQ(board.read("Z261219.OLD"), test::caller_record("ANN ALPHA", "Alpha Town", 7, 2));
    EXPECT_EQ(board.read("ZELK.DAY"), test::board_day_file(utc(2026, 12, 20, 0)));
    EXPECT_EQ(board.read("ZELK.DAT"), test::caller_record("JOHN SMITH", "Bucksnort, TN", 121, 2));
}

// Another node takes the log between the count and today's bulletins and
// keeps it too long: the call is in the log, so the run ends with 0 and says
// the bulletins wait; the next call writes them.
std::string log_to_take;
int taken_log = -1;
void take_the_log()
{
    taken_log = ::open(log_to_take.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_TRUE(lock_whole_file(taken_log, LockKind::exclusive, std::chrono::milliseconds(0)));
}

TEST_F(RunScreen, ACountedCallWhoseBulletinsWaitForTheLog)
{
    std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", board.file("TODAY.TXT").c_str());
    cfg.ascii_bits = '7';
    log_to_take = board.file("ZELK.DAT");
    set_lock_wait_for_testing(std::chrono::milliseconds(50));
    set_call_counted_hook_for_testing(take_the_log);
    board.caller("JOHN", "SMITH");
    test::ScreenShot before = test::screen_shot();
    auto [code, err] = run_told();
    set_call_counted_hook_for_testing(nullptr);
    ::close(taken_log);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(test::screen_is(before, counted_call_screen({.bulletins_wait = true})));
    EXPECT_EQ(err, "zelk: today's bulletins not written: the log was held too long by another node: " +
                       board.file("ZELK.DAT") + "\n");
    EXPECT_EQ(board.read("ZELK.DAT"), test::caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
    EXPECT_FALSE(board.exists("TODAY.TXT"));

    board.caller("LOW", "LEVEL");
    EXPECT_EQ(run(), 0);
    set_lock_wait_for_testing(std::nullopt);
    std::string bulletin = board.read("TODAY.TXT");
    EXPECT_NE(bulletin.find("  | JOHN SMITH "), std::string::npos) << bulletin;
    EXPECT_NE(bulletin.find("  | LOW LEVEL "), std::string::npos) << bulletin;
}

TEST_F(RunScreen, ACallerWhoseLevelIsTooLow)
{
    cfg.min_access = 'p';
    board.caller("LOW", "LEVEL");
    test::ScreenShot before = test::screen_shot();
    ASSERT_EQ(run(), 0);
    Picture p = background_picture();
    window(p, 20, 5, 61, 11, 'w', 6, 25);
    paint(p, 36, 6, "LOW LEVEL", 'w');
    paint(p, 33, 7, "(Access Level q)", 'w');
    paint(p, 28, 8, "Does Not Have An Adequate", 'y');
    paint(p, 27, 9, "Access Level To Be Included", 'y');
    paint(p, 30, 10, "In The ZELK Bulletins", 'y');
    credits(p);
    EXPECT_TRUE(test::screen_is(before, p));
}

TEST_F(RunScreen, ACallerWhoIsNotFound)
{
    board.caller("NOBODY", "KNOWN");
    test::ScreenShot before = test::screen_shot();
    ASSERT_EQ(run(), 0);
    Picture p = background_picture();
    p.legend['e'] = 0x4F;  // the red box, white text
    p.legend['E'] = 0x4E;  // its yellow frame and the name
    p.legend['s'] = 0x48;  // its dark grey shadow
    window(p, 21, 5, 62, 10, 'E', 6, 27, 's');
    // Four lines in a box four rows high: the last line feed scrolls the box.
    paint(p, 22, 6, rep(" ", 40), 'e');
    paint(p, 28, 6, "A Fatal Error Has Occurred!", 'e');
    paint(p, 22, 7, rep(" ", 40), 'e');
    paint(p, 31, 7, "I Was Unable To Locate", 'e');
    paint(p, 22, 8, rep(" ", 40), 'E');
    paint(p, 36, 8, "NOBODY KNOWN", 'E');
    paint(p, 48, 8, rep(" ", 14), 'e');  // cleared after the name by the last line, in white
    paint(p, 22, 9, rep(" ", 40), 'e');
    paint(p, 31, 9, "In The USER.CTL File", 'e');
    credits(p);
    EXPECT_TRUE(test::screen_is(before, p));
}

}  // namespace
}  // namespace zelk
