// The kept days' own file operations made to fail: the sysop's acceptance of
// a date, the listing of kept days, and the pruning at a change of day.
// Each failure is told with its file and reason; nothing a caller counted
// is lost, and the next normal run finishes what was left.
#include <gtest/gtest.h>

#include "e2e/reliability_day.h"
#include "support/fault_shim.h"

namespace zelk::test {
namespace {

const std::int64_t dec21 = midnight_of(2026, 12, 21);
const std::int64_t dec22 = midnight_of(2026, 12, 22);

RunEnvironment at(RunEnvironment env, const char* when)
{
    env["ZELK_NOW"] = when;
    env["TZ"] = "UTC";
    return env;
}

// A board put three days ahead by a clock, now set right on the 22nd: the
// 21st and the 24th are kept, the 25th's log holds two calls.
struct AheadBoard {
    DayBoard day;
    AheadBoard()
    {
        day.install(dec21);
        EXPECT_EQ(day.call("ANN ALPHA", "2026-12-21 10:00:00").exit_code, 0);
        EXPECT_EQ(day.call("BOB BRAVO", "2026-12-24 10:00:00").exit_code, 0);
        EXPECT_EQ(day.call("CAT CHARLIE", "2026-12-25 10:00:00").exit_code, 0);
        EXPECT_EQ(day.call("DAN DELTA", "2026-12-22 10:00:00").exit_code, 0);
    }
    RunResult accept(const RunEnvironment& env = {}) const
    {
        return run_on_board(day.board, {}, {"--accept-date"}, at(env, "2026-12-22 10:05:00"));
    }
};

TEST(KeptDayFaults, AnAcceptanceThatFailsChangesNoDayAndTheNextOneFinishes)
{
    struct Case {
        const char* label;
        const char* faults;
        int code;
    } cases[] = {
        {"the rename of the day kept ahead fails", "rename@Z261224.OLD:*:EIO", 1},
        {"the rename is refused", "rename@Z261224.OLD:*:EPERM", 1},
        {"the rename took place but its reply was lost", "rename@Z261224.OLD:*:ENOENT:done", 0},
        {"ZELK.DAY cannot be written", "write@ZELK.DAY:*:ENOSPC", 1},
        {"ZELK.DAY cannot be read", "read@ZELK.DAY:*:EIO", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AheadBoard b;
        const std::string log = b.day.log();
        const std::string day_before = b.day.board.read("ZELK.DAY");
        RunResult failed = b.accept(with_fault_rules(c.faults));
        EXPECT_EQ(failed.exit_code, c.code) << failed.err;
        if (c.code != 0) {
            EXPECT_FALSE(failed.err.empty());
            EXPECT_EQ(b.day.board.read("ZELK.DAY"), day_before);
        }
        EXPECT_EQ(b.day.log(), log);
        RunResult again = b.accept();
        EXPECT_EQ(again.exit_code, 0) << again.err;
        EXPECT_EQ(b.day.board.read("ZELK.DAY"), day_line(dec22));
        EXPECT_EQ(b.day.board.read("Z261224.AHD"), b.day.record("BOB BRAVO", 1));
        EXPECT_FALSE(b.day.board.exists("Z261224.OLD"));
        EXPECT_EQ(b.day.board.read("Z261221.OLD"), b.day.record("ANN ALPHA", 1));
        EXPECT_EQ(b.day.log(), log);
    }
}

TEST(KeptDayFaults, AKeptDayThatCannotBeReadIsNoShortList)
{
    DayBoard day;
    day.install(dec21);
    ASSERT_EQ(day.call("ANN ALPHA", "2026-12-21 10:00:00").exit_code, 0);
    ASSERT_EQ(day.call("BOB BRAVO", "2026-12-22 10:00:00").exit_code, 0);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--list", "--day", "2026-12-21"}, {"--list", "--days"}}) {
        SCOPED_TRACE(args.back());
        RunResult r =
            run_on_board(day.board, {}, args, at(with_fault_rules("read@Z261221.OLD:*:EIO"), "2026-12-22 11:00:00"));
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zelk: cannot read the kept day: " + day.board.file("Z261221.OLD") +
                             ": Input/output error\n");
    }
}

TEST(KeptDayFaults, AKeptDayThatCannotBePrunedStaysForTheNextTurn)
{
    DayBoard day;
    day.install(dec21);
    day.board.write("ZELK.DAY", day_line(dec21));
    const std::string old_day = day.record("ANN ALPHA", 1);
    day.board.write("Z261101.OLD", old_day);
    RunResult turn = day.call("BOB BRAVO", "2026-12-22 10:00:00", {}, with_fault_rules("unlink@Z261101.OLD:*:EIO"));
    EXPECT_EQ(turn.exit_code, 0) << turn.err;
    EXPECT_NE(turn.err.find("could not be removed"), std::string::npos) << turn.err;
    EXPECT_NE(turn.err.find("Z261101.OLD"), std::string::npos) << turn.err;
    EXPECT_EQ(day.log(), day.record("BOB BRAVO", 1));
    EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
    EXPECT_EQ(day.board.read("Z261101.OLD"), old_day);
    ASSERT_EQ(day.call("CAT CHARLIE", "2026-12-23 10:00:00").exit_code, 0);
    EXPECT_FALSE(day.board.exists("Z261101.OLD"));
}

}  // namespace
}  // namespace zelk::test
