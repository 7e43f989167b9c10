// Every step of the change of day checks its result. The day's log is kept
// under its own day (Z<YYMMDD>.OLD) whatever happens after; yesterday's
// bulletins that cannot be written keep the LIST in ZELK.DAY until they can
// (the call itself goes on); a list still pending when the next day comes
// gives way to the next day's, every day staying kept; a keep or ZELK.DAY
// write that fails stops the turn where it is, and the next run finishes it.
// Each fault is followed by a normal run: every counted caller in exactly
// one day's list, yesterday's bulletin equal to that day's log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "e2e/reliability_day.h"
#include "support/fault_shim.h"
#include "support/small_disk.h"

namespace zelk::test {
namespace {

const std::int64_t dec19 = midnight_of(2026, 12, 19);
const std::int64_t dec21 = midnight_of(2026, 12, 21);
const std::int64_t dec22 = midnight_of(2026, 12, 22);
const std::int64_t dec23 = midnight_of(2026, 12, 23);

// A board whose last day (the 21st) logged ANN once and BOB twice.
struct YesterdaysBoard {
    DayBoard day;
    std::string log;
    std::vector<ListedCaller> listed;
    explicit YesterdaysBoard(std::int64_t last_day = dec21)
    {
        day.install(last_day);
        day.board.write("ZELK.DAY", stamp_text(last_day) + "\r\n");
        log = day.record("ANN ALPHA", 1) + day.record("BOB BRAVO", 2);
        listed = {day.listed("ANN ALPHA", 1), day.listed("BOB BRAVO", 2)};
        day.board.write("ZELK.DAT", log);
    }
};

bool pending_list(const DayBoard& day, std::int64_t midnight)
{
    std::string text = day.board.exists("ZELK.DAY") ? day.board.read("ZELK.DAY") : "";
    return text.rfind(stamp_text(midnight) + " LIST", 0) == 0;
}

struct BulletinFault {
    const char* label;
    std::function<void(DayBoard&)> make;
    std::function<void(DayBoard&)> clear;
    std::map<std::string, std::optional<std::string>> env;  // of the runs while it holds
};

std::vector<BulletinFault> bulletin_faults()
{
    return {
        {"a folder under YESTER.ASC's name",
         [](DayBoard& d) { std::filesystem::create_directory(d.board.file("YESTER.ASC")); },
         [](DayBoard& d) { std::filesystem::remove_all(d.board.file("YESTER.ASC")); },
         {}},
        {"YESTER.ASC cannot take its new bytes (EIO at the rename)", [](DayBoard&) {}, [](DayBoard&) {},
         with_fault("rename", "YESTER.ASC", "EIO")},
        {"YESTER.ASC cannot take its new bytes (ENOSPC at the rename)", [](DayBoard&) {}, [](DayBoard&) {},
         with_fault("rename", "YESTER.ASC", "ENOSPC")},
    };
}

// Yesterday's bulletin cannot be written: the call of the new day is
// counted as usual (exit 0, a line on standard error), the LIST stays, --check reports the pending list as an error; each later run tries
// again, and once it can, yesterday's bulletin lists the day before's log.
TEST(TurnFailures, AYesterdaysBulletinThatCannotBeWrittenHoldsTheTurnUntilItCan)
{
    for (const BulletinFault& fault : bulletin_faults()) {
        SCOPED_TRACE(fault.label);
        YesterdaysBoard b;
        DayBoard& day = b.day;
        fault.make(day);
        RunResult first = day.call("CAT CHARLIE", "2026-12-22 08:00:00", {}, fault.env);
        EXPECT_EQ(first.exit_code, 0) << first.err;
        expect_told(first);
        std::string cat = day.record("CAT CHARLIE", 1);
        EXPECT_EQ(day.log(), cat);
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_TRUE(pending_list(day, dec22)) << day.board.read("ZELK.DAY");
        day.next_call("DAN DELTA");
        RunResult check = day.check("2026-12-22 08:30:00");
        EXPECT_EQ(check.exit_code, 1) << check.out;
        EXPECT_FALSE(check_errors(check).empty()) << check.out;

        RunResult again = day.run("2026-12-22 09:00:00", {}, fault.env);
        EXPECT_EQ(again.exit_code, 0) << again.err;
        expect_told(again);
        std::string dan = day.record("DAN DELTA", 1);
        EXPECT_TRUE(pending_list(day, dec22));

        fault.clear(day);
        RunResult normal = day.call("EVE ECHO", "2026-12-22 10:00:00");
        EXPECT_EQ(normal.exit_code, 0) << normal.err;
        EXPECT_EQ(day.yesterday(), yesterday_ascii7(b.listed));
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
        EXPECT_EQ(day.log(), cat + dan + day.record("EVE ECHO", 1));
        RunResult clean = day.check("2026-12-22 10:05:00");
        EXPECT_EQ(check_errors(clean), std::vector<std::string>{}) << clean.out;
    }
}

// A bulletin the settings leave out (NONE), or whose folder is not there,
// does not hold the turn: the day is kept and the turn is finished.
TEST(TurnFailures, BulletinsLeftOutOrWithoutAFolderDoNotHoldTheTurn)
{
    struct Case {
        const char* label;
        const char* yesterday_path;  // in the board's folder, or NONE
    } cases[] = {{"yesterday's bulletin NONE", "NONE"}, {"its folder is not there", "NOFOLDER/YESTER.ASC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        YesterdaysBoard b;
        DayBoard& day = b.day;
        std::string path = std::string(c.yesterday_path) == "NONE" ? "NONE" : day.board.file(c.yesterday_path);
        std::snprintf(day.cfg.yesterday_ascii_path, sizeof day.cfg.yesterday_ascii_path, "%s", path.c_str());
        day.install(dec21);
        RunResult r = day.call("CAT CHARLIE", "2026-12-22 08:00:00");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
        EXPECT_EQ(day.log(), day.record("CAT CHARLIE", 1));
    }
}

// The same on a real full disk: the bulletins lie on a small tmpfs of their
// own, filled to the last page; the data folder has room.
TEST(TurnFailures, YesterdaysBulletinOnAFullDiskWaitsForRoomAndThenListsTheDayBefore)
{
    YesterdaysBoard b;
    DayBoard& day = b.day;
    const std::string bulletins = day.board.file("bul");
    ASSERT_EQ(::mkdir(bulletins.c_str(), 0755), 0);
    std::snprintf(day.cfg.yesterday_ascii_path, sizeof day.cfg.yesterday_ascii_path, "%s",
                  (bulletins + "/YESTER.ASC").c_str());
    std::snprintf(day.cfg.today_ascii_path, sizeof day.cfg.today_ascii_path, "%s", (bulletins + "/TODAY.ASC").c_str());
    day.install(dec21);
    std::optional<std::string> skipped = on_small_tmpfs(bulletins, 64 << 10, [&] {
        fill_file_system(bulletins);
        RunResult full = day.call("CAT CHARLIE", "2026-12-22 08:00:00");
        EXPECT_EQ(full.exit_code, 0) << full.err;
        expect_told(full);
        std::string cat = day.record("CAT CHARLIE", 1);
        EXPECT_EQ(day.log(), cat);
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_TRUE(pending_list(day, dec22));
        day.next_call("DAN DELTA");
        RunResult check = day.check("2026-12-22 08:30:00");
        EXPECT_EQ(check.exit_code, 1) << check.out;

        ::unlink((bulletins + "/FILLER").c_str());  // the sysop makes room
        RunResult room = day.run("2026-12-22 09:00:00");
        EXPECT_EQ(room.exit_code, 0) << room.err;
        EXPECT_EQ(read_file(bulletins + "/YESTER.ASC"), yesterday_ascii7(b.listed));
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
        EXPECT_EQ(day.log(), cat + day.record("DAN DELTA", 1));
    });
    if (skipped)
        GTEST_SKIP() << *skipped;
}

// The next day comes while the list of the day before is still pending:
// the turn to the new day goes on, and its list is the last day's; every
// day's log stays kept under its own day. Whether the sysop mended the
// bulletin before that first call of the next day or only after it, no
// caller is left out of the lists.
TEST(TurnFailures, AListStillPendingWhenTheNextDayComesLeavesEveryDayKept)
{
    for (bool mended_before : {false, true}) {
        SCOPED_TRACE(mended_before ? "mended before the next day's first call" : "mended after it");
        YesterdaysBoard b;
        DayBoard& day = b.day;
        std::filesystem::create_directory(day.board.file("YESTER.ASC"));
        RunResult first = day.call("CAT CHARLIE", "2026-12-22 08:00:00");
        EXPECT_EQ(first.exit_code, 0) << first.err;
        std::string cat = day.record("CAT CHARLIE", 1);
        ASSERT_TRUE(pending_list(day, dec22));
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);

        if (mended_before)
            std::filesystem::remove_all(day.board.file("YESTER.ASC"));
        RunResult next_day = day.call("DAN DELTA", "2026-12-23 08:00:00");
        EXPECT_EQ(next_day.exit_code, 0) << next_day.err;
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_EQ(day.board.read("Z261222.OLD"), cat);
        std::string dan = day.record("DAN DELTA", 1);
        EXPECT_EQ(day.log(), dan);
        if (mended_before) {
            EXPECT_EQ(next_day.err, "");
            EXPECT_EQ(day.yesterday(), yesterday_ascii7({day.listed("CAT CHARLIE", 1)}));
            EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec23));
            continue;
        }
        EXPECT_NE(next_day.err.find("Z261222.OLD"), std::string::npos) << next_day.err;
        EXPECT_TRUE(pending_list(day, dec23)) << day.board.read("ZELK.DAY");

        std::filesystem::remove_all(day.board.file("YESTER.ASC"));
        RunResult normal = day.call("EVE ECHO", "2026-12-23 09:00:00");
        EXPECT_EQ(normal.exit_code, 0) << normal.err;
        EXPECT_EQ(day.yesterday(), yesterday_ascii7({day.listed("CAT CHARLIE", 1)}));
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_EQ(day.board.read("Z261222.OLD"), cat);
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec23));
        EXPECT_EQ(day.log(), dan + day.record("EVE ECHO", 1));
    }
}

// A keep or ZELK.DAY write of the turn that fails stops the turn
// where it is: exit 1, a line on standard error, the call not counted. The
// next normal run finishes the turn, and yesterday's bulletin lists the
// day's final log (or says no data after a gap).
TEST(TurnFailures, AFailedStepOfTheTurnStopsItAndTheNextRunFinishesIt)
{
    struct Case {
        const char* label;
        bool gap;  // the last day was the 19th: yesterday's list says no data
        std::map<std::string, std::optional<std::string>> env;
    } cases[] = {
        {"the log's keep fails (EIO)", false, with_fault("rename", "ZELK.DAT", "EIO")},
        {"the log's keep fails (EPERM)", false, with_fault("rename", "ZELK.DAT", "EPERM")},
        {"the log's keep after a gap fails (EIO)", true, with_fault("rename", "ZELK.DAT", "EIO")},
        {"the log's keep after a gap fails (ENOSPC)", true, with_fault("rename", "ZELK.DAT", "ENOSPC")},
        {"ZELK.DAY cannot be written (EIO)", false, with_fault("write", "ZELK.DAY", "EIO")},
        {"ZELK.DAY cannot be written (ENOSPC)", false, with_fault("write", "ZELK.DAY", "ENOSPC")},
        {"ZELK.DAY cannot be written after a gap (EIO)", true, with_fault("write", "ZELK.DAY", "EIO")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        YesterdaysBoard b(c.gap ? dec19 : dec21);
        DayBoard& day = b.day;
        RunResult failed = day.call("CAT CHARLIE", "2026-12-22 08:00:00", {}, c.env);
        EXPECT_EQ(failed.exit_code, 1) << failed.err;
        expect_told(failed);
        const char* kept = c.gap ? "Z261219.OLD" : "Z261221.OLD";
        for (const char* name : {"ZELK.DAT", kept}) {
            if (day.board.exists(name)) {
                EXPECT_EQ(day.board.read(name).find("CAT CHARLIE"), std::string::npos) << name << " counts CAT";
            }
        }

        RunResult normal = day.call("DAN DELTA", "2026-12-22 09:00:00");
        EXPECT_EQ(normal.exit_code, 0) << normal.err;
        EXPECT_EQ(day.yesterday(), c.gap ? yesterday_no_data_ascii7() : yesterday_ascii7(b.listed));
        EXPECT_EQ(day.board.read(kept), b.log);
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
        EXPECT_EQ(day.log(), day.record("DAN DELTA", 1));
        EXPECT_EQ(program_day(day.board), stored_stamp(dec22));
    }
}

// ZELK.DAY cannot lose its LIST once yesterday's bulletins are on the disk:
// nothing is lost by going on, so the call is counted into the new day's
// log; the turn stays pending and the next run finishes it.
TEST(TurnFailures, ATurnWhoseLastWriteFailsAfterItsListWaitsForTheNextRun)
{
    YesterdaysBoard b;
    DayBoard& day = b.day;
    // The mark goes in; its clearing fails.
    RunEnvironment last_write = with_fault_rules("write@ZELK.DAY:2:EIO");
    RunResult first = day.call("CAT CHARLIE", "2026-12-22 08:00:00", {}, last_write);
    EXPECT_EQ(first.exit_code, 0) << first.err;
    expect_told(first);
    EXPECT_EQ(day.yesterday(), yesterday_ascii7(b.listed));
    EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
    EXPECT_TRUE(pending_list(day, dec22)) << day.board.read("ZELK.DAY");
    std::string cat = day.record("CAT CHARLIE", 1);
    EXPECT_EQ(day.log(), cat);

    RunResult normal = day.call("DAN DELTA", "2026-12-22 09:00:00");
    EXPECT_EQ(normal.exit_code, 0) << normal.err;
    EXPECT_EQ(day.yesterday(), yesterday_ascii7(b.listed));
    EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
    EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
    EXPECT_EQ(day.log(), cat + day.record("DAN DELTA", 1));
}

// A network folder's lost reply: the keep of ZELK.DAT as Z261221.OLD took
// place but was reported as ENOENT. The run checks the folder rather than
// the reply: the day before's callers are listed once, on the day after
// only, and the next day lists only that day's callers.
TEST(TurnFailures, ARenameReportedAsFailedThatTookPlaceIsCheckedAgainstTheFolder)
{
    YesterdaysBoard b;
    DayBoard& day = b.day;
    RunResult lost = day.call("CAT CHARLIE", "2026-12-22 08:00:00", {}, with_fault("rename", "ZELK.DAT", "ENOENT", true));
    bool cat_counted = lost.exit_code == 0;
    if (!cat_counted)
        expect_told(lost);
    EXPECT_TRUE(lost.exit_code == 0 || lost.exit_code == 1) << lost.exit_code << ": " << lost.err;
    std::string cat = day.record("CAT CHARLIE", 1);

    RunResult normal = day.call("DAN DELTA", "2026-12-22 09:00:00");
    EXPECT_EQ(normal.exit_code, 0) << normal.err;
    EXPECT_EQ(day.yesterday(), yesterday_ascii7(b.listed));
    std::vector<ListedCaller> today;
    if (cat_counted)
        today.push_back(day.listed("CAT CHARLIE", 1));
    today.push_back(day.listed("DAN DELTA", 1));
    EXPECT_EQ(day.log(), (cat_counted ? cat : std::string()) + day.record("DAN DELTA", 1));

    RunResult next_day = day.call("EVE ECHO", "2026-12-23 08:00:00");
    EXPECT_EQ(next_day.exit_code, 0) << next_day.err;
    EXPECT_EQ(day.yesterday(), yesterday_ascii7(today));
    EXPECT_EQ(day.log(), day.record("EVE ECHO", 1));
}

// An older version's ZELK.OLD that is not a plain file is never read: it is
// named on standard error and left for the sysop, and the turn goes on.
TEST(TurnFailures, ASetAsideLogThatIsNotAPlainFileIsNeverRead)
{
    struct Case {
        const char* label;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        YesterdaysBoard b;
        DayBoard& day = b.day;
        c.make(day.board.file("ZELK.OLD"));
        RunResult r = day.call("CAT CHARLIE", "2026-12-22 08:00:00");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find("ZELK.OLD"), std::string::npos) << r.err;
        EXPECT_EQ(day.yesterday(), yesterday_ascii7(b.listed));
        EXPECT_EQ(day.log(), day.record("CAT CHARLIE", 1));
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
        EXPECT_TRUE(names_in(day.board.root()).count("ZELK.OLD"));
    }
}

// A board left by an older version in the middle of its change of day: its
// set-aside log ZELK.OLD is kept as the file of the day it lists, and the
// turn is finished from there.
TEST(TurnFailures, AnOlderVersionsSetAsideLogBecomesItsDaysKeptFile)
{
    struct Case {
        const char* label;
        std::string day_line;  // ZELK.DAY as the older version left it
    } cases[] = {
        {"stopped right after the set-aside", stamp_text(dec21) + " @vm\r\n"},
        {"stopped with yesterday's list to write", stamp_text(dec22) + " LIST @vm\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        YesterdaysBoard b;
        DayBoard& day = b.day;
        day.board.write("ZELK.DAY", c.day_line);
        day.board.write("ZELK.OLD", b.log);
        std::string eve = day.record("EVE ECHO", 1);
        day.board.write("ZELK.DAT", eve);  // counted after the set-aside
        RunResult r = day.call("CAT CHARLIE", "2026-12-22 08:00:00");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(day.yesterday(), yesterday_ascii7(b.listed));
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        EXPECT_FALSE(day.board.exists("ZELK.OLD"));
        EXPECT_EQ(day.log(), eve + day.record("CAT CHARLIE", 1));
        EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
    }
}

// ZELK.DAY is lost after a turn, and the program file still names the day
// that turn kept (a copy that could not be saved, or Windows, where daily
// runs leave the program file alone). The day after it, the log is that
// day's and the kept day yesterday's list; days later, the log is kept
// under the day it was last written. Nothing is lost either way, and no
// kept day is written twice.
TEST(TurnFailures, ABoardDayFileLostAfterATurnKeepsEveryDay)
{
    for (bool days_later : {false, true}) {
        SCOPED_TRACE(days_later ? "days later" : "the day after");
        YesterdaysBoard b(dec21);
        DayBoard& day = b.day;
        // The 21st was kept by the turn to the 22nd; its log since is the 22nd's.
        day.board.write("Z261221.OLD", b.log);
        std::string since = day.record("CAT CHARLIE", 1);
        day.board.write("ZELK.DAT", since);
        ::unlink(day.board.file("ZELK.DAY").c_str());
        RunResult r = day.call("DAN DELTA", days_later ? "2026-12-23 09:00:00" : "2026-12-22 09:00:00");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(day.board.read("Z261221.OLD"), b.log);
        if (!days_later) {
            EXPECT_EQ(day.yesterday(), yesterday_ascii7(b.listed));
            EXPECT_EQ(day.log(), since + day.record("DAN DELTA", 1));
            EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec22));
        } else {
            // Kept under the day the log was last written, before today.
            std::set<std::string> kept;
            for (const std::string& name : names_in(day.board.root()))
                if (name.size() == 11 && name[0] == 'Z' && name.substr(7) == ".OLD" && name != "Z261221.OLD")
                    kept.insert(name);
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(day.board.read(*kept.begin()), since);
            EXPECT_EQ(day.yesterday(), yesterday_no_data_ascii7());
            EXPECT_EQ(day.log(), day.record("DAN DELTA", 1));
            EXPECT_EQ(day.board.read("ZELK.DAY"), day_line(dec23));
        }
    }
}

}  // namespace
}  // namespace zelk::test
