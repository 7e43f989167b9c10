// Runs killed at random moments (kill -9, as a power cut or a hung node
// being shot would end them) during a day of many calls: the log stays in
// whole records, or the next new caller puts it straight; every call whose
// run ended with code 0 is counted, and no call is counted twice; the
// bulletins are always whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "reliability_nodes.h"

namespace zelk::test {
namespace {

using Clock = std::chrono::steady_clock;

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
    // Kills fall anywhere in [0, span); span follows the runs, so that about
    // half of them are killed whatever this machine's speed.
    double span = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(longest).count());

    std::mt19937 random(20261220);
    const int runs = 300;
    int kills = 0, torn = 0;
    for (int i = 0; i < runs; ++i) {
        // Returning callers mostly, now and then a new one.
        const std::string& who = callers[random() % 8 == 0 ? random() % callers.size() : random() % 12];
        lan.count_call(who);
        lan.caller(0, who);
        pid_t run = lan.start(0, "2026-12-20 10:00:00");
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (static_cast<unsigned>(span) + 1)));
        ::kill(run, SIGKILL);  // a run that has ended already is a zombie until waited for
        int code = Lan::wait(run);
        if (code == 0) {
            ++completed[who];
            span *= 0.95;
        } else {
            span *= 1.05;
            ASSERT_EQ(code, 128 + SIGKILL) << "run " << i;
            ++killed[who];
            ++kills;
        }

        std::string log = lan.lan.read("ZELK.DAT");
        if (log.size() % 66 != 0)
            ++torn;  // put straight by the next new caller, checked below
        if (lan.lan.exists("TODAY.TXT")) {
            EXPECT_TRUE(whole_bulletin(lan.lan.read("TODAY.TXT"))) << "run " << i;
        }
    }
    EXPECT_GT(kills, runs / 10);
    EXPECT_GT(runs - kills, runs / 10);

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

}  // namespace
}  // namespace zelk::test
