// The board's day against every clock: days past 2038 (the stored 32 bits
// read as the stamp nearest to now), clocks before 1980 (no DOS date), a
// ZELK.DAY no run could have written, a clock set back on this machine, and
// a clock behind the board's day on another machine (ZELK.DAY names the
// machine whose run wrote it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/reliability_day.h"
#include "support/fault_shim.h"

namespace zelk::test {
namespace {

const std::int64_t dec20 = midnight_of(2026, 12, 20);
const std::int64_t dec21 = midnight_of(2026, 12, 21);
const std::int64_t dec22 = midnight_of(2026, 12, 22);
constexpr std::int64_t day_seconds = 86400;

// Every daily run that finds no ZELK.DAY writes the day it decided, so that
// no copy turns the day later from a stale day of its own.
TEST(DayClocks, EveryDailyRunThatFindsNoBoardDayCreatesItWithThisMachinesName)
{
    struct Case {
        const char* label;
        std::int64_t program_day;
        const char* caller;
    } cases[] = {
        {"the program file's day is today: no turn", dec22, "ANN ALPHA"},
        {"the program file's day is yesterday: the day turns", dec21, "ANN ALPHA"},
        {"a caller who is not a user: nothing counted", dec22, "NOT KNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DayBoard day;
        day.install(c.program_day);
        std::string caller = c.caller;
        if (caller == "NOT KNOWN")
            day.board.caller("NOT", "KNOWN");
        else
            day.next_call(caller);
        RunResult r = day.run("2026-12-22 09:00:00");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        ASSERT_TRUE(day.board.exists("ZELK.DAY"));
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
    }
}

// Node A's copy already has today as its day and logs a call without
// turning; node B's copy still has yesterday. B must find the board's day
// that A's run wrote, not turn the day from its own and list A's caller as
// yesterday's.
TEST(DayClocks, ACopyThatHasNotTurnedTheDayDoesNotPushTodaysCallersIntoYesterday)
{
    DayBoard day;
    day.install(dec22);  // copy A
    RunResult a = day.call("ANN ALPHA", "2026-12-22 09:00:00");
    ASSERT_EQ(a.exit_code, 0) << a.err;
    std::string ann = day.record("ANN ALPHA", 1);
    day.install(dec21);  // copy B, on the same data folder
    RunResult b = day.call("BOB BRAVO", "2026-12-22 10:00:00");
    EXPECT_EQ(b.exit_code, 0) << b.err;
    EXPECT_EQ(day.log(), ann + day.record("BOB BRAVO", 1));
    EXPECT_FALSE(day.board.exists("YESTER.ASC")) << day.yesterday();
    EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
    EXPECT_EQ(program_day(day.board), stored_stamp(dec22));
}

// Four days in a row around the end of the signed 32-bit clock
// (2038-01-19 03:14:07 UTC) and around the end of the unsigned one
// (2106-02-07 06:28:15 UTC): each first call of a day turns it once, the
// later calls of the day do not, and yesterday's bulletin lists exactly the
// day before's callers.
TEST(DayClocks, DaysAcross2038And2106TurnOnceEachAndListThePreviousDaysCallers)
{
    struct Date {
        int y, m, d;
    };
    struct Case {
        const char* label;
        std::vector<Date> days;
    } cases[] = {
        {"2038", {{2038, 1, 18}, {2038, 1, 19}, {2038, 1, 20}, {2038, 1, 21}}},
        {"2106", {{2106, 2, 4}, {2106, 2, 5}, {2106, 2, 6}, {2106, 2, 7}}},
    };
    auto at = [](const Date& d, const char* time) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", d.y, d.m, d.d, time);
        return std::string(text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DayBoard day;
        day.install(midnight_of(c.days[0].y, c.days[0].m, c.days[0].d) - day_seconds);
        std::vector<ListedCaller> previous;
        for (std::size_t i = 0; i < c.days.size(); ++i) {
            const Date& d = c.days[i];
            SCOPED_TRACE(at(d, ""));
            std::int64_t midnight = midnight_of(d.y, d.m, d.d);
            const std::string first = day.users[i % 3].name, second = day.users[i % 3 + 3].name;
            // 05:00 is before 2106-02-07 06:28:15, the last second of the clock.
            RunResult r1 = day.call(first, at(d, "05:00:00"));
            EXPECT_EQ(r1.exit_code, 0) << r1.err;
            if (i > 0) {
                EXPECT_EQ(day.yesterday(), yesterday_ascii7(previous));
            }
            RunResult r2 = day.call(second, at(d, "05:30:00"));
            EXPECT_EQ(r2.exit_code, 0) << r2.err;
            RunResult r3 = day.call(first, at(d, "06:00:00"));
            EXPECT_EQ(r3.exit_code, 0) << r3.err;
            EXPECT_EQ(day.log(), day.record(first, 2) + day.record(second, 1));
            EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(midnight));
            EXPECT_EQ(program_day(day.board), stored_stamp(midnight));
            previous = {day.listed(first, 2), day.listed(second, 1)};
        }
    }
}

// The clock setting takes every second up to the last of an unsigned 32-bit
// count, and not one more.
TEST(DayClocks, TheClockSettingReachesTheLastSecondOf2106AndNoFurther)
{
    struct Case {
        const char* now;
        bool taken;
    } cases[] = {
        {"2106-02-07 06:28:15", true},
        {"@4294967295", true},
        {"2106-02-07 06:28:16", false},
        {"@4294967296", false},
        {"2038-01-19 03:14:08", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        DayBoard day;
        day.install(midnight_of(2106, 2, 6));
        RunResult r = day.call("ANN ALPHA", c.now);
        if (c.taken) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(day.log_names(), std::vector<std::string>{"ANN ALPHA"});
        } else {
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_NE(r.err.find("ZELK_NOW"), std::string::npos) << r.err;
            EXPECT_FALSE(day.board.exists("ZELK.DAT"));
        }
    }
}

// A clock before 1980-01-01 is not a working clock (no DOS date exists
// before it): the run counts nothing, writes nothing, not even a first
// ZELK.DAY, says so and ends with 1. 1980-01-01 itself works.
TEST(DayClocks, AClockBefore1980CountsNothingAndChangesNoFile)
{
    const char* clocks[] = {"1970-01-01 00:00:00", "1970-01-01 00:00:05", "1975-06-15 12:00:00",
                            "1979-12-31 23:59:59", "@0", "@315532799"};
    for (bool board_day_there : {false, true}) {
        for (const char* now : clocks) {
            SCOPED_TRACE(std::string(now) + (board_day_there ? ", ZELK.DAY there" : ", no ZELK.DAY"));
            DayBoard day;
            day.install(dec21);
            day.board.write("ZELK.DAT", day.record("ANN ALPHA", 1));
            if (board_day_there)
                day.board.write("ZELK.DAY", stamp_text(dec21) + "\r\n");
            day.next_call("BOB BRAVO");
            auto before = folder_summary(day.board.root());
            RunResult r = day.run(now);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_FALSE(r.err.empty());
            EXPECT_EQ(folder_summary(day.board.root()), before);
        }
    }
    DayBoard day;
    day.install(0);
    RunResult r = day.call("ANN ALPHA", "1980-01-01 00:00:00");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(day.log_names(), std::vector<std::string>{"ANN ALPHA"});
    EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(midnight_of(1980, 1, 1)));
}

// A ZELK.DAY that no run could have written (before 1980, more than a year
// after now, or no number at all) is not trusted: the program file's day is
// used, with a line on standard error, and ZELK.DAY gets the day decided.
// --check, before the run, reports it as an error.
TEST(DayClocks, ABoardDayNoRunCouldHaveWrittenIsNotTrustedAndTheProgramFilesDayIsUsed)
{
    const std::vector<std::string> planted = {
        "0\r\n", "-1\r\n", "2147483647\r\n", "-2147483648\r\n", "4294967295\r\n", "garbage\r\n",
        stamp_text(midnight_of(1979, 12, 31)) + "\r\n",
        stamp_text(dec22 + 400 * day_seconds) + "\r\n",  // more than a year after today
        stamp_text(dec22 + 400 * day_seconds) + " @" + this_host_name() + "\r\n",
    };
    struct Case {
        const char* label;
        std::int64_t program_day;
        bool turns;
    } cases[] = {{"the program file's day is today: the day's log is kept", dec22, false},
                 {"the program file's day is yesterday: the day turns", dec21, true}};
    for (const Case& c : cases) {
        for (const std::string& value : planted) {
            SCOPED_TRACE(std::string(c.label) + "; ZELK.DAY " + value.substr(0, value.size() - 2));
            DayBoard day;
            day.install(c.program_day);
            day.board.write("ZELK.DAY", value);
            std::string log = day.record("ANN ALPHA", 1) + day.record("BOB BRAVO", 2);
            std::vector<ListedCaller> listed = {day.listed("ANN ALPHA", 1), day.listed("BOB BRAVO", 2)};
            day.board.write("ZELK.DAT", log);
            day.next_call("CAT CHARLIE");

            RunResult check = day.check("2026-12-22 15:00:00");
            EXPECT_EQ(check.exit_code, 1) << check.out;
            EXPECT_NE(joined(check_errors(check)).find("error   day "), std::string::npos) << check.out;

            RunResult r = day.run("2026-12-22 15:00:00");
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_FALSE(r.err.empty());
            if (c.turns) {
                EXPECT_EQ(day.yesterday(), yesterday_ascii7(listed));
                EXPECT_EQ(day.log(), day.record("CAT CHARLIE", 1));
            } else {
                EXPECT_FALSE(day.board.exists("YESTER.ASC"));
                EXPECT_EQ(day.log(), log + day.record("CAT CHARLIE", 1));
            }
            EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
            EXPECT_EQ(program_day(day.board), stored_stamp(dec22));
            RunResult after = day.check("2026-12-22 15:05:00");
            EXPECT_EQ(check_errors(after), std::vector<std::string>{}) << after.out;
        }
    }
}

// A board's day after today's date, whoever wrote it (another machine, a
// machine of this one's name, a file that names none) and whatever this
// copy's own day: this node is behind the board's day, and the day never
// goes back. No turn, the call counts in the board's current log, and
// standard error and --check say the board's day, this node's date and the
// machine named.
TEST(DayClocks, ABoardDayAheadOfThisNodesDateIsNeverTurnedBack)
{
    for (std::int64_t own_day : {dec21, dec22, dec22 + day_seconds}) {
        for (const char* host : {"", "far-node", "this"}) {
            for (int days_ahead : {1, 3}) {
                std::string writer = std::string(host) == "this" ? this_host_name() : host;
                SCOPED_TRACE(std::to_string(days_ahead) + " days ahead, written by '" + writer +
                             "', this copy's day " + std::to_string(own_day));
                DayBoard day;
                day.install(own_day);
                std::int64_t ahead = dec22 + days_ahead * day_seconds;
                std::string board_day = stamp_text(ahead) + (writer.empty() ? "" : " @" + writer) + "\r\n";
                day.board.write("ZELK.DAY", board_day);
                std::string log = day.record("ANN ALPHA", 1) + day.record("BOB BRAVO", 1);
                day.board.write("ZELK.DAT", log);
                day.next_call("CAT CHARLIE");
                RunResult check = day.check("2026-12-22 10:00:00");
                EXPECT_EQ(check.exit_code, 1);
                EXPECT_NE(check.out.find("error   day"), std::string::npos) << check.out;
                EXPECT_NE(check.out.find("--accept-date"), std::string::npos) << check.out;

                RunResult r = day.run("2026-12-22 10:00:00");
                EXPECT_EQ(r.exit_code, 0) << r.err;
                std::string board_date = days_ahead == 1 ? "2026-12-23" : "2026-12-25";
                EXPECT_NE(r.err.find("this node's date 2026-12-22 is " + std::to_string(days_ahead) +
                                     (days_ahead == 1 ? " day" : " days") + " before the board's day " +
                                     board_date),
                          std::string::npos)
                    << r.err;
                if (!writer.empty()) {
                    EXPECT_NE(r.err.find("(written by machine " + writer + ")"), std::string::npos) << r.err;
                }
                EXPECT_EQ(day.log(), log + day.record("CAT CHARLIE", 1));
                EXPECT_FALSE(day.board.exists("YESTER.ASC"));
                EXPECT_EQ(day.board.read("ZELK.DAY"), board_day);
                EXPECT_TRUE(names_in(day.board.root()).count("Z261222.OLD") == 0);
            }
        }
    }
}

// A clock that ran three days ahead is set right: calls go on into the
// board's log until the sysop runs --accept-date, which makes today the
// board's day, renames the days kept from today on out of the way of the
// days to come, and deletes nothing; the next day turns as any other.
TEST(DayClocks, TheSysopAcceptsAClockSetRightAndTheDaysGoOnFromThere)
{
    DayBoard day;
    day.install(dec21);
    ASSERT_EQ(day.call("ANN ALPHA", "2026-12-21 10:00:00").exit_code, 0);
    // Three days ahead: the 21st is kept, and then the 24th too.
    ASSERT_EQ(day.call("BOB BRAVO", "2026-12-24 10:00:00").exit_code, 0);
    ASSERT_EQ(day.call("CAT CHARLIE", "2026-12-25 10:00:00").exit_code, 0);
    EXPECT_EQ(day.board.read("Z261221.OLD"), day.record("ANN ALPHA", 1));
    EXPECT_EQ(day.board.read("Z261224.OLD"), day.record("BOB BRAVO", 1));
    // Set right: the 22nd. Counted into the 25th's log, nothing turned.
    RunResult behind = day.call("DAN DELTA", "2026-12-22 10:00:00");
    EXPECT_EQ(behind.exit_code, 0);
    EXPECT_NE(behind.err.find("zelk --accept-date"), std::string::npos) << behind.err;
    EXPECT_EQ(day.log(), day.record("CAT CHARLIE", 1) + day.record("DAN DELTA", 1));

    RunResult accepted = run_on_board(day.board, {}, {"--accept-date"}, {{"ZELK_NOW", "2026-12-22 10:05:00"}, {"TZ", "UTC"}});
    EXPECT_EQ(accepted.exit_code, 0) << accepted.err;
    EXPECT_EQ(accepted.err, "");
    EXPECT_EQ(accepted.out, "the board's day was 2026-12-25 (written by machine " + this_host_name() +
                                "); it is now 2026-12-22, this machine's date\n"
                                "the day kept as Z261224.OLD was written while the clock ran ahead: renamed "
                                "Z261224.AHD\n"
                                "the callers counted since stay in today's log\n");
    EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
    EXPECT_EQ(program_day(day.board), stored_stamp(dec22));
    EXPECT_EQ(day.board.read("Z261224.AHD"), day.record("BOB BRAVO", 1));
    EXPECT_EQ(day.board.read("Z261221.OLD"), day.record("ANN ALPHA", 1));
    RunResult again = run_on_board(day.board, {}, {"--accept-date"}, {{"ZELK_NOW", "2026-12-22 10:06:00"}, {"TZ", "UTC"}});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.out, "the board's day is 2026-12-22, not after this machine's date 2026-12-22: nothing to accept\n");

    RunResult same = day.call("EVE ECHO", "2026-12-22 11:00:00");
    EXPECT_EQ(same.exit_code, 0);
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(day.log(), day.record("CAT CHARLIE", 1) + day.record("DAN DELTA", 1) + day.record("EVE ECHO", 1));
    // The 23rd and the 24th come as any days do: each keeps its own log.
    ASSERT_EQ(day.call("FAY FOXTROT", "2026-12-23 10:00:00").exit_code, 0);
    EXPECT_EQ(day.board.read("Z261222.OLD"),
              day.record("CAT CHARLIE", 1) + day.record("DAN DELTA", 1) + day.record("EVE ECHO", 1));
    ASSERT_EQ(day.call("ANN ALPHA", "2026-12-24 10:00:00").exit_code, 0);
    EXPECT_EQ(day.board.read("Z261223.OLD"), day.record("FAY FOXTROT", 1));
    EXPECT_EQ(day.board.read("Z261224.AHD"), day.record("BOB BRAVO", 1));
}

// --accept-date needs the board as a run finds it: without GTPATH, or with
// a GT.CNF that cannot be read (whose LR= line would name another folder),
// it changes nothing and says why.
TEST(DayClocks, AcceptingTheDateOfABoardThatCannotBeFoundChangesNothing)
{
    DayBoard day;
    day.install(dec22);
    const std::string board_day = stamp_text(dec22 + 3 * day_seconds) + " @far-node\r\n";
    day.board.write("ZELK.DAY", board_day);
    RunResult no_gtpath = run_on_board(day.board, {}, {"--accept-date"},
                                       {{"GTPATH", std::nullopt}, {"ZELK_NOW", "2026-12-22 10:00:00"}, {"TZ", "UTC"}});
    EXPECT_EQ(no_gtpath.exit_code, 3);
    EXPECT_EQ(no_gtpath.err, "zelk: GTPATH is not set; it names the BBS folder, the one with GT.CNF\n");
    RunEnvironment unreadable = with_fault("read", "GT.CNF", "EIO");
    unreadable["ZELK_NOW"] = "2026-12-22 10:00:00";
    unreadable["TZ"] = "UTC";
    RunResult cannot_read = run_on_board(day.board, {}, {"--accept-date"}, unreadable);
    EXPECT_EQ(cannot_read.exit_code, 1);
    EXPECT_EQ(cannot_read.err, "zelk: cannot read the BBS configuration: " + day.board.file("GT.CNF") +
                                   ": Input/output error\n");
    EXPECT_EQ(cannot_read.out, "");
    EXPECT_EQ(day.board.read("ZELK.DAY"), board_day);
}

}  // namespace
}  // namespace zelk::test
