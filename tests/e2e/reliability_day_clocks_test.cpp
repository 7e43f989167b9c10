// The board's day against every clock: days past 2038 (the stored 32 bits
// read as the stamp nearest to now), clocks before 1980 (no DOS date), a
// ZELK.DAY no run could have written, a clock set back on this machine, and
// a clock behind the board's day on another machine (ZELK.DAY names the
// machine whose run wrote it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability_day.h"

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

// A board's day after today's date, written by a run of this machine (or a
// file that names no machine): this machine's clock was set back. The day
// turns as after a gap: the old log goes, yesterday's bulletin says no data.
// Unless this copy's own day is today: then ZELK.DAY is not trusted.
TEST(DayClocks, ABoardDayAheadWrittenOnThisMachineIsAClockSetBack)
{
    struct Case {
        int days_ahead;
        bool names_host;
    } cases[] = {{1, false}, {1, true}, {3, false}, {3, true}};
    for (bool own_day_today : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.days_ahead) + " days ahead, " + (c.names_host ? "@this host" : "no host") +
                         (own_day_today ? ", this copy's day today" : ", this copy's day the board's"));
            DayBoard day;
            std::int64_t ahead = dec22 + c.days_ahead * day_seconds;
            day.install(own_day_today ? dec22 : ahead);
            day.board.write("ZELK.DAY",
                            stamp_text(ahead) + (c.names_host ? " @" + this_host_name() : std::string()) + "\r\n");
            std::string log = day.record("ANN ALPHA", 1) + day.record("BOB BRAVO", 1);
            day.board.write("ZELK.DAT", log);
            RunResult r = day.call("CAT CHARLIE", "2026-12-22 10:00:00");
            EXPECT_EQ(r.exit_code, 0) << r.err;
            if (own_day_today) {
                EXPECT_FALSE(r.err.empty());
                EXPECT_EQ(day.log(), log + day.record("CAT CHARLIE", 1));
                EXPECT_FALSE(day.board.exists("YESTER.ASC"));
            } else {
                EXPECT_EQ(day.log(), day.record("CAT CHARLIE", 1));
                EXPECT_EQ(day.yesterday(), yesterday_no_data_ascii7());
            }
            EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
            EXPECT_EQ(program_day(day.board), stored_stamp(dec22));
        }
    }
}

// A board's day after today's date that another machine's run wrote: this
// machine's clock is behind. No turn, the call counts in the board's
// current log, and standard error and --check name the machine and how far
// behind this clock is.
TEST(DayClocks, ABoardDayAheadWrittenByAnotherMachineMeansThisClockIsBehind)
{
    for (std::int64_t own_day : {dec21, dec22, dec20}) {
        for (int days_ahead : {1, 3}) {
            SCOPED_TRACE(std::to_string(days_ahead) + " days behind, this copy's day " + std::to_string(own_day));
            DayBoard day;
            day.install(own_day);
            std::string board_day = stamp_text(dec22 + days_ahead * day_seconds) + " @far-node\r\n";
            day.board.write("ZELK.DAY", board_day);
            std::string log = day.record("ANN ALPHA", 1) + day.record("BOB BRAVO", 1);
            day.board.write("ZELK.DAT", log);
            day.next_call("CAT CHARLIE");
            RunResult check = day.check("2026-12-22 10:00:00");
            EXPECT_NE(check.out.find("far-node"), std::string::npos) << check.out;

            RunResult r = day.run("2026-12-22 10:00:00");
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_NE(r.err.find("far-node"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(std::to_string(days_ahead) + " day"), std::string::npos) << r.err;
            EXPECT_EQ(day.log(), log + day.record("CAT CHARLIE", 1));
            EXPECT_FALSE(day.board.exists("YESTER.ASC"));
            EXPECT_EQ(day.board.read("ZELK.DAY"), board_day);
        }
    }
}

}  // namespace
}  // namespace zelk::test
