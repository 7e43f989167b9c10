// Six nodes on one data folder across two midnights, as boards run: every
// node under one host name (machines' names are not unique), one node's
// zone five hours west of the others, and one node whose clock runs three
// days ahead until it is set right and the sysop accepts the date. Rounds
// of calls start on all nodes at once. What must hold: every call that
// ended with 0 is in exactly one day's list (a kept day, a day renamed
// aside by the sysop's acceptance, or today's log), and the board's day
// never goes back but by the sysop's word.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <set>

#include "reliability_day.h"

namespace zelk::test {
namespace {

constexpr std::int64_t hour = 3600;
constexpr std::int64_t day_seconds = 24 * hour;

// The board's day as ZELK.DAY holds it, as a date; 0 for none.
int board_date(const Board& lan)
{
    if (!lan.exists("ZELK.DAY"))
        return 0;
    std::string text = lan.read("ZELK.DAY");
    std::time_t stamp = static_cast<std::time_t>(std::stoll(text.substr(0, text.find_first_of(" \r"))));
    std::tm tm{};
    ::gmtime_r(&stamp, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

bool is_day_list(const std::string& name)
{
    return name == "ZELK.DAT" ||
           (name.size() == 11 && name[0] == 'Z' && (name.substr(7) == ".OLD" || name.substr(7) == ".AHD"));
}

TEST(BoardDaySoak, SixNodesAcrossTwoMidnightsKeepEveryCallInOneDaysList)
{
    ConfigRecord cfg = default_config();
    cfg.last_run_day = 0;
    Lan lan(6, cfg);
    struct Node {
        const char* zone;
        std::int64_t ahead;  // how far its clock is ahead until it is set right
    };
    const Node nodes[] = {{"UTC0", 0}, {"UTC0", 0}, {"UTC0", 0}, {"UTC0", 0}, {"EST5", 0}, {"UTC0", 3 * day_seconds}};
    const std::int64_t start = midnight_of(2027, 3, 1) + 20 * hour;
    const std::int64_t set_right = midnight_of(2027, 3, 2) + 12 * hour;
    const std::int64_t end = midnight_of(2027, 3, 3) + 6 * hour;
    std::mt19937 pick(20270301);
    const std::vector<std::string> callers = {"ANN ALPHA", "BOB BRAVO",  "CAT CHARLIE", "DAN DELTA",
                                              "EVE ECHO",  "FAY FOXTROT", "GUS GOLF",   "HAL HOTEL",
                                              "IVY INDIA", "JON JULIET", "KIT KILO",    "LEO LIMA"};
    std::map<std::string, int> counted;  // calls that ended with 0, per caller
    int previous_day = 0;
    bool accepted = false;
    int rounds = 0;
    for (std::int64_t now = start; now < end; now += 20 * 60, ++rounds) {
        if (!accepted && now >= set_right + 5 * 60) {
            // The sysop sees the line on standard error and accepts the date.
            std::string node_folder = lan.node_file(0, "GT.CNF");
            node_folder.resize(node_folder.size() - 6);
            RunResult taken = run_on_board(lan.lan, {}, {"--accept-date"},
                                           {{"GTPATH", node_folder},
                                            {"ZELK_NOW", "@" + std::to_string(now)},
                                            {"TZ", "UTC0"}});
            ASSERT_EQ(taken.exit_code, 0) << taken.err;
            accepted = true;
            previous_day = board_date(lan.lan);
            EXPECT_EQ(previous_day, 20270302) << taken.out;
        }
        std::vector<std::pair<std::string, pid_t>> started;
        for (int n = 0; n < 6; ++n) {
            std::string who = callers[pick() % callers.size()];
            lan.count_call(who);
            lan.caller(n, who);
            std::int64_t clock = now + (now < set_right ? nodes[n].ahead : 0) + static_cast<std::int64_t>(pick() % 60);
            started.emplace_back(who, lan.start(n, "@" + std::to_string(clock), {{"TZ", nodes[n].zone}}));
        }
        for (auto& [who, pid] : started) {
            int code = Lan::wait(pid);
            ASSERT_TRUE(code == 0 || code == 1) << who << " ended with " << code;
            if (code == 0)
                ++counted[who];
        }
        int today = board_date(lan.lan);
        EXPECT_GE(today, previous_day) << "the board's day went back at round " << rounds;
        previous_day = today;
    }
    ASSERT_TRUE(accepted);

    // Every counted call once, in some day's list.
    std::map<std::string, int> listed;
    std::set<std::string> lists;
    for (const std::string& name : names_in(lan.lan.root())) {
        if (!is_day_list(name))
            continue;
        lists.insert(name);
        for (const LoggedCaller& c : parse_log(lan.lan.read(name)))
            listed[c.name] += c.calls_today;
    }
    EXPECT_EQ(listed, counted) << "lists: " << lists.size();
    // The days as they went: the 1st until the node ahead turned to its 4th
    // and 5th, set aside at the acceptance; then the 2nd; and the 3rd today.
    for (const char* name : {"Z270301.OLD", "Z270304.AHD", "Z270302.OLD"})
        EXPECT_TRUE(lists.count(name)) << name;
    EXPECT_EQ(board_date(lan.lan), 20270303);
    for (const std::string& name : names_in(lan.lan.root()))
        EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".TMP") << name << " left behind";
}

}  // namespace
}  // namespace zelk::test
