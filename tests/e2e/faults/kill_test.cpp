// Runs killed at random moments (kill -9, as a power cut or a hung node
// being shot would end them) during a day of many calls: the log stays in
// whole records, or the next new caller puts it straight; every call whose
// run ended with code 0 is counted, and no call is counted twice; the
// bulletins are always whole. And the first call of a day killed during the
// change of day: the next call finishes the turn.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/reliability_nodes.h"

namespace zelk::test {
namespace {

using Clock = std::chrono::steady_clock;

// Kills that fall anywhere in [0, span) of a run; span follows the runs
// (shorter after a run that ended first, longer after a kill), so that a
// steady share of them land inside the run whatever this machine's speed.
struct RandomKills {
    std::mt19937 random;
    double span;        // microseconds
    double step = 0.1;  // how far span moves after each run
    int kills = 0;

    // The run's exit code: 0 when it ended before the kill.
    int shoot(pid_t run)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (static_cast<unsigned>(span) + 1)));
        ::kill(run, SIGKILL);  // a run that has ended already is a zombie until waited for
        int code = Lan::wait(run);
        if (code == 0) {
            span *= 1 - step;
        } else {
            EXPECT_EQ(code, 128 + SIGKILL);
            ++kills;
            span *= 1 + step;
        }
        return code;
    }
};

// A whole bulletin ends with its totals box and an empty line.
bool whole_bulletin(const std::string& bulletin)
{
    return bulletin.size() > 5 && bulletin.compare(bulletin.size() - 5, 5, "+\r\n\r\n") == 0 &&
           bulletin.find("Total Calls Today ") != std::string::npos;
}

TEST(Kill, RunsKilledAtRandomMomentsLoseNoCompletedCall)
{
    Lan lan(1, default_config());
    ConfigRecord cfg = default_config();
    cfg.last_run_day = utc_midnight(2026, 12, 20);
    std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", (lan.lan.root() + "/TODAY.TXT").c_str());
    cfg.ascii_bits = '7';
    lan.lan.install(cfg);

    // Callers of the morning fill most of the log's first page, so that the
    // records of the day's callers straddle a page boundary: a kill can cut
    // a write there.
    std::string morning;
    for (int i = 0; i < 60; ++i)
        morning += caller_record("MORNING " + std::to_string(i), "Early Town", 3, 1);
    lan.lan.write("ZELK.DAT", morning);
    std::vector<std::string> callers;
    for (int i = 0; i < 90; ++i)
        callers.push_back("CALLER " + std::to_string(i));
    for (const std::string& who : callers)
        lan.count_call(who);

    // How long one run takes here, so that kills fall all over a run.
    Clock::duration longest{};
    for (int i = 0; i < 3; ++i) {
        lan.count_call(callers[0]);
        lan.caller(0, callers[0]);
        Clock::time_point start = Clock::now();
        ASSERT_EQ(lan.run(0, "2026-12-20 09:00:00"), 0);
        longest = std::max(longest, Clock::now() - start);
    }
    std::map<std::string, int> completed, killed;
    completed[callers[0]] = 3;
    // About half of the runs are killed.
    RandomKills shots{std::mt19937(20261220),
                      static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(longest).count()), 0.05};
    std::mt19937& random = shots.random;
    const int runs = 300;
    int torn = 0;
    for (int i = 0; i < runs; ++i) {
        // Returning callers mostly, now and then a new one.
        const std::string& who = callers[random() % 8 == 0 ? random() % callers.size() : random() % 12];
        lan.count_call(who);
        lan.caller(0, who);
        pid_t run = lan.start(0, "2026-12-20 10:00:00");
        int code = shots.shoot(run);
        ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << "run " << i;
        ++(code == 0 ? completed : killed)[who];

        std::string log = lan.lan.read("ZELK.DAT");
        if (log.size() % 66 != 0)
            ++torn;  // put straight by the next new caller, checked below
        if (lan.lan.exists("TODAY.TXT")) {
            EXPECT_TRUE(whole_bulletin(lan.lan.read("TODAY.TXT"))) << "run " << i;
        }
    }
    EXPECT_GT(shots.kills, runs / 10);
    EXPECT_GT(runs - shots.kills, runs / 10);

    // A caller new today puts a cut record straight: it goes at the last
    // record boundary.
    lan.count_call("LAST CALLER");
    lan.caller(0, "LAST CALLER");
    ASSERT_EQ(lan.run(0, "2026-12-20 23:00:00"), 0);
    ++completed["LAST CALLER"];
    std::string bytes = lan.lan.read("ZELK.DAT");
    ASSERT_EQ(bytes.size() % 66, 0u) << torn << " runs left a cut record";

    std::map<std::string, int> counted;
    for (const LoggedCaller& c : parse_log(bytes)) {
        EXPECT_EQ(counted.count(c.name), 0u) << c.name << " has two records";
        counted[c.name] = c.calls_today;
    }
    for (const auto& [who, times] : completed) {
        EXPECT_GE(counted[who], times) << who << ": a completed call is missing";
        EXPECT_LE(counted[who], times + killed[who]) << who << ": counted more often than called";
    }
    for (const auto& [who, times] : counted)
        if (who.rfind("MORNING ", 0) != 0) {
            EXPECT_TRUE(completed.count(who) || killed.count(who)) << who << " never called";
        }
    EXPECT_EQ(bytes.substr(0, morning.size()), morning);
    EXPECT_EQ(counted["LAST CALLER"], 1);
}

// The first call of a new day killed at random moments of the change of day,
// over a log long enough that the turn takes a while; each kill is followed
// by an ordinary call. However the turn was cut, the new day's log holds no
// caller of the old day and yesterday's bulletins are those a clean turn
// writes.
std::string without_cr(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The callers' names in the rows of a 7-bit ASCII bulletin, in order.
std::vector<std::string> listed_names(const std::string& bulletin)
{
    std::vector<std::string> names;
    std::istringstream lines(without_cr(bulletin));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 33 || line.compare(0, 4, "  | ") != 0 || line[32] != '|')
            continue;
        std::string name = line.substr(4, 28);
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

TEST(Kill, AChangeOfDayKilledAtRandomMomentsIsFinishedByTheNextCall)
{
    Lan lan(1, default_config());
    Board& board = lan.lan;
    ConfigRecord cfg = default_config();
    cfg.last_run_day = utc_midnight(2026, 12, 21);
    std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "%s", board.file("YEST.TXT").c_str());
    std::snprintf(cfg.yesterday_ansi_path, sizeof cfg.yesterday_ansi_path, "%s", board.file("YEST.ANS").c_str());
    std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", board.file("TODAY.TXT").c_str());
    cfg.ascii_bits = '7';
    std::vector<std::string> old_day;
    std::string old_log;
    for (int i = 0; i < 3000; ++i) {
        old_day.push_back("OLD CALLER " + std::to_string(i));
        old_log += caller_record(old_day.back(), "Old Town", static_cast<std::int16_t>(i % 500 + 1), 1);
    }
    lan.count_call("KILLED CALLER");
    lan.count_call("NEXT CALLER");
    auto fresh_board = [&] {
        board.install(cfg);
        board.write("ZELK.DAT", old_log);
        for (const char* name : {"ZELK.DAY", "Z261221.OLD", "YEST.TXT", "YEST.ANS", "TODAY.TXT"})
            ::unlink(board.file(name).c_str());
    };
    const char* first_call = "2026-12-22 00:00:30";
    const char* next_call = "2026-12-22 00:01:00";

    // A clean turn: how long it takes, and the bulletins it writes.
    fresh_board();
    lan.caller(0, "KILLED CALLER");
    Clock::time_point start = Clock::now();
    ASSERT_EQ(lan.run(0, first_call), 0);
    RandomKills shots{std::mt19937(20261222),
                      static_cast<double>(
                          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count())};
    lan.caller(0, "NEXT CALLER");
    ASSERT_EQ(lan.run(0, next_call), 0);
    const std::string clean_ascii = board.read("YEST.TXT"), clean_ansi = board.read("YEST.ANS");
    ASSERT_EQ(listed_names(clean_ascii), old_day);
    ASSERT_NE(clean_ascii.find("Total Calls Yesterday 3000 |"), std::string::npos);

    const int runs = 40;
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        fresh_board();
        lan.caller(0, "KILLED CALLER");
        pid_t run = lan.start(0, first_call);
        shots.shoot(run);
        lan.caller(0, "NEXT CALLER");
        ASSERT_EQ(lan.run(0, next_call), 0);

        std::set<std::string> today;
        for (const LoggedCaller& c : parse_log(board.read("ZELK.DAT")))
            today.insert(c.name);
        EXPECT_TRUE(today.count("NEXT CALLER"));
        today.erase("NEXT CALLER");
        today.erase("KILLED CALLER");  // counted, when killed after its count
        EXPECT_TRUE(today.empty()) << today.size() << " callers of the old day, first: " << *today.begin();
        EXPECT_TRUE(board.read("YEST.TXT") == clean_ascii) << "yesterday's ASCII bulletin differs";
        EXPECT_TRUE(board.read("YEST.ANS") == clean_ansi) << "yesterday's ANSI bulletin differs";
        EXPECT_TRUE(board.read("Z261221.OLD") == old_log) << "the old day is not kept whole";
        EXPECT_EQ(board.read("ZELK.DAY"), board_day_file(utc_midnight(2026, 12, 22)));
        for (const auto& entry : std::filesystem::directory_iterator(board.root())) {
            std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.rfind(".ZELK", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".TMP")
                << name << " left behind";
        }
    }
    EXPECT_GT(shots.kills, runs / 5);
    EXPECT_GT(runs - shots.kills, runs / 10);
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

bool temporary_of_ours(const std::string& name)
{
    return name.size() == 17 && name.rfind(".ZELK", 0) == 0 && name.compare(13, 4, ".TMP") == 0;
}

int temporaries_in(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += temporary_of_ours(entry.path().filename().string());
    return count;
}

// zelk CONFIG killed at random moments of a save: the program file is at
// every moment the one before the save or the one it saves, whole; a
// temporary a kill leaves goes at the next save.
TEST(Kill, ConfigurationSavesKilledAtRandomMomentsLeaveAWholeFileAndNoLeftovers)
{
    Board board;
    board.gt_cnf("\r\n");
    ConfigRecord cfg = default_config();
    board.install(cfg);
    const std::string program = read_file(ZELK_BINARY);
    const char* names[] = {"Night Owl", "Early Bird"};
    auto saved_with = [&](const char* name) {
        ConfigRecord r = cfg;
        std::memset(r.bbs_name, 0, sizeof r.bbs_name);  // the name field is zero-filled
        std::memcpy(r.bbs_name, name, std::strlen(name));
        return program + config_tail(r);
    };
    auto keys = [](const char* name) { return std::string("1") + name + "\r" + "S"; };

    // How long a save takes here, so that kills fall all over one.
    Clock::time_point start = Clock::now();
    ASSERT_EQ(board.run({"CONFIG"}, {}, keys(names[1])).exit_code, 0);
    ASSERT_TRUE(board.read("zelk") == saved_with(names[1]));
    RandomKills shots{std::mt19937(20261223),
                      static_cast<double>(
                          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count())};
    const int runs = 50;
    int left = 0;
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        std::string before = board.read("zelk");
        std::string target = saved_with(names[i % 2]);
        pid_t run = board.start({"CONFIG"}, {}, keys(names[i % 2]));
        int code = shots.shoot(run);
        std::string now = board.read("zelk");
        EXPECT_TRUE(now == before || now == target) << "a program file of " << now.size() << " bytes";
        if (code == 0) {
            EXPECT_TRUE(now == target);
        }
        int temporaries = temporaries_in(board.root());
        EXPECT_LE(temporaries, 1) << "the folder grows";
        left += temporaries;
    }
    EXPECT_GT(shots.kills, runs / 5);
    EXPECT_GT(runs - shots.kills, runs / 10);
    EXPECT_GT(left, 0) << "no kill fell inside a save";

    RunResult last = board.run({"CONFIG"}, {}, keys(names[0]));
    EXPECT_EQ(last.exit_code, 0) << last.err;
    EXPECT_TRUE(board.read("zelk") == saved_with(names[0]));
    EXPECT_EQ(temporaries_in(board.root()), 0);
}

}  // namespace
}  // namespace zelk::test
