// A lock that the system refuses for a reason other than another holder (an
// I/O error, a handle a network folder lost) is never taken for a lock: the
// run says so and counts nothing, as for any file it cannot use. A file
// system that keeps no locks at all is told apart and used as before.
#include <gtest/gtest.h>

#include "e2e/reliability_day.h"
#include "support/fault_shim.h"

namespace zelk::test {
namespace {

TEST(FailedLocks, ALockTheSystemRefusesIsToldAndNothingIsCounted)
{
    struct Case {
        const char* label;
        const char* file;
        const char* error;
        const char* when;  // the 21st is the board's day; the 22nd turns it
        const char* told;
    } cases[] = {
        {"the log's lock, EIO", "ZELK.DAT", "EIO", "2026-12-21 10:00:00",
         "cannot open the caller log: PATH/ZELK.DAT: Input/output error"},
        {"the log's lock, a stale handle", "ZELK.DAT", "ESTALE", "2026-12-21 10:00:00",
         "cannot open the caller log: PATH/ZELK.DAT: Stale file handle"},
        {"the board's day's lock at a change of day", "ZELK.DAY", "ESTALE", "2026-12-22 10:00:00",
         "cannot lock the board's day: PATH/ZELK.DAY: Stale file handle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DayBoard day;
        const std::int64_t dec21 = midnight_of(2026, 12, 21);
        day.install(dec21);
        day.board.write("ZELK.DAY", day_line(dec21));
        const std::string log = day.record("ANN ALPHA", 1);
        day.board.write("ZELK.DAT", log);
        RunResult r = day.call("BOB BRAVO", c.when, {}, with_fault("lock", c.file, c.error));
        EXPECT_EQ(r.exit_code, 1) << r.err;
        std::string told = c.told;
        told.replace(told.find("PATH"), 4, day.board.root());
        EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
        EXPECT_EQ(day.log(), log);
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec21));
        EXPECT_FALSE(day.board.exists("Z261221.OLD"));

        RunResult next = day.run(c.when);
        EXPECT_EQ(next.exit_code, 0) << next.err;
    }
}

// An NFS mount without its lock service answers ENOLCK: such a board is used
// unlocked rather than counting no call at all.
TEST(FailedLocks, AFileSystemWithoutLocksIsUsedUnlocked)
{
    DayBoard day;
    const std::int64_t dec21 = midnight_of(2026, 12, 21);
    day.install(dec21);
    day.board.write("ZELK.DAY", day_line(dec21));
    RunResult r = day.call("ANN ALPHA", "2026-12-21 10:00:00", {}, with_fault("lock", "ZELK.DAT", "ENOLCK"));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(day.log(), day.record("ANN ALPHA", 1));
}

}  // namespace
}  // namespace zelk::test
