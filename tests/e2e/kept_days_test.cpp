// Every day's callers kept: a month and more of days on one board, each day's
// log kept once under its date and never rewritten, listed by day, pruned
// after the days the sysop keeps; and a board whose day is kept already
// while ZELK.DAY still names it, which no run turns a second time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>

#include "reliability_day.h"

namespace zelk::test {
namespace {

constexpr std::int64_t day_seconds = 86400;

const char* const callers[] = {"ANN ALPHA", "BOB BRAVO", "CAT CHARLIE", "DAN DELTA", "EVE ECHO", "FAY FOXTROT"};

std::string at(std::int64_t midnight, const char* time)
{
    std::time_t t = static_cast<std::time_t>(midnight);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, time);
    return text;
}

std::string date_of(std::int64_t midnight) { return at(midnight, "").substr(0, 10); }

std::string kept_name(std::int64_t midnight)
{
    std::string d = date_of(midnight);
    return "Z" + d.substr(2, 2) + d.substr(5, 2) + d.substr(8, 2) + ".OLD";
}

// A kept file as first seen: never written again afterwards.
struct Seen {
    std::string bytes;
    ino_t inode = 0;
    std::int64_t modified_ns = 0;
};

Seen seen(const Board& board, const std::string& name)
{
    struct stat st {};
    EXPECT_EQ(::stat(board.file(name).c_str(), &st), 0) << name;
    return {board.read(name), st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

RunResult run_with(const DayBoard& day, std::vector<std::string> args, const std::string& when,
                   std::map<std::string, std::optional<std::string>> env = {})
{
    env["ZELK_NOW"] = when;
    env["TZ"] = "UTC";
    return run_on_board(day.board, {}, std::move(args), env);
}

// 40 days of calls with a few days left out: each day's log is kept once,
// under its date, as its last run left it; kept files are never rewritten;
// --list --day lists a kept day, --list --days the days kept, and the days
// before the ones the sysop keeps are pruned at a change of day.
TEST(KeptDays, AMonthOfDaysIsKeptListedByDayAndPrunedByAge)
{
    for (int keep : {31, 5}) {
        SCOPED_TRACE("ZELK_KEEP_DAYS=" + std::to_string(keep));
        DayBoard day;
        const std::int64_t first = midnight_of(2027, 1, 1);
        day.install(first - day_seconds);
        std::map<std::string, std::optional<std::string>> env = {{"ZELK_KEEP_DAYS", std::to_string(keep)}};
        std::map<std::int64_t, std::string> logs;  // each day's log as it stood at its last call
        std::map<std::string, Seen> kept;
        const int days = 40;
        for (int d = 0; d < days; ++d) {
            std::int64_t midnight = first + d * day_seconds;
            if (d % 7 == 3)
                continue;  // nobody called: a gap of a day
            for (int c = 0; c <= d % 3; ++c) {
                RunResult r = day.call(callers[(d + c) % 6], at(midnight, c == 0 ? "08:00:00" : "20:00:00"), {}, env);
                ASSERT_EQ(r.exit_code, 0) << r.err;
                ASSERT_EQ(r.err, "") << at(midnight, "");
            }
            logs[midnight] = day.log();
            for (const std::string& name : names_in(day.board.root())) {
                if (name.size() != 11 || name[0] != 'Z' || name.substr(7) != ".OLD")
                    continue;
                Seen now = seen(day.board, name);
                auto [it, is_new] = kept.emplace(name, now);
                if (!is_new) {
                    EXPECT_EQ(now.bytes, it->second.bytes) << name << " rewritten";
                    EXPECT_EQ(now.inode, it->second.inode) << name << " replaced";
                    EXPECT_EQ(now.modified_ns, it->second.modified_ns) << name << " written again";
                }
            }
        }
        const std::int64_t today = first + (days - 1) * day_seconds;
        const std::string when = at(today, "21:00:00");
        // Kept: the days before today with calls, back to `keep` days before
        // the date the last turn pruned from: today, or, after a day nobody
        // called, the day after the board's last day (a clock's word alone
        // never prunes further than the next day would).
        std::int64_t last_board_day = std::prev(logs.find(today))->first;
        std::int64_t pruned_from = std::min(today, last_board_day + day_seconds);
        std::vector<std::int64_t> expected;
        for (const auto& [midnight, log] : logs)
            if (midnight != today && midnight >= pruned_from - keep * day_seconds)
                expected.push_back(midnight);
        std::set<std::string> on_disk, wanted;
        for (const std::string& name : names_in(day.board.root()))
            if (name.size() == 11 && name[0] == 'Z' && name.substr(7) == ".OLD")
                on_disk.insert(name);
        for (std::int64_t midnight : expected) {
            wanted.insert(kept_name(midnight));
            EXPECT_EQ(day.board.read(kept_name(midnight)), logs[midnight]) << date_of(midnight);
        }
        EXPECT_EQ(on_disk, wanted);

        std::string days_json, days_csv = "day,file,callers,calls\n";
        for (std::int64_t midnight : expected) {
            std::vector<LoggedCaller> list = parse_log(logs[midnight]);
            int calls = 0;
            for (const LoggedCaller& c : list)
                calls += c.calls_today;
            days_json += "{\"day\":\"" + date_of(midnight) + "\",\"file\":\"" + kept_name(midnight) +
                         "\",\"callers\":" + std::to_string(list.size()) + ",\"calls\":" + std::to_string(calls) + "}\n";
            days_csv += date_of(midnight) + "," + kept_name(midnight) + "," + std::to_string(list.size()) + "," +
                        std::to_string(calls) + "\n";
        }
        RunResult listed_days = run_with(day, {"--list", "--days"}, when, env);
        EXPECT_EQ(listed_days.exit_code, 0) << listed_days.err;
        EXPECT_EQ(listed_days.out, days_json);
        EXPECT_EQ(run_with(day, {"--list", "--days", "--csv"}, when, env).out, days_csv);

        for (std::int64_t midnight : {expected.front(), expected.back(), today}) {
            SCOPED_TRACE(date_of(midnight));
            std::string lines;
            for (const LoggedCaller& c : parse_log(logs[midnight]))
                lines += "{\"day\":\"" + date_of(midnight) + "\",\"name\":\"" + c.name + "\",\"city\":\"" +
                         day.user(c.name).city + "\",\"calls_today\":" + std::to_string(c.calls_today) +
                         ",\"total_calls\":" + std::to_string(c.total_calls) + "}\n";
            RunResult one = run_with(day, {"--list", "--day", date_of(midnight)}, when, env);
            EXPECT_EQ(one.exit_code, 0) << one.err;
            EXPECT_EQ(one.out, lines);
        }
        // A day pruned, a day nobody called, and a date that is none.
        for (std::int64_t midnight : {first, std::int64_t{first + 3 * day_seconds}}) {
            RunResult none = run_with(day, {"--list", "--day", date_of(midnight)}, when, env);
            EXPECT_EQ(none.exit_code, 1);
            EXPECT_EQ(none.out, "");
            EXPECT_NE(none.err.find("no callers are kept for " + date_of(midnight)), std::string::npos) << none.err;
        }
        RunResult wrong = run_with(day, {"--list", "--day", "2027-02-30"}, when, env);
        EXPECT_EQ(wrong.exit_code, 2);
        EXPECT_EQ(wrong.err, "zelk: not a date YYYY-MM-DD '2027-02-30' after --list (zelk --help lists the options)\n");

        RunResult check = run_with(day, {"--check"}, when, env);
        EXPECT_NE(check.out.find(std::to_string(expected.size()) + " days kept, " + date_of(expected.front()) +
                                 " to " + date_of(expected.back())),
                  std::string::npos)
            << check.out;
    }
}

// With ZELK_KEEP_DAYS=0 nothing is kept beyond what yesterday's bulletins
// need: a day's log goes once its list is written, and stays while the
// list waits. A setting that cannot be read stops every run before it
// changes anything.
TEST(KeptDays, NoneKeptBeyondTheBulletinsAndASettingThatCannotBeRead)
{
    DayBoard day;
    const std::int64_t first = midnight_of(2027, 1, 1);
    day.install(first);
    std::map<std::string, std::optional<std::string>> none = {{"ZELK_KEEP_DAYS", "0"}};
    ASSERT_EQ(day.call("ANN ALPHA", at(first, "10:00:00"), {}, none).exit_code, 0);
    std::filesystem::create_directory(day.board.file("YESTER.ASC"));  // the list cannot be written
    ASSERT_EQ(day.call("BOB BRAVO", at(first + day_seconds, "10:00:00"), {}, none).exit_code, 0);
    EXPECT_EQ(day.board.read("Z270101.OLD"), day.record("ANN ALPHA", 1));
    std::filesystem::remove_all(day.board.file("YESTER.ASC"));
    ASSERT_EQ(day.call("CAT CHARLIE", at(first + day_seconds, "11:00:00"), {}, none).exit_code, 0);
    EXPECT_EQ(day.yesterday(), yesterday_ascii7({day.listed("ANN ALPHA", 1)}));
    EXPECT_FALSE(day.board.exists("Z270101.OLD"));

    const std::string before = day.log();
    for (const char* bad : {"x", "-1", "36601", "99999999999"}) {
        SCOPED_TRACE(bad);
        RunResult r = day.call("DAN DELTA", at(first + 2 * day_seconds, "10:00:00"), {}, {{"ZELK_KEEP_DAYS", bad}});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(std::string("ZELK_KEEP_DAYS='") + bad + "'"), std::string::npos) << r.err;
        EXPECT_EQ(day.log(), before);
        EXPECT_FALSE(day.board.exists("Z270102.OLD"));
    }
}

// The board's day is kept already while ZELK.DAY still names it, which no
// run of this program leaves (the next day is marked before a log is kept):
// what this node reads is older than the folder, or the file was put there
// by hand. The run reads the day again for a bounded while, then counts the
// call into the board's current log, turns nothing, touches neither file,
// and says so; --check reports it.
TEST(KeptDays, ADayKeptAlreadyIsNeverTurnedASecondTime)
{
    DayBoard day;
    const std::int64_t dec21 = midnight_of(2026, 12, 21);
    day.install(dec21);
    const std::string board_day = stamp_text(dec21) + " @node-a\r\n";
    day.board.write("ZELK.DAY", board_day);
    const std::string kept = day.record("ANN ALPHA", 1) + day.record("BOB BRAVO", 1);
    day.board.write("Z261221.OLD", kept);
    const std::string today = day.record("CAT CHARLIE", 1);
    day.board.write("ZELK.DAT", today);
    RunResult r = day.call("DAN DELTA", "2026-12-22 00:00:05");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "zelk: this folder does not show other machines' writes at once: ZELK.DAY still says 2026-12-21 "
                     "while that day is kept already as Z261221.OLD; the day is not turned again, and the call goes "
                     "into the board's current log: " +
                         day.board.file("ZELK.DAY") + "\n");
    EXPECT_EQ(day.log(), today + day.record("DAN DELTA", 1));
    EXPECT_EQ(day.board.read("Z261221.OLD"), kept);
    EXPECT_EQ(day.board.read("ZELK.DAY"), board_day);
    EXPECT_FALSE(day.board.exists("YESTER.ASC"));
    RunResult check = day.check("2026-12-22 00:00:10");
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_NE(check.out.find("that day is kept\n                        already as Z261221.OLD"), std::string::npos) << check.out;
}

// Pruning deletes, so it never rests on one node's clock alone: a node
// whose clock runs months ahead turns the day to its date, but the kept
// days are pruned by their age on the day after the board's last day, as
// any turn of that day would have pruned them.
TEST(KeptDays, AClockFarAheadPrunesNoMoreThanTheNextDayWould)
{
    DayBoard day;
    const std::int64_t dec21 = midnight_of(2026, 12, 21);
    day.install(dec21);
    day.board.write("ZELK.DAY", day_line(dec21));
    const std::string old_day = day.record("ANN ALPHA", 1);
    for (const char* name : {"Z261120.OLD", "Z261201.OLD", "Z261220.OLD"})
        day.board.write(name, old_day);
    const std::string dec21_log = day.record("BOB BRAVO", 1);
    day.board.write("ZELK.DAT", dec21_log);
    RunResult ahead = day.call("CAT CHARLIE", "2027-07-09 10:00:00");
    EXPECT_EQ(ahead.exit_code, 0) << ahead.err;
    // The 20th of November is older than 31 days before the 22nd of December.
    EXPECT_FALSE(day.board.exists("Z261120.OLD"));
    EXPECT_EQ(day.board.read("Z261201.OLD"), old_day);
    EXPECT_EQ(day.board.read("Z261220.OLD"), old_day);
    EXPECT_EQ(day.board.read("Z261221.OLD"), dec21_log);
}

}  // namespace
}  // namespace zelk::test
