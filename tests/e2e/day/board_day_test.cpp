// The board's day kept whole: the configuration screen and the day turn
// each write only their own fields, nodes running separate copies or clocks
// a few seconds apart turn the day once, and a run killed at any step of the
// change of day leaves a turn that the next run finishes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "config/config_storage.h"
#include "dos/clock.h"
#include "e2e/reliability_nodes.h"
#include "run/day_turn.h"
#include "support/child_setup.h"
#include "support/repeat.h"
#include "support/scripted_backend.h"
#include "window/console.h"

namespace zelk::test {
namespace {

std::int32_t day_of(const ConfigRecord& r)
{
    std::int32_t day;
    std::memcpy(&day, &r.last_run_day, sizeof day);
    return day;
}

// True when the ASCII bulletin has a row for `name`.
bool lists(const std::string& bulletin, const std::string& name)
{
    return bulletin.find("  | " + name + rep(" ", 28 - static_cast<int>(name.size())) + "|") != std::string::npos;
}

struct BoardDayTest : ::testing::Test {
    Board board;
    ConfigRecord cfg = default_config();
    void SetUp() override
    {
        board.gt_cnf("\r\n");
        board.users('1', {{"ANN ALPHA", "Alpha Town", 10, 'A'},
                          {"BOB BRAVO", "Bravo Town", 20, 'A'},
                          {"CAT CHARLIE", "Charlie Town", 30, 'A'}});
        std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "%s", board.file("YEST.TXT").c_str());
        std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", board.file("TODAY.TXT").c_str());
        cfg.ascii_bits = '7';
        cfg.last_run_day = utc_midnight(2026, 12, 21);
        board.install(cfg);
    }
    void call(const std::string& first, const std::string& last, std::uint32_t count)
    {
        std::vector<User> users = {{"ANN ALPHA", "Alpha Town", 10, 'A'},
                                   {"BOB BRAVO", "Bravo Town", 20, 'A'},
                                   {"CAT CHARLIE", "Charlie Town", 30, 'A'}};
        for (User& u : users)
            if (u.name == first + " " + last)
                u.total_calls = count;
        board.users('1', users);
        board.caller(first, last);
    }
    int run_at(const std::string& when) { return board.run({}, {{"ZELK_NOW", when}, {"TZ", "UTC"}}).exit_code; }
    // The kept days of an earlier case: a board starting over has none.
    void forget_kept_days()
    {
        for (const std::string& name : names_in(board.root()))
            if (name.size() == 11 && name[0] == 'Z' && name.substr(7) == ".OLD")
                ::unlink(board.file(name).c_str());
    }
    std::vector<LoggedCaller> log() const { return parse_log(board.exists("ZELK.DAT") ? board.read("ZELK.DAT") : ""); }
};

// Case 1 of the field report: a screen opened before the day turned saves
// afterwards; case 2: a turn that loaded the record before a save.
TEST(ProgramFileWriters, EachWriterChangesOnlyItsOwnFields)
{
    TempDir dir;
    std::string path = dir.file("zelk");
    ConfigRecord on_disk = default_config();
    on_disk.last_run_day = utc_midnight(2026, 12, 21);
    write_file(path, "program" + config_tail(on_disk));

    ConfigRecord screen = on_disk;  // loaded when the screen opened
    ASSERT_TRUE(save_config_day(utc_midnight(2026, 12, 22), on_disk, HostPath(path)).ok);  // a call turns the day
    std::strcpy(screen.bbs_name, "Night Owl");
    ASSERT_TRUE(save_config_settings(screen, HostPath(path)).ok);  // the sysop presses S
    LoadResult loaded = load_config(HostPath(path));
    ASSERT_EQ(loaded.status, ConfigLoad::stored);
    ConfigRecord back = loaded.record;
    EXPECT_STREQ(back.bbs_name, "Night Owl");
    EXPECT_EQ(day_of(back), utc_midnight(2026, 12, 22));

    // The turn loaded "Night Owl"'s predecessor; a new name is saved meanwhile.
    std::strcpy(screen.bbs_name, "Early Bird");
    ASSERT_TRUE(save_config_settings(screen, HostPath(path)).ok);
    ASSERT_TRUE(save_config_day(utc_midnight(2026, 12, 23), on_disk, HostPath(path)).ok);
    loaded = load_config(HostPath(path));
    ASSERT_EQ(loaded.status, ConfigLoad::stored);
    back = loaded.record;
    EXPECT_STREQ(back.bbs_name, "Early Bird");
    EXPECT_EQ(day_of(back), utc_midnight(2026, 12, 23));
}

// Case 2: the first call of a day waits for another node's hold on the
// board's day or on the log; meanwhile the sysop saves a new BBS name. The
// turn, when it comes, stores only the day.
TEST_F(BoardDayTest, ASettingSavedWhileTheDayTurnWaitsSurvivesTheTurn)
{
    struct Case {
        const char* held;
    } cases[] = {{"ZELK.DAY"}, {"ZELK.DAT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("another node holds ") + c.held);
        board.install(cfg);
        forget_kept_days();
        board.write("ZELK.DAY", std::to_string(utc_midnight(2026, 12, 21)) + "\r\n");
        board.write("ZELK.DAT", caller_record("ANN ALPHA", "Alpha Town", 10, 1));
        call("BOB", "BRAVO", 21);
        auto other = std::make_unique<OtherNode>(board.file(c.held), LockKind::exclusive);
        std::future<int> first_call = std::async(std::launch::async, [&] { return run_at("2026-12-22 00:00:10"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(first_call.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "did not wait";

        RunResult saved = board.run({"CONFIG"}, {}, std::string("1") + "Night Owl\r" + "S");
        EXPECT_EQ(saved.exit_code, 0) << saved.err;
        EXPECT_STREQ(board.stored_config().bbs_name, "Night Owl");
        EXPECT_EQ(day_of(board.stored_config()), utc_midnight(2026, 12, 21));  // still waiting
        other.reset();
        EXPECT_EQ(first_call.get(), 0);

        ConfigRecord stored = board.stored_config();
        EXPECT_STREQ(stored.bbs_name, "Night Owl");
        EXPECT_EQ(day_of(stored), utc_midnight(2026, 12, 22));
        std::vector<LoggedCaller> today = log();
        ASSERT_EQ(today.size(), 1u);
        EXPECT_EQ(today[0].name, "BOB BRAVO");
        std::string yesterday = board.read("YEST.TXT");
        EXPECT_TRUE(lists(yesterday, "ANN ALPHA")) << yesterday;
        EXPECT_FALSE(lists(yesterday, "BOB BRAVO")) << yesterday;
    }
}

// A first call of a day that cannot have the board's day (held by another
// node's turn longer than a node waits, or no file to be had under its name)
// moves nothing, ends with 1 and says so of ZELK.DAY, not of the log.
TEST_F(BoardDayTest, ABoardsDayThatCannotBeHadIsToldAndNothingMoves)
{
    struct Case {
        const char* what;
        bool held;          // another node holds ZELK.DAY; else it is a folder
        const char* told;   // on standard error, before the path
        const char* reason; // after it
    } cases[] = {
        {"held too long", true, "zelk: the board's day stayed locked by another node's change of day: ", ""},
        {"a folder", false, "zelk: cannot read the board's day: ", ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(board.file("ZELK.DAY"));
        board.install(cfg);
        board.write("ZELK.DAT", caller_record("ANN ALPHA", "Alpha Town", 10, 1));
        std::unique_ptr<OtherNode> other;
        if (c.held) {
            board.write("ZELK.DAY", std::to_string(utc_midnight(2026, 12, 21)) + "\r\n");
            other = std::make_unique<OtherNode>(board.file("ZELK.DAY"), LockKind::exclusive);
        } else {
            std::filesystem::create_directory(board.file("ZELK.DAY"));
        }
        const std::string log_before = board.read("ZELK.DAT");
        call("BOB", "BRAVO", 21);
        RunResult r = board.run({}, {{"ZELK_NOW", "2026-12-22 00:00:10"}, {"TZ", "UTC"}, {"ZELK_LOCK_WAIT", "200"}});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, std::string(c.told) + board.file("ZELK.DAY") + c.reason + "\n");
        EXPECT_EQ(board.read("ZELK.DAT"), log_before);
        EXPECT_EQ(day_of(board.stored_config()), utc_midnight(2026, 12, 21));
        EXPECT_FALSE(board.exists("YEST.TXT"));
    }
}

// Case 3: node A, on another machine, has a clock a few seconds ahead of
// node B's.
TEST_F(BoardDayTest, ANodeWhoseClockIsBehindDoesNotTurnTheDayBack)
{
    call("ANN", "ALPHA", 11);
    ASSERT_EQ(run_at("2026-12-21 23:00:00"), 0);
    call("BOB", "BRAVO", 21);
    ASSERT_EQ(run_at("2026-12-22 00:00:02"), 0);  // A turns the day
    // A's machine is another one than B's.
    std::string day = board.read("ZELK.DAY");
    board.write("ZELK.DAY", day.substr(0, day.find(" @")) + " @node-a\r\n");
    call("CAT", "CHARLIE", 31);
    ASSERT_EQ(run_at("2026-12-21 23:59:58"), 0);  // B, 4 s behind
    call("BOB", "BRAVO", 22);
    ASSERT_EQ(run_at("2026-12-22 00:00:10"), 0);  // A again

    EXPECT_EQ(day_of(board.stored_config()), utc_midnight(2026, 12, 22));
    std::vector<LoggedCaller> today = log();
    ASSERT_EQ(today.size(), 2u);
    EXPECT_EQ(today[0].name, "BOB BRAVO");
    EXPECT_EQ(today[0].calls_today, 2);
    EXPECT_EQ(today[1].name, "CAT CHARLIE");  // logged in the current log
    std::string yesterday = board.read("YEST.TXT");
    EXPECT_TRUE(lists(yesterday, "ANN ALPHA")) << yesterday;
    EXPECT_FALSE(lists(yesterday, "BOB BRAVO"));
}

// Case 4: each node runs its own copy of the program (or its own hard link,
// which the first save makes a file of its own).
TEST_F(BoardDayTest, NodesWithCopiesOfTheirOwnTurnTheDayOnce)
{
    for (bool hard_link : {false, true}) {
        SCOPED_TRACE(hard_link ? "hard links" : "copies");
        board.install(cfg);
        forget_kept_days();
        ::unlink(board.file("ZELK.DAY").c_str());
        ::unlink(board.file("ZELK.DAT").c_str());
        ::unlink(board.file("zelk-b").c_str());
        if (hard_link)
            ASSERT_EQ(::link(board.program().c_str(), board.file("zelk-b").c_str()), 0);
        else
            std::filesystem::copy_file(board.program(), board.file("zelk-b"));
        // The test's board runs "zelk": the nodes' files swap names.
        auto node = [&](char which) {
            if (which == 'B' || std::filesystem::exists(board.file("zelk-a"))) {
                std::string from = which == 'B' ? "zelk-b" : "zelk-a";
                std::string parked = which == 'B' ? "zelk-a" : "zelk-b";
                if (std::filesystem::exists(board.file(from))) {
                    ASSERT_EQ(::rename(board.program().c_str(), board.file(parked).c_str()), 0);
                    ASSERT_EQ(::rename(board.file(from).c_str(), board.program().c_str()), 0);
                }
            }
        };
        call("ANN", "ALPHA", 11);
        ASSERT_EQ(run_at("2026-12-21 12:00:00"), 0);  // node A
        call("BOB", "BRAVO", 21);
        ASSERT_EQ(run_at("2026-12-22 00:01:00"), 0);  // node A turns the day
        node('B');
        call("CAT", "CHARLIE", 31);
        ASSERT_EQ(run_at("2026-12-22 00:02:00"), 0);  // node B's first call of the day
        EXPECT_EQ(day_of(board.stored_config()), utc_midnight(2026, 12, 22));  // kept current
        node('A');
        call("ANN", "ALPHA", 12);
        ASSERT_EQ(run_at("2026-12-22 00:03:00"), 0);

        std::vector<LoggedCaller> today = log();
        std::set<std::string> names;
        for (const LoggedCaller& c : today)
            names.insert(c.name);
        EXPECT_EQ(names, (std::set<std::string>{"ANN ALPHA", "BOB BRAVO", "CAT CHARLIE"}));
        std::string yesterday = board.read("YEST.TXT");
        EXPECT_TRUE(lists(yesterday, "ANN ALPHA")) << yesterday;
        EXPECT_FALSE(lists(yesterday, "BOB BRAVO")) << yesterday;
        ::unlink(board.file("zelk-a").c_str());
    }
}

// Case 5, step by step: the run that turns the day is ended at each step of
// the turn, as a kill would end it; the next call finishes the turn.
void end_here(int step);
int fault_step = 0;
void end_here(int step)
{
    if (step == fault_step)
        ::_exit(99);
}

TEST_F(BoardDayTest, ARunKilledAtAnyStepOfTheChangeOfDayLeavesATurnTheNextCallFinishes)
{
    for (int step = 1; step <= 7; ++step) {
        for (bool gap : {false, true}) {
            SCOPED_TRACE("killed at step " + std::to_string(step) + (gap ? ", after a gap" : ""));
            cfg.last_run_day = utc_midnight(2026, 12, gap ? 19 : 21);
            board.install(cfg);
            forget_kept_days();
            ::unlink(board.file("ZELK.DAY").c_str());
            ::unlink(board.file("YEST.TXT").c_str());
            board.write("ZELK.DAT", caller_record("ANN ALPHA", "Alpha Town", 10, 1) +
                                        caller_record("BOB BRAVO", "Bravo Town", 20, 2));
            call("CAT", "CHARLIE", 31);

            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::setenv("TZ", "UTC", 1);
                ::tzset();
                set_clock_for_testing(std::int64_t{utc_midnight(2026, 12, 22)} + 60);
                fault_step = step;
                set_day_turn_fault_for_testing(end_here);
                ScriptedBackend backend;
                ::_exit(run_in_process(board, backend));
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) != 99) {
                ADD_FAILURE() << "no such step; the run ended with " << WEXITSTATUS(status);
                continue;
            }

            call("ANN", "ALPHA", 11);
            ASSERT_EQ(run_at("2026-12-22 00:05:00"), 0);
            // CAT's call was killed before it was counted: only ANN's is in.
            std::vector<LoggedCaller> today = log();
            ASSERT_EQ(today.size(), 1u);
            EXPECT_EQ(today[0].name, "ANN ALPHA");
            EXPECT_EQ(today[0].calls_today, 1);
            std::string yesterday = board.read("YEST.TXT");
            EXPECT_EQ(lists(yesterday, "ANN ALPHA"), !gap) << yesterday;
            EXPECT_EQ(lists(yesterday, "BOB BRAVO"), !gap) << yesterday;
            EXPECT_EQ(yesterday.find("No Data Currently On File") != std::string::npos, gap);
            EXPECT_EQ(day_of(board.stored_config()), utc_midnight(2026, 12, 22));
            // The old day's log is kept whole under its own day, after a gap too.
            EXPECT_EQ(board.read(gap ? "Z261219.OLD" : "Z261221.OLD"),
                      caller_record("ANN ALPHA", "Alpha Town", 10, 1) + caller_record("BOB BRAVO", "Bravo Town", 20, 2));
            EXPECT_FALSE(board.exists("ZELK.OLD"));
            EXPECT_EQ(board.read("ZELK.DAY"), board_day_file(utc_midnight(2026, 12, 22)));
        }
    }
}

// A run stopped between writing the board's day without its pending word
// and cutting the file to that line leaves the longer marked line's tail
// behind the new line. The next call, on the same day, leaves the one line
// a run writes, and turns nothing again.
TEST_F(BoardDayTest, ALineLeftLongerByAStoppedCutIsPutRightByTheNextCall)
{
    cfg.last_run_day = utc_midnight(2026, 12, 21);
    board.install(cfg);
    const std::string kept = caller_record("ANN ALPHA", "Alpha Town", 10, 1);
    board.write("Z261221.OLD", kept);
    board.write("ZELK.DAT", "");
    board.write("ZELK.DAY", board_day_file(utc_midnight(2026, 12, 22)) + board_day_file(utc_midnight(2026, 12, 21)));
    call("BOB", "BRAVO", 21);
    ASSERT_EQ(run_at("2026-12-22 00:05:00"), 0);
    EXPECT_EQ(board.read("ZELK.DAY"), board_day_file(utc_midnight(2026, 12, 22)));
    EXPECT_EQ(board.read("Z261221.OLD"), kept);
    EXPECT_EQ(day_of(board.stored_config()), utc_midnight(2026, 12, 22));
    std::vector<LoggedCaller> today = log();
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0].name, "BOB BRAVO");
}

// Case 6: temporaries that killed runs left beside the program and the
// bulletins go at the next save; one that a live run holds stays.
TEST_F(BoardDayTest, TemporariesNobodyHoldsGoAtTheNextWrite)
{
    for (const char* name : {".ZELK0000DEAD.TMP", ".ZELK0000BEEF.TMP"})
        board.write(name, "left by a killed run");
    board.write(".ZELK0000L1FE.TMP", "not a name of ours");
    board.write(".ZELK0000AAAA.TMP", "a run writing it now");
    int live = ::open(board.file(".ZELK0000AAAA.TMP").c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(live, F_OFD_SETLK, &lock), 0);

    call("ANN", "ALPHA", 11);
    ASSERT_EQ(run_at("2026-12-22 09:00:00"), 0);  // turns the day: saves, writes bulletins
    std::set<std::string> names = names_in(board.root());
    EXPECT_FALSE(names.count(".ZELK0000DEAD.TMP"));
    EXPECT_FALSE(names.count(".ZELK0000BEEF.TMP"));
    EXPECT_TRUE(names.count(".ZELK0000L1FE.TMP"));
    EXPECT_TRUE(names.count(".ZELK0000AAAA.TMP"));
    ::close(live);
}

// Case 7: the BBS's user may write the copy but does not own it.
TEST_F(BoardDayTest, ACopyOwnedByAnotherUserButWritableByTheGroupIsSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make the file another user's";
    call("ANN", "ALPHA", 11);
    ASSERT_EQ(::chown(board.program().c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(board.program().c_str(), 0775), 0);
    ASSERT_EQ(::chown(board.root().c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(board.root().c_str(), 02777), 0);
    for (const char* name : {"GT.CNF", "GTUSER.BBS", "USER.CTL"})
        ::chmod(board.file(name).c_str(), 0666);
    // A member of the file's group, not its owner.
    const Identity member{65533, 65533, {65534}};
    EXPECT_TRUE(as_user(member, [&] {
        RunResult r = board.run({}, {{"ZELK_NOW", "2026-12-22 09:00:00"}, {"TZ", "UTC"}});
        if (r.exit_code != 0)
            std::fprintf(stderr, "exit code %d: %s\n", r.exit_code, r.err.c_str());
        return r.exit_code == 0;
    }));
    EXPECT_EQ(day_of(board.stored_config()), utc_midnight(2026, 12, 22));
    struct stat st;
    ASSERT_EQ(::stat(board.program().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65533u);  // the saving user's now
    EXPECT_EQ(st.st_gid, 65534u);  // in the group it had
    EXPECT_EQ(st.st_mode & 07777, 0775u);
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// A board whose bulletins lie in a folder others may write, and a folder
// only root may enter, with a file only root may read.
struct SharedFolderLinks : ::testing::Test {
    Board board;
    std::string victim = board.file("safe/VICTIM");
    std::string not_there = board.file("safe/NEW");
    ConfigRecord cfg = default_config();
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to plant a link owned by another user";
        board.gt_cnf("\r\n");
        board.caller("ANN", "ALPHA");
        ASSERT_EQ(::mkdir(board.file("safe").c_str(), 0700), 0);
        write_file(victim, "root's own");
        ::chmod(victim.c_str(), 0600);
        cfg.last_run_day = utc_midnight(2026, 12, 21);
    }
    // A folder of the board with `mode`, owned by `uid`:`gid`.
    std::string folder(const std::string& name, mode_t mode, uid_t uid = 0, gid_t gid = 0)
    {
        std::string path = board.file(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    void plant(const std::string& target, const std::string& link, uid_t owner)
    {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    }
    void today_in(const std::string& shared)
    {
        std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", (shared + "/TODAY.TXT").c_str());
        std::snprintf(cfg.today_ansi_path, sizeof cfg.today_ansi_path, "%s", (shared + "/TODAY.ANS").c_str());
    }
    // A new call of ANN's each time, so that every run counts one.
    RunResult run()
    {
        board.users('1', {{"ANN ALPHA", "Alpha Town", ++calls, 'A'}});
        return board.run({}, {{"ZELK_NOW", "2026-12-22 09:00:00"}, {"TZ", "UTC"}});
    }
    std::uint32_t calls = 10;
};

// Links planted by another user (nobody) in folders others may write are
// not followed for any file the run writes; the sysop's own links are.
TEST_F(SharedFolderLinks, AnotherUsersLinkIsNotFollowedTheSysopsIs)
{
    std::string shared = folder("public", 01777);  // sticky, like /tmp
    // The attacker's: one to an existing file, one to a name not there yet.
    plant(victim, shared + "/TODAY.TXT", 65534);
    plant(not_there, shared + "/TODAY.ANS", 65534);
    // The sysop's (root's) own link in the same folder.
    ASSERT_EQ(::symlink(board.file("safe/MINE.TXT").c_str(), (shared + "/YEST.TXT").c_str()), 0);

    today_in(shared);
    std::snprintf(cfg.yesterday_ascii_path, sizeof cfg.yesterday_ascii_path, "%s", (shared + "/YEST.TXT").c_str());
    board.install(cfg);
    RunResult r = run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(victim), "root's own");
    EXPECT_FALSE(std::filesystem::exists(not_there));
    EXPECT_NE(read_file(board.file("safe/MINE.TXT")).find("No Data Currently On File"), std::string::npos);
    EXPECT_NE(r.err.find("a link of another user"), std::string::npos) << r.err;

    // ZELK.DAT planted as a link in a board folder others may write: the log
    // cannot be opened, the file outside the board is left alone.
    ASSERT_EQ(::chmod(board.root().c_str(), 0777), 0);
    ::unlink(board.file("ZELK.DAT").c_str());
    plant(victim, board.file("ZELK.DAT"), 65534);
    EXPECT_EQ(run().exit_code, 1);
    EXPECT_EQ(read_file(victim), "root's own");
}

// A folder that a group may write (the sysop's, shared with the BBS's
// users): a link of another member of the group is not followed; one of the
// folder's owner, or of root, is.
TEST_F(SharedFolderLinks, InAGroupsFolderOnlyTheOwnersAndRootsLinksAreFollowed)
{
    struct Case {
        const char* label;
        uid_t link_owner;
        bool followed;
    } cases[] = {{"another member", 65532, false}, {"the folder's owner", 65533, true}, {"root", 0, true}};
    std::string shared = folder("group", 02770, 65533, 65534);
    today_in(shared);
    board.install(cfg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(victim, "root's own");
        ::unlink(not_there.c_str());
        for (const char* name : {"/TODAY.TXT", "/TODAY.ANS"})
            ::unlink((shared + name).c_str());
        plant(victim, shared + "/TODAY.TXT", c.link_owner);
        plant(not_there, shared + "/TODAY.ANS", c.link_owner);
        RunResult r = run();
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(read_file(victim) != "root's own", c.followed);
        EXPECT_EQ(std::filesystem::exists(not_there), c.followed);
        EXPECT_EQ(r.err.find("a link of another user") != std::string::npos, !c.followed) << r.err;
    }
}

// An attacker flips a bulletin's name between a plain file and a link to the
// root-only file, as fast as it can, in a folder anyone may write and that
// has no sticky bit; runs as root meanwhile never write through the link.
TEST_F(SharedFolderLinks, ANameFlippingBetweenAFileAndALinkIsNeverFollowed)
{
    std::string shared = folder("open", 0777);
    ASSERT_EQ(::chmod(board.root().c_str(), 0711), 0);  // the attacker may reach the folder
    today_in(shared);
    board.install(cfg);
    pid_t flipper = start_as_user(Identity{}, [&]() -> int {
        std::string link = shared + "/.flip-link", plain = shared + "/.flip-file";
        struct Name {
            std::string path, target;
        } names[] = {{shared + "/TODAY.TXT", victim}, {shared + "/TODAY.ANS", not_there}};
        for (;;) {
            for (const Name& n : names) {
                ::unlink(link.c_str());
                if (::symlink(n.target.c_str(), link.c_str()) == 0)
                    ::rename(link.c_str(), n.path.c_str());
                int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                if (fd >= 0)
                    ::close(fd);
                ::rename(plain.c_str(), n.path.c_str());
            }
        }
    });
    ASSERT_GE(flipper, 0);
    int links_met = 0;
    for (int i = 0; i < 300; ++i) {
        RunResult r = run();
        EXPECT_EQ(r.exit_code, 0) << "run " << i << ": " << r.err;
        links_met += r.err.find("a link of another user") != std::string::npos;
    }
    ::kill(flipper, SIGKILL);
    ::waitpid(flipper, nullptr, 0);
    EXPECT_EQ(read_file(victim), "root's own");
    EXPECT_FALSE(std::filesystem::exists(not_there));
    EXPECT_GT(links_met, 0) << "the runs never met a link";
}

}  // namespace
}  // namespace zelk::test
