// The locks on ZELK.DAT: which holds exclude which, a log deleted or made
// anew while a node waits, a node that waits too long, and the change of day
// when the first runs of a day on several nodes meet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "bulletin/bulletin_writer.h"
#include "config/config_record.h"
#include "dos/clock.h"
#include "dos/dos_text.h"
#include "dos/file_lock.h"
#include "e2e/reliability_nodes.h"
#include "run/bbs_environment.h"
#include "run/entry.h"
#include "support/run_screens.h"
#include "support/screen_check.h"
#include "support/scripted_backend.h"
#include "window/console.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;


ino_t inode_of(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

ino_t inode_at(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct Locks : ::testing::Test {
    TempDir dir;
    std::string log = dir.file("ZELK.DAT");
    void SetUp() override { set_lock_wait_for_testing(100ms); }
    void TearDown() override { set_lock_wait_for_testing(std::nullopt); }
};

TEST_F(Locks, SharedHoldsGoTogetherAndAnExclusiveOneGoesAlone)
{
    struct Case {
        LockKind held, asked;
        LockedOpen outcome;
    } cases[] = {
        {LockKind::shared, LockKind::shared, LockedOpen::locked},
        {LockKind::shared, LockKind::exclusive, LockedOpen::timed_out},
        {LockKind::exclusive, LockKind::shared, LockedOpen::timed_out},
        {LockKind::exclusive, LockKind::exclusive, LockedOpen::timed_out},
    };
    write_file(log, caller_record("JOHN SMITH", "Here", 1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.held)) + " then " + std::to_string(int(c.asked)));
        // The other holder is a descriptor of this very process: the locks
        // belong to open files, so they exclude each other all the same.
        OtherNode other(log, c.held);
        LockedFile mine = open_locked(DosPath(log), c.asked);
        EXPECT_EQ(mine.status, c.outcome);
        bool was_locked = static_cast<bool>(mine.fd);
        mine.fd.reset();
        EXPECT_EQ(was_locked, c.outcome == LockedOpen::locked);
        // Once the other lets go, the lock comes.
        other.release();
        mine = open_locked(DosPath(log), c.asked);
        EXPECT_EQ(mine.status, LockedOpen::locked);
        mine.fd.reset();
    }
}

TEST_F(Locks, AMissingLogIsMadeOnlyForAnExclusiveLock)
{
    LockedFile shared = open_locked(DosPath(log), LockKind::shared);
    EXPECT_EQ(shared.status, LockedOpen::missing);
    EXPECT_FALSE(file_exists(log));

    LockedFile made = open_locked(DosPath(log), LockKind::exclusive);
    ASSERT_EQ(made.status, LockedOpen::locked);
    EXPECT_TRUE(made.created);
    EXPECT_EQ(read_file(log), "");
    made.fd.reset();

    LockedFile again = open_locked(DosPath(log), LockKind::exclusive);
    ASSERT_EQ(again.status, LockedOpen::locked);
    EXPECT_FALSE(again.created);
    again.fd.reset();

    // A folder that is not there, or a drive that maps to nothing.
    EXPECT_EQ(open_locked(DosPath(dir.file("NO/SUCH/ZELK.DAT")), LockKind::exclusive).status, LockedOpen::failed);
    EXPECT_EQ(open_locked(DosPath("Q:\\ZELK.DAT"), LockKind::exclusive).status, LockedOpen::failed);
}

// A node that waited for a log another node deleted (the change of day)
// must not count its call into the deleted file.
TEST_F(Locks, ALogDeletedWhileANodeWaitsIsLookedUpAgain)
{
    set_lock_wait_for_testing(5000ms);
    struct Case {
        const char* label;
        bool made_again;  // by a third node, before the holder lets go
        LockKind asked;
    } cases[] = {
        {"deleted, counted into", false, LockKind::exclusive},
        {"deleted, read", false, LockKind::shared},
        {"made again, counted into", true, LockKind::exclusive},
        {"made again, read", true, LockKind::shared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(log, caller_record("OLD CALLER", "Gone", 3, 1));
        auto holder = std::make_unique<OtherNode>(log, LockKind::exclusive);
        std::thread change_of_day([&] {
            std::this_thread::sleep_for(150ms);
            ::unlink(log.c_str());
            if (c.made_again)
                write_file(log, caller_record("NEW CALLER", "Here", 4, 1));
            holder->release();
        });
        LockedFile mine = open_locked(DosPath(log), c.asked);
        change_of_day.join();
        if (!c.made_again && c.asked == LockKind::shared) {
            EXPECT_EQ(mine.status, LockedOpen::missing);
            continue;
        }
        ASSERT_EQ(mine.status, LockedOpen::locked);
        EXPECT_EQ(inode_of(mine.fd.get()), inode_at(log));
        EXPECT_EQ(mine.created, !c.made_again);
        mine.fd.reset();
        ::unlink(log.c_str());
    }
}

// The writer as the change of day calls it, with the log it holds.
struct HeldLogWriter : Locks {
    ConfigRecord cfg = default_config();
    const std::string two = caller_record("ANN ALPHA", "Here", 5, 2) + caller_record("BOB BRAVO", "There", 9, 1);
    void SetUp() override
    {
        Locks::SetUp();
        ::setenv("ZELK_DRIVE_G", dir.path().c_str(), 1);
        std::strcpy(cfg.yesterday_ascii_path, "G:\\Y.TXT");
        std::strcpy(cfg.today_ascii_path, "G:\\T.TXT");
        cfg.ascii_bits = '7';
    }
    void TearDown() override
    {
        ::unsetenv("ZELK_DRIVE_G");
        Locks::TearDown();
    }
    nlink_t links(int fd)
    {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? st.st_nlink : 99;
    }
};

TEST_F(HeldLogWriter, TheHeldLogIsReadFromItsFirstByteAndLeftToItsHolder)
{
    write_file(log, two);
    LockedFile held = open_locked(DosPath(log), LockKind::exclusive);
    ASSERT_EQ(held.status, LockedOpen::locked);
    ::lseek(held.fd.get(), 0, SEEK_END);  // where reading it through left it
    EXPECT_EQ(write_yesterday_bulletins(cfg, DosPath("G:\\"), zelk::HeldLog{held.fd.get(), {}}).result, BulletinResult::done);
    std::string bulletin = read_file(dir.file("Y.TXT"));
    EXPECT_NE(bulletin.find("| ANN ALPHA "), std::string::npos) << bulletin;
    EXPECT_NE(bulletin.find("| BOB BRAVO "), std::string::npos) << bulletin;
    EXPECT_NE(bulletin.find("Total Calls Yesterday 3 |"), std::string::npos) << bulletin;
    EXPECT_EQ(read_file(log), two);  // the holder deletes it when it is done
    EXPECT_EQ(links(held.fd.get()), 1u);
    held.fd.reset();
}

TEST_F(HeldLogWriter, ALogTakenAsMissingGivesNoDataAndStaysForItsHolder)
{
    struct Case {
        const char* label;
        const char* yesterday;
        bool written;
    } cases[] = {{"a bulletin configured", "G:\\Y.TXT", true}, {"no bulletin configured", "NONE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::strcpy(cfg.yesterday_ascii_path, c.yesterday);
        ::unlink(dir.file("Y.TXT").c_str());
        write_file(log, two);
        LockedFile held = open_locked(DosPath(log), LockKind::exclusive);
        ASSERT_EQ(held.status, LockedOpen::locked);
        EXPECT_EQ(write_yesterday_bulletins(cfg, DosPath("G:\\"), zelk::HeldLog{-1, {}}).result, BulletinResult::done);
        EXPECT_EQ(file_exists(dir.file("Y.TXT")), c.written);
        if (c.written) {
            EXPECT_NE(read_file(dir.file("Y.TXT")).find("No Data Currently On File"), std::string::npos);
        }
        EXPECT_EQ(read_file(log), two);  // the holder deletes it, before it lets go
        EXPECT_EQ(links(held.fd.get()), 1u);
        held.fd.reset();
    }
}

TEST_F(HeldLogWriter, BulletinsStayAsTheyWereWhileAnotherNodeHoldsTheLog)
{
    write_file(log, two);
    write_file(dir.file("T.TXT"), "the last run's bulletin");
    write_file(dir.file("Y.TXT"), "yesterday's bulletin");
    OtherNode other(log, LockKind::exclusive);
    // Yesterday's are written only from the log the change of day holds.
    EXPECT_EQ(write_today_bulletins(cfg, DosPath("G:\\")).result, BulletinResult::log_busy);
    EXPECT_EQ(read_file(dir.file("T.TXT")), "the last run's bulletin");
    EXPECT_EQ(read_file(dir.file("Y.TXT")), "yesterday's bulletin");
    EXPECT_EQ(read_file(log), two);
    // Nothing left behind: no temporary bulletin.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"T.TXT", "Y.TXT", "ZELK.DAT"}));
}

// ---- the built program meeting a log that another node holds

ConfigRecord lan_config(const Board& lan)
{
    ConfigRecord r = default_config();
    r.last_run_day = utc_midnight(2026, 12, 20);
    std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", (lan.root() + "/TODAY.TXT").c_str());
    r.ascii_bits = '7';
    std::strcpy(r.excluded_levels, "X");
    return r;
}

struct LogHeldElsewhere : ::testing::Test {
    Lan lan{1, default_config()};
    std::string log = lan.lan.file("ZELK.DAT");
    std::string old_log = caller_record("OLD CALLER", "Gone", 3, 1);
    void SetUp() override
    {
        lan.lan.install(lan_config(lan.lan));
        lan.lan.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}, {"EXCLUDED ONE", "Elsewhere", 7, 'X'}});
        write_file(log, old_log);
        write_file(lan.lan.file("TODAY.TXT"), "yesterday's picture");
    }
};

TEST_F(LogHeldElsewhere, ANodeThatWaitsTooLongChangesNothingAndEndsWithCodeOne)
{
    struct Case {
        const char* label;
        const char* caller;
        LockKind held;
    } cases[] = {
        // Counting a call needs the log to itself.
        {"counting, log read elsewhere", "JOHN SMITH", LockKind::shared},
        {"counting, log counted into elsewhere", "JOHN SMITH", LockKind::exclusive},
        // A caller left out of the bulletins: only the bulletins read the log.
        {"bulletins only, log counted into elsewhere", "EXCLUDED ONE", LockKind::exclusive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OtherNode other(log, c.held);
        lan.caller(0, c.caller);
        EXPECT_EQ(lan.run(0, "2026-12-20 09:00:00", {{"ZELK_LOCK_WAIT", "200"}}), 1);
        EXPECT_EQ(read_file(log), old_log);
        EXPECT_EQ(read_file(lan.lan.file("TODAY.TXT")), "yesterday's picture");
    }
    // A shared hold elsewhere does not stand in the way of the bulletins.
    OtherNode reader(log, LockKind::shared);
    EXPECT_EQ(lan.run(0, "2026-12-20 09:00:00", {{"ZELK_LOCK_WAIT", "200"}}), 0);
    EXPECT_NE(read_file(lan.lan.file("TODAY.TXT")).find("OLD CALLER"), std::string::npos);
}

TEST_F(LogHeldElsewhere, ANodeWaitsForAHoldThatEndsInTime)
{
    auto other = std::make_unique<OtherNode>(log, LockKind::exclusive);
    lan.caller(0, "JOHN SMITH");
    pid_t run = lan.start(0, "2026-12-20 09:00:00");
    std::this_thread::sleep_for(300ms);
    // Still waiting, the log untouched.
    EXPECT_EQ(::waitpid(run, nullptr, WNOHANG), 0);
    EXPECT_EQ(read_file(log), old_log);
    other.reset();
    EXPECT_EQ(Lan::wait(run), 0);
    EXPECT_EQ(read_file(log), old_log + caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
}

TEST_F(LogHeldElsewhere, TheChangeOfDayWaitsAndGivesUpLikeTheCount)
{
    OtherNode other(log, LockKind::shared);
    lan.caller(0, "JOHN SMITH");
    ConfigRecord before = lan.lan.stored_config();
    EXPECT_EQ(lan.run(0, "2026-12-21 09:00:00", {{"ZELK_LOCK_WAIT", "200"}}), 1);
    EXPECT_EQ(read_file(log), old_log);
    ConfigRecord after = lan.lan.stored_config();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);  // the day was not turned
}

// ---- the first runs of a new day on eight nodes at once

ConfigRecord day_config(const Board& lan, std::int32_t last_run_day)
{
    ConfigRecord r = default_config();
    r.last_run_day = last_run_day;
    std::snprintf(r.yesterday_ascii_path, sizeof r.yesterday_ascii_path, "%s", (lan.root() + "/YEST.TXT").c_str());
    r.ascii_bits = '7';
    return r;
}

// True when the ASCII bulletin has a row for `name`.
bool lists(const std::string& bulletin, const std::string& name)
{
    return bulletin.find("  | " + name + rep(" ", 28 - static_cast<int>(name.size())) + "|") != std::string::npos;
}

TEST(ChangeOfDay, TheFirstRunsOfADayOnEightNodesTurnItOnce)
{
    const int nodes = 8;
    std::vector<std::string> callers;
    for (int i = 0; i < nodes; ++i)
        callers.push_back("CALLER " + std::string(1, static_cast<char>('A' + i)));
    struct Case {
        const char* label;
        std::int32_t last_run_day;
        bool log_there;
        bool yesterday_listed;  // else: No Data
    } cases[] = {
        {"the day after", utc_midnight(2026, 12, 20), true, true},
        {"days later", utc_midnight(2026, 12, 18), true, false},
        {"the day after, no log", utc_midnight(2026, 12, 20), false, false},
        {"the first run ever", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Lan lan(nodes, default_config());
        lan.lan.install(day_config(lan.lan, c.last_run_day));
        for (const std::string& who : callers)
            lan.count_call(who);
        std::string old_log = caller_record("OLD ONE", "Old Town", 9, 2) + caller_record("OLD TWO", "Old Town", 5, 1);
        if (c.log_there)
            lan.lan.write("ZELK.DAT", old_log);

        std::vector<pid_t> runs;
        for (int node = 0; node < nodes; ++node) {
            lan.caller(node, callers[static_cast<std::size_t>(node)]);
            runs.push_back(lan.start(node, "2026-12-21 00:00:05"));
        }
        for (pid_t run : runs)
            EXPECT_EQ(Lan::wait(run), 0);

        // Every new call is in the new log, once; no old caller is.
        std::vector<LoggedCaller> log = parse_log(lan.lan.read("ZELK.DAT"));
        std::set<std::string> names;
        for (const LoggedCaller& r : log) {
            EXPECT_TRUE(names.insert(r.name).second) << r.name;
            EXPECT_EQ(r.calls_today, 1) << r.name;
        }
        EXPECT_EQ(names, std::set<std::string>(callers.begin(), callers.end()));
        ConfigRecord stored = lan.lan.stored_config();
        std::int32_t day;  // the record is packed: its field is copied out, not bound
        std::memcpy(&day, &stored.last_run_day, sizeof day);
        EXPECT_EQ(day, utc_midnight(2026, 12, 21));

        std::string yesterday = lan.lan.read("YEST.TXT");
        EXPECT_EQ(lists(yesterday, "OLD ONE"), c.yesterday_listed) << yesterday;
        EXPECT_EQ(lists(yesterday, "OLD TWO"), c.yesterday_listed) << yesterday;
        EXPECT_EQ(yesterday.find("No Data Currently On File") != std::string::npos, !c.yesterday_listed);
        EXPECT_EQ(yesterday.find("CALLER "), std::string::npos);
    }
}

// ---- what the operator sees when the log stays locked

// The run's own screen, for JOHN SMITH's call, while another node holds the log.
struct LockedScreen : RunScreen {
    void SetUp() override
    {
        RunScreen::SetUp();
        board.caller("JOHN", "SMITH");
        set_lock_wait_for_testing(50ms);
    }
    void TearDown() override
    {
        set_lock_wait_for_testing(std::nullopt);
        RunScreen::TearDown();
    }
};

TEST_F(LockedScreen, TheStatusWindowSaysTheLogCannotBeOpened)
{
    board.write("ZELK.DAT", caller_record("OLD CALLER", "Gone", 3, 1));
    OtherNode other(board.file("ZELK.DAT"), LockKind::exclusive);
    ScreenShot before = screen_shot();
    ASSERT_EQ(run(), 1);

    Picture p = background_picture();
    window(p, 20, 5, 61, 11, 'r', 6, 25);
    // Cleared and turned red: the name's cells keep their yellow.
    paint(p, 36, 9, rep(" ", 10), 'R');
    paint(p, 34, 6, "Unable to Open", 'R');
    std::string path = board.root();
    upper_case(path);
    path += "\\ZELK.DAT";
    ASSERT_LE(path.size(), 40u);
    paint(p, 21 + (40 - static_cast<int>(path.size())) / 2, 8, path, 'R');
    // No credits: nothing more is done.
    EXPECT_TRUE(screen_is(before, p));
    EXPECT_EQ(read_file(board.file("ZELK.DAT")), caller_record("OLD CALLER", "Gone", 3, 1));
}

}  // namespace
}  // namespace zelk::test
