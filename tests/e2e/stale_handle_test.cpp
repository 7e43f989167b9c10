// A network folder that loses track of an open file answers a read with
// "Stale file handle" (ESTALE). The built program, run under the fault shim,
// meets it on a read of the caller log: once, it opens the log again under
// the lock it holds and counts the call; twice running, the call is not
// counted and the run ends with 1, never 0.
#include <gtest/gtest.h>

#include <sstream>

#include "reliability_day.h"
#include "support/fault_shim.h"

namespace zelk::test {
namespace {

const std::string stale = std::to_string(ESTALE);

// The numbers of the reads, among all the run's counted reads, made on `path`.
std::vector<unsigned long> reads_of(const std::string& trace, const std::string& path)
{
    std::vector<unsigned long> out;
    std::istringstream lines(trace);
    std::string kind, file;
    unsigned long n = 0;
    while (lines >> kind >> n && std::getline(lines >> std::ws, file))
        if (kind == "read" && file == path)
            out.push_back(n);
    return out;
}

struct StaleHandle : ::testing::Test {
    DayBoard day;
    const char* when = "2026-12-20 10:00:00";
    void SetUp() override
    {
        day.install(midnight_of(2026, 12, 20));
        day.call("ANN ALPHA", when);  // the log holds a caller, ZELK.DAY the day
    }
};

TEST_F(StaleHandle, OnTheLogsReadTheCallIsCountedThroughAFreshOpenOrNotAtAll)
{
    const std::string log = day.board.file("ZELK.DAT");
    FaultShim shim(day.board.root());
    day.next_call("BOB BRAVO");
    std::map<std::string, std::optional<std::string>> env{{"ZELK_NOW", when}, {"TZ", "UTC"}};
    const std::string before = day.log();
    ASSERT_EQ(run_on_board(day.board, {}, {}, shim.counting(env)).exit_code, 0);
    std::vector<unsigned long> reads = reads_of(shim.trace(), log);
    ASSERT_FALSE(reads.empty()) << shim.trace();
    const std::string counted = before + day.record("BOB BRAVO", 1);
    ASSERT_EQ(day.log(), counted);

    // The same call again, from the log as it was, the first read of the
    // log failing: counted once all the same.
    day.board.write("ZELK.DAT", before);
    RunResult once = run_on_board(day.board, {}, {}, shim.failing("read", reads[0], stale, env));
    EXPECT_EQ(once.exit_code, 0) << once.err;
    EXPECT_EQ(shim.report().injected.size(), 1u);
    EXPECT_EQ(day.log(), counted);

    // That read and the one through the fresh open both failing.
    day.board.write("ZELK.DAT", before);
    std::string rules = "read:" + std::to_string(reads[0]) + ":" + stale + ",read:" +
                        std::to_string(reads[0] + 1) + ":" + stale;
    RunResult twice = run_on_board(day.board, {}, {}, shim.with_rules(rules, env));
    EXPECT_EQ(twice.exit_code, 1) << twice.err;
    EXPECT_NE(twice.err.find("Stale file handle"), std::string::npos) << twice.err;
    EXPECT_EQ(day.log(), before);

    // The folder answers part of the first read and loses the file on the
    // rest of it: a read cut short by a lost handle is one as well.
    day.board.write("ZELK.DAT", before);
    rules = "read:" + std::to_string(reads[0]) + ":SHORT,read:" + std::to_string(reads[0] + 1) + ":" + stale;
    RunResult partly = run_on_board(day.board, {}, {}, shim.with_rules(rules, env));
    EXPECT_EQ(partly.exit_code, 0) << partly.err;
    EXPECT_EQ(shim.report().injected.size(), 2u);
    EXPECT_EQ(day.log(), counted);
}

}  // namespace
}  // namespace zelk::test
