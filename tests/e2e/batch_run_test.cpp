// The built program as a script or a sysop at a shell meets it: the options
// it knows and refuses, the settings it reads from the environment, and the
// lines on standard error that say why a batch run did not do its work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <functional>
#include <filesystem>
#include <map>

#include "support/board.h"
#include "support/temp_dir.h"

namespace zelk::test {
namespace {

// Every file of the board with its bytes and its modification time, to tell
// a run that touched nothing.
std::map<std::string, std::string> snapshot(const std::string& dir)
{
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        std::string what = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
        if (entry.is_regular_file()) {
            std::string name = entry.path().string().substr(dir.size() + 1);
            all[name] = what + read_file(entry.path().string());
        } else {
            all[entry.path().string()] = what + "<folder>";
        }
    }
    return all;
}

struct Batch : ::testing::Test {
    Board board;
    ConfigRecord cfg = default_config();
    void SetUp() override
    {
        board.gt_cnf("NAME=Test Board\r\n");
        board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}, {"MARY JONES", "Dallas, TX", 7, 'B'}});
        board.caller("JOHN", "SMITH");
        cfg.gt_version = '2';
        cfg.last_run_day = utc_midnight(2026, 12, 20);
        std::strcpy(cfg.today_ascii_path, "TODAY.ASC");
        std::strcpy(cfg.today_ansi_path, "TODAY.ANS");
        board.install(cfg);
        // Dated in the past, so that a write of the same bytes shows too.
        struct timespec old_times[2] = {{1500000000, 0}, {1500000000, 0}};
        for (const char* name : {"zelk", "GT.CNF", "GTUSER.BBS", "_USER.CTL"})
            ::utimensat(AT_FDCWD, board.file(name).c_str(), old_times, 0);
    }
    RunResult run(const std::vector<std::string>& args,
                  std::map<std::string, std::optional<std::string>> env = {},
                  const std::optional<std::string>& input = std::nullopt)
    {
        if (!env.count("ZELK_NOW"))
            env["ZELK_NOW"] = "2026-12-21 09:00:00";  // a new day: a run would turn it
        env["TZ"] = "UTC";
        return board.run(args, env, input);
    }
};

TEST_F(Batch, OptionsAreAnsweredOrRefusedBeforeAnyFileIsTouched)
{
    const std::string refused = "; zelk --help lists the options\n";
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out_starts;  // the start of standard output
        std::string err;
    } cases[] = {
        {{"--help"}, 0, "Usage: zelk", ""},
        {{"-h"}, 0, "Usage: zelk", ""},
        {{"-?"}, 0, "Usage: zelk", ""},
        {{"/?"}, 0, "Usage: zelk", ""},
        {{"--version"}, 0, "ZELK 1.70\n", ""},
        {{"-V"}, 0, "ZELK 1.70\n", ""},
        {{"--bogus"}, 2, "", "zelk: unknown option '--bogus'" + refused},
        {{"--verison"}, 2, "", "zelk: unknown option '--verison'" + refused},
        {{"-x", "CONFIG"}, 2, "", "zelk: unknown option '-x'" + refused},
        {{"-"}, 2, "", "zelk: unknown option '-'" + refused},
        {{"--help", "--bogus"}, 0, "Usage: zelk", ""},  // only the first argument counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const auto before = snapshot(board.root());
        RunResult r = run(c.args, {{"GTPATH", std::nullopt}});
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts);
        if (c.out_starts.empty()) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(snapshot(board.root()), before);
    }
}

TEST_F(Batch, HelpFitsAScreenAndNamesTheOptionsSettingsAndCodes)
{
    RunResult r = run({"--help"});
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 79u) << r.out.substr(start, end - start);
        ++lines;
    }
    EXPECT_LE(lines, 24);
    for (const char* word : {"--help", "--version", "-V", "--config", "CONFIG", "GTPATH", "ZELK_NOW",
                             "ZELK_LOCK_WAIT", "ZELK_DRIVE_X", "ZELK_KEEP_DAYS", "--accept-date", "--days",
                             "--day YYYY-MM-DD", "--config", "Exit codes", "  3  "})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// --config is the CONFIG of the board's batch: the same screen, the same keys.
TEST_F(Batch, DashDashConfigOpensTheConfigurationScreenAsConfigDoes)
{
    for (const char* argument : {"--config", "CONFIG", "-config"}) {
        SCOPED_TRACE(argument);
        board.install(cfg);
        // 1 edits the BBS name; S saves and ends.
        RunResult r = run({argument}, {}, std::string("1") + "Night Owl\r" + "S");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_STREQ(board.stored_config().bbs_name, "Night Owl");
        EXPECT_FALSE(board.exists("ZELK.DAT")) << "no call was logged";
    }
}

TEST_F(Batch, A_WordKeepsItsOldMeaning_TheDailyRun)
{
    RunResult r = run({"CONFG"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(board.exists("ZELK.DAT"));
}

TEST_F(Batch, SettingsThatCannotBeReadEndTheRunBeforeAnyFileIsTouched)
{
    struct Case {
        const char* variable;
        const char* value;
    } cases[] = {
        {"ZELK_NOW", "2026-03-02"},
        {"ZELK_NOW", "garbage"},
        {"ZELK_NOW", "2026-13-45 99:99:99"},
        {"ZELK_NOW", "2026-02-29 10:00:00"},  // not a leap year
        {"ZELK_NOW", "2026-12-21 24:00:00"},
        {"ZELK_NOW", "2026-12-21 09:00:00 "},
        {"ZELK_NOW", "@12x"},
        {"ZELK_NOW", "@-5"},
        {"ZELK_LOCK_WAIT", "abc"},
        {"ZELK_LOCK_WAIT", "-5"},
        {"ZELK_LOCK_WAIT", "10s"},
        {"ZELK_DRIVE_C", "bulletins"},
        {"ZELK_DRIVE_C", "C:\\BBS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        for (const char* argument : {"", "CONFIG"}) {
            const auto before = snapshot(board.root());
            std::map<std::string, std::optional<std::string>> env = {{c.variable, c.value}};
            RunResult r = run(*argument ? std::vector<std::string>{argument} : std::vector<std::string>{}, env);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.out, "");
            std::string head = std::string("zelk: ") + c.variable + "='" + c.value + "' cannot be read; the form is ";
            EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(snapshot(board.root()), before);
        }
    }
}

// A value in its form but out of its range says the range, not the form.
TEST_F(Batch, SettingsOutOfTheirRangeSayTheRange)
{
    const std::string clock_range =
        "' is out of range; it takes 1970-01-01 00:00:00 to 2106-02-07 06:28:15 UTC ('@0' to '@4294967295')\n";
    const std::string wait_range = "' is out of range; it takes 0 to 3600000 milliseconds\n";
    struct Case {
        const char* variable;
        const char* value;
        const std::string& range;
    } cases[] = {
        {"ZELK_NOW", "2150-01-01 00:00:00", clock_range},
        {"ZELK_NOW", "2106-02-07 06:28:16", clock_range},
        {"ZELK_NOW", "1969-12-31 23:59:59", clock_range},
        {"ZELK_NOW", "0000-01-01 00:00:00", clock_range},
        {"ZELK_NOW", "@4294967296", clock_range},
        {"ZELK_NOW", "@99999999999999999999999", clock_range},
        {"ZELK_LOCK_WAIT", "3600001", wait_range},
        {"ZELK_LOCK_WAIT", "99999999999999999999999", wait_range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        for (const char* argument : {"", "CONFIG", "--list", "--check"}) {
            SCOPED_TRACE(argument);
            const auto before = snapshot(board.root());
            RunResult r = run(*argument ? std::vector<std::string>{argument} : std::vector<std::string>{},
                              {{c.variable, c.value}});
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("zelk: ") + c.variable + "='" + c.value + c.range);
            EXPECT_EQ(snapshot(board.root()), before);
        }
    }
}

TEST_F(Batch, SettingsInTheirFormsAreTaken)
{
    struct Case {
        const char* variable;
        const char* value;
    } cases[] = {
        {"ZELK_NOW", "2028-02-29 23:59:59"},
        {"ZELK_NOW", "@1797843600"},  // 2026-12-21 09:00 UTC
        {"ZELK_NOW", ""},             // empty: not set
        {"ZELK_LOCK_WAIT", "0"},
        {"ZELK_LOCK_WAIT", "3600000"},
        {"ZELK_DRIVE_C", "/srv/nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        // Each case is a board of its own: a board's day more than a year
        // ahead of the clock is one no run writes, and is told.
        std::filesystem::remove(board.file("ZELK.DAT"));
        std::filesystem::remove(board.file("ZELK.DAY"));
        board.install(cfg);
        RunResult r = run({}, {{c.variable, c.value}});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(board.exists("ZELK.DAT"));
    }
}

// The board lives in a folder of mixed case, named in GTPATH in another
// case: each line names the file as it is on disk, ready to paste.
struct BatchFailure : Batch {
    std::string node;  // the board's folder as it is on disk
    void SetUp() override
    {
        Batch::SetUp();
        node = board.root() + "/Node1";
        std::filesystem::create_directory(node);
        for (const char* name : {"GT.CNF", "GTUSER.BBS", "_USER.CTL"})
            std::filesystem::rename(board.file(name), node + "/" + name);
        board.gtpath = board.root() + "/node1";
    }
    RunResult run_node() { return run({}, {{"ZELK_NOW", "2026-12-20 09:00:00"}}); }
};

TEST_F(BatchFailure, EachFailureNamesItsFileAsItIsOnDisk)
{
    struct Case {
        const char* what;
        std::function<void(BatchFailure&)> spoil;
        int exit_code;
        std::string err;  // with {} for the node's folder
    } cases[] = {
        {"no GT.CNF", [](BatchFailure& b) { std::filesystem::remove(b.node + "/GT.CNF"); }, 3,
         "zelk: cannot open the BBS configuration: {}/GT.CNF: No such file or directory\n"},
        {"no user control file", [](BatchFailure& b) { std::filesystem::remove(b.node + "/_USER.CTL"); }, 2,
         "zelk: cannot open the user control file: {}/_USER.CTL: No such file or directory\n"},
        {"no GTUSER.BBS", [](BatchFailure& b) { std::filesystem::remove(b.node + "/GTUSER.BBS"); }, 1,
         "zelk: cannot open the caller's name: {}/GTUSER.BBS: No such file or directory\n"},
        {"a caller not in the user control file",
         [](BatchFailure& b) { write_file(b.node + "/GTUSER.BBS", "1 NO BODY 2400\r\n"); }, 0,
         "zelk: caller 'NO BODY' is not in {}/_USER.CTL; no call is logged\n"},
        {"the log a folder", [](BatchFailure& b) { std::filesystem::create_directory(b.node + "/zelk.dat"); }, 1,
         "zelk: cannot open the caller log: {}/zelk.dat: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(*this);
        RunResult r = run_node();
        EXPECT_EQ(r.exit_code, c.exit_code);
        std::string want = c.err;
        want.replace(want.find("{}"), 2, node);
        EXPECT_EQ(r.err, want);
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no escape bytes without a terminal";
        // Mended for the next case.
        std::filesystem::remove_all(node + "/zelk.dat");
        write_file(node + "/GT.CNF", "NAME=Test Board\r\n");
        write_file(node + "/GTUSER.BBS", "1 JOHN SMITH 2400\r\n");
        board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}}, "Node1");
        std::filesystem::remove(node + "/ZELK.DAT");
    }
}

TEST_F(BatchFailure, ALoggedCallSaysNothingAndAnIncompleteLogonSaysWhy)
{
    RunResult first = run_node();
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.err, "");
    RunResult again = run_node();  // the BBS did not count a call in between
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "zelk: incomplete logon of 'JOHN SMITH': the call count in " + node +
                             "/_USER.CTL has not moved since the last logged call; nothing is logged\n");
}

TEST_F(BatchFailure, EachBulletinThatCannotBeWrittenIsNamedAndTheOthersAreWritten)
{
    std::filesystem::create_directory(node + "/Bulletins");
    std::filesystem::create_directory(node + "/Bulletins/TODAY.ANS");  // a folder under the name
    std::strcpy(cfg.today_ascii_path, "C:\\TODAY.ASC");                 // a drive without its folder
    // From the folder the batch runs in, as a sysop may type them.
    std::strcpy(cfg.today_ansi_path, "NODE1\\BULLETINS\\TODAY.ANS");
    std::strcpy(cfg.yesterday_ascii_path, "node1/MISSING/YESTER.ASC");
    std::strcpy(cfg.yesterday_ansi_path, "NODE1\\bulletins\\YESTER.ANS");
    cfg.last_run_day = utc_midnight(2026, 12, 19);  // the run turns the day
    board.install(cfg);
    RunResult r = run_node();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "zelk: cannot write the bulletin: " + node + "/MISSING/YESTER.ASC: No such file or directory\n"
                     "zelk: cannot write the bulletin: C:\\TODAY.ASC: drive C: has no folder (ZELK_DRIVE_C is not set)\n"
                     "zelk: cannot write the bulletin: " + node + "/Bulletins/TODAY.ANS: not a plain file\n");
    EXPECT_TRUE(std::filesystem::exists(node + "/Bulletins/YESTER.ANS"));
    EXPECT_EQ(r.out, "");
}

// At its limit of open files a run cannot read a folder to find a name
// ignoring case; its message still names the file as it is on disk (a board
// in a folder of mixed case, its files in small letters or capitalised),
// never the DOS upper case, which is no file at all. The board's day is
// read first, and a read of it that fails stops the run there: no call is
// counted against a day that could not be told.
TEST(OnDiskNames, AMessageAtTheLimitOfOpenFilesNamesTheFileAsItIsOnDisk)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own: four are too few for it";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own: four are too few for it";
#endif
#endif
    for (const char* on_disk : {"zelk.day", "Zelk.Day", "ZELK.DAY"}) {
        SCOPED_TRACE(on_disk);
        Board board;
        const std::string folder = board.root() + "/Night-Owl";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        board.write("Night-Owl/gt.cnf", "\r\n");
        board.write("Night-Owl/GtUser.Bbs", "1 JOHN SMITH 2400\r\n");
        board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}}, "Night-Owl");
        ConfigRecord cfg = default_config();
        cfg.gt_version = '2';
        cfg.last_run_day = utc_midnight(2026, 12, 21);  // no change of day
        board.install(cfg);
        board.write(std::string("Night-Owl/") + on_disk, std::to_string(utc_midnight(2026, 12, 21)) + "\n");

        // Standard input, output and error, and room for one file more
        // (descriptor 3, which a test runner may have left open, is closed
        // first): none is left for the folder the day's reading walks through.
        const std::string err = board.file("err.txt");
        std::string command = "cd '" + board.root() + "' && GTPATH='" + folder +
                              "' ZELK_NOW='2026-12-21 09:00:00' TZ=UTC sh -c 'exec 3<&-; ulimit -n 4; exec ./zelk' "
                              "</dev/null >/dev/null 2>'" + err + "'";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(board.read("err.txt"),
                  "zelk: cannot read the board's day: " + folder + "/" + on_disk + ": Too many open files\n");
        EXPECT_FALSE(board.exists("Night-Owl/ZELK.DAT"));
    }
}

}  // namespace
}  // namespace zelk::test
