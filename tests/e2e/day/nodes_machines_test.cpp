// 24 nodes on one LAN data folder across two midnights, one of them on
// another machine (a host name of its own) whose clock is three days
// behind. Every call a run counted is in exactly one day's list, the list
// of the day it was made on (yesterday's bulletin written at each midnight,
// or the last day's log), and each day turns once: the behind machine's
// calls count into the board's current day and never turn it back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "e2e/reliability_day.h"

namespace zelk::test {
namespace {

// A name GTUSER.BBS can carry: first "N07", last "P2C03".
std::string call_name(int node, int phase, int call)
{
    char text[32];
    std::snprintf(text, sizeof text, "N%02d P%dC%02d", node, phase, call);
    return text;
}

TEST(ReliabilityNodesMachines, TwentyFourNodesAcrossTwoMidnightsWithOneMachineThreeDaysBehindLoseNoCall)
{
    if (auto why = cannot_set_host_name())
        GTEST_SKIP() << *why;
    const int nodes = 24, calls_per_phase = 8, behind = 23;
    const char* const dates[] = {"2026-12-20", "2026-12-21", "2026-12-22"};
    const char* const behind_dates[] = {"2026-12-17", "2026-12-18", "2026-12-19"};
    const char* const start_times[] = {"23:50", "00:00", "00:00"};  // the last minutes of the first day

    ConfigRecord cfg = default_config();
    cfg.last_run_day = stored_stamp(midnight_of(2026, 12, 19));
    cfg.ascii_bits = '7';
    Lan lan(nodes, cfg);
    std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "%s",
                  lan.lan.file("YESTER.ASC").c_str());
    lan.lan.install(cfg);

    // Every caller is a user who calls once: a counted call is one record.
    std::string users;
    users += user_record('1', {"SEED CALLER", "Seed Town", 1, 'A'});
    for (int phase = 0; phase < 3; ++phase)
        for (int node = 0; node < nodes; ++node)
            for (int call = 0; call < calls_per_phase; ++call)
                users += user_record('1', {call_name(node, phase, call), "Town", 1, 'A'});
    lan.lan.write("USER.CTL", users);

    // The board's first day, before the nodes start: ZELK.DAY exists.
    lan.caller(0, "SEED CALLER");
    ASSERT_EQ(lan.run(0, std::string(dates[0]) + " 21:00:00"), 0);

    std::mutex results_lock;
    std::map<std::string, int> phase_of;       // counted calls
    std::set<std::string> not_counted;
    std::map<int, int> codes;
    phase_of["SEED CALLER"] = 0;
    int behind_counted = 0;
    std::vector<std::string> lists;  // the list of each day, as published at the next midnight

    for (int phase = 0; phase < 3; ++phase) {
        std::vector<std::thread> threads;
        for (int node = 0; node < nodes; ++node) {
            threads.emplace_back([&, node, phase] {
                for (int call = 0; call < calls_per_phase; ++call) {
                    std::string who = call_name(node, phase, call);
                    lan.caller(node, who);
                    char when[32];
                    std::snprintf(when, sizeof when, "%s %s:%02d",
                                  node == behind ? behind_dates[phase] : dates[phase], start_times[phase], call * 7);
                    int code;
                    if (node == behind) {
                        ChildProgram program{lan.lan.program(),
                                             {},
                                             std::filesystem::path(lan.node_file(node, "GT.CNF")).parent_path(),
                                             {{"GTPATH", std::filesystem::path(lan.node_file(node, "GT.CNF"))
                                                             .parent_path()
                                                             .string()},
                                              {"ZELK_NOW", std::string(when)},
                                              {"TZ", "UTC"},
                                              {"ZELK_LOCK_WAIT", "60000"}}};
                        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                        code = Lan::wait(start_child(ChildSetup{std::nullopt, "behind-machine", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, program, null, null));
                        ::close(null);
                    } else {
                        // A loaded machine may keep a lock longer than the
                        // usual wait: no call is to be lost for that here.
                        code = lan.run(node, when, {{"ZELK_LOCK_WAIT", "60000"}});
                    }
                    std::lock_guard<std::mutex> hold(results_lock);
                    ++codes[code];
                    if (code == 0) {
                        phase_of[who] = phase;
                        behind_counted += node == behind;
                    } else {
                        not_counted.insert(who);
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        if (phase > 0)
            lists.push_back(lan.lan.exists("YESTER.ASC") ? lan.lan.read("YESTER.ASC") : "");
    }
    std::vector<std::string> last_day;
    for (const LoggedCaller& c : parse_log(lan.lan.read("ZELK.DAT")))
        last_day.push_back(c.name);

    std::vector<std::vector<std::string>> listed = {names_listed(lists.at(0)), names_listed(lists.at(1)), last_day};
    std::map<std::string, std::vector<int>> found_in;
    for (int day = 0; day < 3; ++day)
        for (const std::string& name : listed[static_cast<std::size_t>(day)])
            found_in[name].push_back(day);

    // A call of the machine behind made before any other node has turned
    // the day of its phase is counted in the day the board is still on: its
    // clock cannot tell. It must still be in exactly one list, that one or
    // its phase's; every other node's call is in its phase's day.
    std::set<std::string> behind_calls;
    for (int phase = 0; phase < 3; ++phase)
        for (int call = 0; call < calls_per_phase; ++call)
            behind_calls.insert(call_name(behind, phase, call));
    int lost = 0;
    for (const auto& [who, phase] : phase_of) {
        const std::vector<int>& in = found_in[who];
        bool behind_before_turn = behind_calls.count(who) && phase > 0 && in == std::vector<int>{phase - 1};
        if (in != std::vector<int>{phase} && !behind_before_turn) {
            ++lost;
            if (lost <= 10)
                ADD_FAILURE() << who << " (day " << phase << ") is in " << in.size() << " lists"
                              << (in.empty() ? "" : ", first day " + std::to_string(in[0]));
        }
    }
    for (const std::string& who : not_counted)
        EXPECT_TRUE(found_in[who].empty()) << who << " was not counted but is listed";
    const int counted = static_cast<int>(phase_of.size());
    EXPECT_LE(lost * 1000, counted) << lost << " of " << counted << " counted calls are not in their day's list";
    for (const auto& [code, times] : codes)
        EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << " " << times << " times";
    EXPECT_GT(counted, nodes * calls_per_phase * 3 * 99 / 100) << "calls not counted";
    EXPECT_EQ(behind_counted, calls_per_phase * 3) << "the machine behind had calls not counted";
    EXPECT_EQ(lan.lan.read("ZELK.DAY"), day_line(midnight_of(2026, 12, 22)));
}

}  // namespace
}  // namespace zelk::test
