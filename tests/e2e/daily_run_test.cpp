// The built program on hand-made boards, run as the BBS's batch runs it:
// GTPATH set, no terminal, no standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <functional>

#include "support/board.h"

namespace zelk::test {
namespace {

// A copy of the stored day: the record is packed, so its fields are not bound
// to references directly.
std::int32_t stored_day(const Board& board)
{
    ConfigRecord r = board.stored_config();
    std::int32_t day;
    std::memcpy(&day, &r.last_run_day, sizeof day);
    return day;
}

ConfigRecord board_config(char version = '1')
{
    ConfigRecord r = default_config();
    r.gt_version = version;
    return r;
}

struct DailyRun : ::testing::Test {
    Board board;
    void SetUp() override
    {
        board.gt_cnf("NAME=Test Board\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'},
                          {"Morton Pell", "Washington, DC", 11, 'B'},
                          {"LOW LEVEL", "Nowhere", 5, 'q'},
                          {"EXCLUDED ONE", "Elsewhere", 7, 'X'}});
        board.install(board_config());
    }
    RunResult run_at(const std::string& when, std::map<std::string, std::optional<std::string>> env = {})
    {
        env["ZELK_NOW"] = when;
        if (!env.count("TZ"))
            env["TZ"] = "UTC";
        return board.run({}, env);
    }
    void set_user_calls(const std::string& name, std::uint32_t calls)
    {
        std::vector<User> users = {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'},
                                   {"Morton Pell", "Washington, DC", 11, 'B'},
                                   {"LOW LEVEL", "Nowhere", 5, 'q'},
                                   {"EXCLUDED ONE", "Elsewhere", 7, 'X'}};
        for (User& u : users)
            if (u.name == name)
                u.total_calls = calls;
        board.users('1', users);
    }
};

TEST_F(DailyRun, CallsOfOneDayAreCountedOnceEach)
{
    board.caller("JOHN", "SMITH");
    EXPECT_EQ(run_at("2026-12-20 09:00:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
    EXPECT_EQ(stored_day(board), utc_midnight(2026, 12, 20));

    // Called again: the BBS counted the call.
    set_user_calls("JOHN SMITH", 121);
    board.caller("John", "Smith");
    EXPECT_EQ(run_at("2026-12-20 10:00:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 121, 2));

    // The same call run a second time: nothing moves.
    EXPECT_EQ(run_at("2026-12-20 10:01:00").exit_code, 1);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 121, 2));

    board.caller("Morton", "Pell");
    EXPECT_EQ(run_at("2026-12-20 11:00:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 121, 2) +
                                          caller_record("Morton Pell", "Washington, DC", 11, 1));
    EXPECT_EQ(stored_day(board), utc_midnight(2026, 12, 20));
}

TEST_F(DailyRun, CallersLeftOutOfTheBulletinsAreNotLogged)
{
    ConfigRecord cfg = board_config();
    cfg.min_access = 'p';
    std::strcpy(cfg.excluded_levels, "XY");
    board.install(cfg);
    struct Case {
        const char* first;
        const char* last;
    } cases[] = {{"LOW", "LEVEL"}, {"EXCLUDED", "ONE"}, {"NOBODY", "KNOWN"}};
    for (const Case& c : cases) {
        board.caller(c.first, c.last);
        EXPECT_EQ(run_at("2026-12-20 09:00:00").exit_code, 0) << c.first;
        EXPECT_FALSE(board.exists("ZELK.DAT")) << c.first;
    }
}

TEST_F(DailyRun, TheNextDayTurnsTheLogIntoYesterdaysBulletins)
{
    ConfigRecord cfg = board_config();
    std::strcpy(cfg.yesterday_ascii_path, (board.root() + "/YEST.TXT").c_str());
    cfg.ascii_bits = '7';
    board.install(cfg);
    board.caller("JOHN", "SMITH");
    ASSERT_EQ(run_at("2026-12-20 23:59:00").exit_code, 0);

    board.caller("Morton", "Pell");
    ASSERT_EQ(run_at("2026-12-21 00:05:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("Morton Pell", "Washington, DC", 11, 1));
    EXPECT_EQ(stored_day(board), utc_midnight(2026, 12, 21));
    std::string yesterday = board.read("YEST.TXT");
    EXPECT_NE(yesterday.find("| JOHN SMITH                  | Bucksnort, TN               |    1 |  120 |\r\n"),
              std::string::npos)
        << yesterday;
    EXPECT_EQ(yesterday.find("Morton"), std::string::npos);
}

// After a gap, or at the first run ever, yesterday's bulletins say that no
// data is on file; the old log is kept all the same, under its own day (a
// log that no day names, under the day before today).
TEST_F(DailyRun, AGapOrAFirstRunStartsWithNoDataAndKeepsTheOldLog)
{
    ConfigRecord cfg = board_config();
    std::strcpy(cfg.yesterday_ascii_path, (board.root() + "/YEST.TXT").c_str());
    cfg.ascii_bits = '7';
    struct Case {
        const char* label;
        std::int32_t last_run_day;
        const char* kept;
    } cases[] = {
        {"first run ever", 0, "Z261221.OLD"},
        {"two days later", utc_midnight(2026, 12, 20), "Z261220.OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cfg.last_run_day = c.last_run_day;
        board.install(cfg);
        ::unlink(board.file("ZELK.DAY").c_str());  // a new board: its day is the program's
        for (const char* name : {"Z261220.OLD", "Z261221.OLD"})
            ::unlink(board.file(name).c_str());
        board.write("ZELK.DAT", caller_record("OLD CALLER", "Gone", 3, 1));
        board.caller("JOHN", "SMITH");
        EXPECT_EQ(run_at("2026-12-22 08:00:00").exit_code, 0);
        EXPECT_NE(board.read("YEST.TXT").find("No Data Currently On File"), std::string::npos);
        EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
        EXPECT_EQ(board.read(c.kept), caller_record("OLD CALLER", "Gone", 3, 1));
        EXPECT_EQ(stored_day(board), utc_midnight(2026, 12, 22));
        EXPECT_EQ(board.read("ZELK.DAY"), board_day_file(utc_midnight(2026, 12, 22)));
    }
}

// A clock set back (or a node behind the board's day, whatever its name):
// the day never goes back; the call is counted in the board's log.
TEST_F(DailyRun, AClockBehindTheBoardsDayCountsIntoItsLogAndTurnsNothing)
{
    ConfigRecord cfg = board_config();
    std::strcpy(cfg.yesterday_ascii_path, (board.root() + "/YEST.TXT").c_str());
    cfg.last_run_day = utc_midnight(2026, 12, 24);
    board.install(cfg);
    board.write("YEST.TXT", "the 23rd's callers\r\n");
    board.write("ZELK.DAT", caller_record("OLD CALLER", "Gone", 3, 1));
    board.caller("JOHN", "SMITH");
    RunResult r = run_at("2026-12-22 08:00:00");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "zelk: this node's date 2026-12-22 is 2 days before the board's day 2026-12-24 (from the "
                     "program file): the day is not turned back, and the call is counted in the board's current "
                     "log; if this clock is right and the board's day came from a clock that ran ahead, run zelk "
                     "--accept-date once\n");
    EXPECT_EQ(board.read("ZELK.DAT"),
              caller_record("OLD CALLER", "Gone", 3, 1) + caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
    EXPECT_EQ(board.read("YEST.TXT"), "the 23rd's callers\r\n");
    EXPECT_EQ(stored_day(board), utc_midnight(2026, 12, 24));
    EXPECT_EQ(board.read("ZELK.DAY"), board_day_file(utc_midnight(2026, 12, 24)));
}

TEST_F(DailyRun, ADaylightSavingDayIsOneDay)
{
    // 8 March 2026 is 23 hours long in New York: the stamp taken after the
    // change lies an hour before the one taken before it.
    board.caller("JOHN", "SMITH");
    std::map<std::string, std::optional<std::string>> ny = {{"TZ", "America/New_York"}};
    ASSERT_EQ(run_at("2026-03-08 01:00:00", ny).exit_code, 0);
    std::int32_t first_stamp = stored_day(board);
    board.caller("Morton", "Pell");
    ASSERT_EQ(run_at("2026-03-08 23:00:00", ny).exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1) +
                                          caller_record("Morton Pell", "Washington, DC", 11, 1));
    EXPECT_EQ(stored_day(board), first_stamp);
    // A board whose first call of that day comes after the change: its stamp
    // lies before the day's midnight, and the day is still one day.
    board.write("ZELK.DAT", "");
    ConfigRecord before_change = board_config();
    before_change.last_run_day = utc_midnight(2026, 3, 7) + 5 * 3600;  // 7 March, New York midnight
    board.install(before_change);
    board.caller("JOHN", "SMITH");
    ASSERT_EQ(run_at("2026-03-08 10:00:00", ny).exit_code, 0);
    std::int32_t late_stamp = stored_day(board);
    board.caller("Morton", "Pell");
    ASSERT_EQ(run_at("2026-03-08 11:00:00", ny).exit_code, 0);
    EXPECT_EQ(stored_day(board), late_stamp);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1) +
                                          caller_record("Morton Pell", "Washington, DC", 11, 1));

    // And the day after still counts as the next day.
    board.caller("JOHN", "SMITH");
    set_user_calls("JOHN SMITH", 121);
    ASSERT_EQ(run_at("2026-03-09 00:30:00", ny).exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 121, 1));
}

TEST_F(DailyRun, VersionTwoReadsUnderscoreUserCtlAndCountsAbove32767)
{
    board.install(board_config('2'));
    board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 70000, 'A'}});
    board.caller("JOHN", "SMITH");
    EXPECT_EQ(run_at("2026-12-20 09:00:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", static_cast<std::int16_t>(70000 & 0xFFFF), 1));
    EXPECT_EQ(run_at("2026-12-20 09:05:00").exit_code, 1);  // same count: incomplete logon
    board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 70000 + 65536, 'A'}});
    // A count 65536 higher has the same low 16 bits: it cannot be told apart.
    EXPECT_EQ(run_at("2026-12-20 09:10:00").exit_code, 1);
    board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 70001, 'A'}});
    EXPECT_EQ(run_at("2026-12-20 09:15:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", static_cast<std::int16_t>(70001 & 0xFFFF), 2));
}

TEST_F(DailyRun, TheLanDirectoryHoldsTheSharedFiles)
{
    board.gt_cnf("lr=" + board.root() + "/net\r\n");
    board.users('1', {{"JOHN SMITH", "Lan Town", 50, 'A'}}, "NET");
    board.caller("JOHN", "SMITH");
    EXPECT_EQ(run_at("2026-12-20 09:00:00").exit_code, 0);
    EXPECT_EQ(board.read("NET/ZELK.DAT"), caller_record("JOHN SMITH", "Lan Town", 50, 1));
    EXPECT_FALSE(board.exists("ZELK.DAT"));

    // A LAN directory without the user control file is reported, even though
    // the BBS directory has one.
    board.gt_cnf("LR=" + board.root() + "/elsewhere\r\n");
    EXPECT_EQ(run_at("2026-12-20 09:05:00").exit_code, 2);

    // A value beginning with a backslash is not used.
    board.gt_cnf("LR=\\NET\\\r\n");
    EXPECT_EQ(run_at("2026-12-20 09:10:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
}

TEST_F(DailyRun, MissingFilesEndWithTheirCodes)
{
    board.caller("JOHN", "SMITH");
    struct Case {
        const char* label;
        std::function<void()> damage;
        int code;
    } cases[] = {
        // Each case takes one more file away, in the order the run needs them.
        {"no USER.CTL", [&] { ::unlink(board.file("USER.CTL").c_str()); }, 2},
        {"no GTUSER.BBS", [&] { ::unlink(board.file("GTUSER.BBS").c_str()); }, 1},
        {"no GT.CNF", [&] { ::unlink(board.file("GT.CNF").c_str()); }, 3},
    };
    for (const Case& c : cases) {
        c.damage();
        EXPECT_EQ(run_at("2026-12-20 09:00:00").exit_code, c.code) << c.label;
    }
    RunResult unset = board.run({}, {{"GTPATH", std::nullopt}});
    EXPECT_EQ(unset.exit_code, 3);
    EXPECT_EQ(unset.out, "\nGTPATH Environment Variable Not Set\n");
}

// The board's day lives in ZELK.DAY: a copy installed read-only only keeps
// an older day of its own, said once at the change of day.
TEST_F(DailyRun, AProgramFileThatCannotBeWrittenStopsNoRun)
{
    ConfigRecord cfg = board_config();
    cfg.last_run_day = utc_midnight(2026, 12, 20);
    board.install(cfg);
    board.write("ZELK.DAT", caller_record("JOHN SMITH", "Bucksnort, TN", 119, 3));
    ::chmod(board.program().c_str(), 0555);
    board.caller("JOHN", "SMITH");
    RunResult turn = run_at("2026-12-21 09:00:00");
    EXPECT_EQ(turn.exit_code, 0);
    EXPECT_NE(turn.err.find("the program file keeps an older day of its own"), std::string::npos) << turn.err;
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
    EXPECT_EQ(board.read("ZELK.DAY").substr(0, 11), std::to_string(utc_midnight(2026, 12, 21)) + " ");
    EXPECT_EQ(stored_day(board), utc_midnight(2026, 12, 20));

    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 121, 'A'}});
    RunResult again = run_at("2026-12-21 10:00:00");
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 121, 2));
}

TEST_F(DailyRun, TheCallersNameTakesAtMostThirtyCharacters)
{
    std::string first(15, 'F'), last(20, 'L');
    board.users('1', {{first + " " + last.substr(0, 14), "Long Name Town", 9, 'A'}});
    board.caller(first, last);
    EXPECT_EQ(run_at("2026-12-20 09:00:00").exit_code, 0);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record(first + " " + last.substr(0, 14), "Long Name Town", 9, 1));
}

TEST_F(DailyRun, ArgumentsThatAreNotConfigLeadToTheDailyRun)
{
    board.caller("JOHN", "SMITH");
    for (std::vector<std::string> args : {std::vector<std::string>{"CONF"}, {"X", "CONFIG"}, {"CONFG"}}) {
        ::unlink(board.file("ZELK.DAT").c_str());
        EXPECT_EQ(board.run(args, {{"ZELK_NOW", "2026-12-20 09:00:00"}, {"TZ", "UTC"}}).exit_code, 0);
        EXPECT_TRUE(board.exists("ZELK.DAT")) << args[0];
    }
}

}  // namespace
}  // namespace zelk::test
