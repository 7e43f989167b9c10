// The built program's entry as a sysop or a script meets it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/board.h"

namespace zelk::test {
namespace {

TEST(Entry, HelpAndVersionTouchNoFile)
{
    Board board;  // no GT.CNF, no GTPATH needed
    board.install(std::nullopt);
    std::string before = board.read("zelk");
    RunResult help = board.run({"--help"}, {{"GTPATH", std::nullopt}});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Usage: zelk"), std::string::npos);
    RunResult version = board.run({"--version"}, {{"GTPATH", std::nullopt}});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "ZELK 1.70\n");
    EXPECT_EQ(board.read("zelk"), before);
}

// What was asked for and could not be written is a failure a script sees:
// a full disk or device under --help or --version ends with 1 and a line on
// standard error, which can still be written.
TEST(Entry, HelpAndVersionThatCannotBeWrittenEndWithOne)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    Board board;
    board.install(std::nullopt);
    struct Case {
        const char* option;
        const char* line;
    } cases[] = {
        {"--help", "zelk: cannot write the help: No space left on device\n"},
        {"-h", "zelk: cannot write the help: No space left on device\n"},
        {"--version", "zelk: cannot write the version: No space left on device\n"},
        {"-V", "zelk: cannot write the version: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const std::string err = board.file("err.txt");
        std::string command = "'";
        command += board.program();
        command += "' ";
        command += c.option;
        command += " >/dev/full 2>'" + err + "'";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.option;
        EXPECT_EQ(board.read("err.txt"), c.line) << c.option;
    }
}

TEST(Entry, ANewCopyRunWithoutATerminalDoesNotWaitForever)
{
    Board board;
    board.gt_cnf("\r\n");
    board.install(std::nullopt);
    std::string before = board.read("zelk");
    RunResult r = board.run();
    EXPECT_EQ(r.exit_code, 2);
    // It is not configured, and that is what the batch's log says: not that
    // a terminal of some kind is missing.
    EXPECT_EQ(r.err,
              "zelk: this copy is not configured yet: run zelk CONFIG in a terminal to configure it "
              "(or pipe its keys in, ending with S)\n");
    EXPECT_EQ(r.out, "");  // no escape bytes without a terminal
    EXPECT_EQ(board.read("zelk"), before);
}

// Keys piped in that run out before S: nothing is saved, exit 2, and the
// line says so; a copy not configured yet says that it still is not. Without
// any input a configured copy's screen still needs a terminal.
TEST(Entry, PipedKeysThatRunOutBeforeTheSaveSaveNothing)
{
    const std::string ran_out = "zelk: the keys from standard input ran out before the save (S): nothing was saved";
    struct Case {
        const char* what;
        bool configured;
        std::vector<std::string> args;
        std::optional<std::string> keys;
        std::string err;
    } cases[] = {
        {"1abc into CONFIG", true, {"CONFIG"}, "1abc", ran_out + "\n"},
        {"a name and no S", true, {"CONFIG"}, "1Ann\r", ran_out + "\n"},
        {"Esc and no answer", true, {"config"}, "\x1b", ran_out + "\n"},
        {"an empty pipe", true, {"CONFIG"}, "", ran_out + "\n"},
        {"the greeting left, no S", false, {}, "\r1Ann\r", ran_out +
             ", and this copy is still not configured; run zelk CONFIG in a terminal\n"},
        {"an empty pipe into a new copy", false, {}, "", ran_out +
             ", and this copy is still not configured; run zelk CONFIG in a terminal\n"},
        {"no input at all", true, {"CONFIG"}, std::nullopt,
         "zelk: this screen needs a terminal able to show 80x25 colour, and a key from it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.gt_cnf("\r\n");
        if (c.configured)
            board.install(default_config());
        else
            board.install(std::nullopt);
        const std::string before = board.read("zelk");
        RunResult r = board.run(c.args, {}, c.keys);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(board.read("zelk"), before);
    }
}

struct timespec modified(const std::string& path)
{
    struct stat st;
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

TEST(Entry, KeysPipedIntoANewCopyConfigureAndSaveIt)
{
    Board board;
    board.gt_cnf("\r\n");
    board.install(std::nullopt);
    std::string program = board.read("zelk");
    struct timespec old_times[2] = {{1500000000, 0}, {1500000000, 0}};
    ::utimensat(AT_FDCWD, board.program().c_str(), old_times, 0);
    // Enter leaves the greeting; 1 edits the BBS name; S saves.
    RunResult r = board.run({}, {}, std::string("\r") + "1" + "Pell\r" + "S");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string saved = board.read("zelk");
    ASSERT_EQ(saved.size(), program.size() + 275);
    EXPECT_EQ(saved.substr(0, program.size()), program);
    ConfigRecord expected = default_config();
    std::memcpy(expected.bbs_name, "Pell", 5);  // "wn BBS" of the default stays after the NUL
    EXPECT_EQ(saved.substr(program.size()), config_tail(expected));
    EXPECT_EQ(modified(board.program()).tv_sec, 1500000000);

    // A second save by the configured copy keeps its length and date.
    RunResult again = board.run({"CONFIG"}, {}, std::string("1") + "Ann\r" + "s");
    EXPECT_EQ(again.exit_code, 0) << again.err;
    std::memcpy(expected.bbs_name, "Ann", 4);
    EXPECT_EQ(board.read("zelk"), program + config_tail(expected));
    EXPECT_EQ(modified(board.program()).tv_sec, 1500000000);
}

TEST(Entry, ASaveThatCannotBeMadeIsShownAndNothingChanges)
{
    Board board;
    board.gt_cnf("\r\n");
    board.install(default_config());
    ::chmod(board.program().c_str(), 0555);
    std::string before = board.read("zelk");
    // S fails: with the keys from a pipe nobody sees the box, so the run
    // ends there with the code of a failed save, never the code of success,
    // and the key after S is not taken for an answer.
    RunResult r = board.run({"CONFIG"}, {}, std::string("1") + "Ann\r" + "S" + "x");
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_EQ(r.err, "zelk: the save (S) failed, nothing was saved: " + board.root() +
                         "/zelk: the program file is read-only\n");
    EXPECT_EQ(board.read("zelk"), before);
}

}  // namespace
}  // namespace zelk::test
