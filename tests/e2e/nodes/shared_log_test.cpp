// Eight nodes logging calls on one shared ZELK.DAT at the same time: every
// call that a run reports as logged is in the log exactly once, each caller
// has one record, and the bulletin written last agrees with the log.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "e2e/reliability_nodes.h"

namespace zelk::test {
namespace {

ConfigRecord lan_config(const Board& lan)
{
    ConfigRecord r = default_config();
    r.last_run_day = utc_midnight(2026, 12, 20);  // no change of day in these runs
    std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", (lan.root() + "/TODAY.TXT").c_str());
    r.ascii_bits = '7';
    return r;
}

// The figure of the bulletin's "Total Calls Today" line.
int bulletin_total(const std::string& bulletin)
{
    std::size_t at = bulletin.find("Total Calls Today ");
    if (at == std::string::npos)
        return -1;
    return std::atoi(bulletin.c_str() + at + 18);
}

TEST(ReliabilityNodes, EightNodesCountEveryCallOnce)
{
    const int nodes = 8, calls_per_node = 50;
    const std::vector<std::string> callers = {"ANN ALPHA", "BOB BRAVO",  "CAT CHARLIE", "DAN DELTA",
                                              "EVE ECHO",  "FAY FOXTROT", "GUS GOLF",   "HAL HOTEL",
                                              "IDA INDIA", "JOE JULIET", "KIM KILO",   "LEO LIMA"};
    Lan lan(nodes, default_config());
    lan.lan.install(lan_config(lan.lan));  // the bulletin lies in the LAN folder
    for (const std::string& who : callers)
        lan.count_call(who);  // everyone is a known user before the first call

    std::mutex results_lock;
    std::map<std::string, int> logged, refused;
    std::map<int, int> codes;
    std::vector<std::thread> threads;
    for (int node = 0; node < nodes; ++node) {
        threads.emplace_back([&, node] {
            for (int call = 0; call < calls_per_node; ++call) {
                // Nodes share some callers and keep others to themselves.
                const std::string& who = call % 3 == 0 ? callers[static_cast<std::size_t>(call / 3 % 4)]
                                                       : callers[static_cast<std::size_t>(4 + (node + call) % 8)];
                lan.count_call(who);
                lan.caller(node, who);
                int code = lan.run(node, "2026-12-20 12:00:00");
                std::lock_guard<std::mutex> hold(results_lock);
                ++codes[code];
                if (code == 0)
                    ++logged[who];
                else
                    ++refused[who];
            }
        });
    }
    for (std::thread& t : threads)
        t.join();

    // 0: logged; 1: the count had not moved since a call another node
    // logged (incomplete logon). Nothing else.
    for (const auto& [code, times] : codes)
        EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << " " << times << " times";

    std::string bytes = lan.lan.read("ZELK.DAT");
    EXPECT_EQ(bytes.size() % 66, 0u);
    std::vector<LoggedCaller> log = parse_log(bytes);
    std::set<std::string> seen;
    int total = 0;
    for (const LoggedCaller& c : log) {
        EXPECT_TRUE(seen.insert(c.name).second) << c.name << " has two records";
        EXPECT_EQ(c.calls_today, logged[c.name]) << c.name;
        EXPECT_EQ(c.city, "City of " + c.name);
        total += c.calls_today;
    }
    for (const auto& [who, times] : logged)
        EXPECT_TRUE(seen.count(who)) << who << " was logged " << times << " times but has no record";
    int all_logged = 0;
    for (const auto& [who, times] : logged)
        all_logged += times;
    EXPECT_EQ(total, all_logged);
    EXPECT_GT(all_logged, nodes * calls_per_node / 2);  // most calls were real calls
    EXPECT_EQ(bulletin_total(lan.lan.read("TODAY.TXT")), total);
}

}  // namespace
}  // namespace zelk::test
