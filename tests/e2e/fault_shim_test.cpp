// The fault shim itself, on the built program: it counts the board's file
// operations and nothing else, and makes the chosen one fail, before or
// after it takes place.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "support/board.h"
#include "support/fault_shim.h"

namespace zelk::test {
namespace {

struct FaultShimTest : ::testing::Test {
    Board board;
    void SetUp() override
    {
        board.gt_cnf("\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}});
        board.caller("JOHN", "SMITH");
        ConfigRecord cfg = default_config();
        cfg.last_run_day = utc_midnight(2026, 12, 20);
        std::snprintf(cfg.today_ascii_path, sizeof cfg.today_ascii_path, "%s", board.file("TODAY.TXT").c_str());
        board.install(cfg);
        // A board that has run before: its day is there already.
        board.write("ZELK.DAY", board_day_file(utc_midnight(2026, 12, 20)));
    }
    RunResult call(RunEnvironment env)
    {
        env["ZELK_NOW"] = "2026-12-20 10:00:00";
        env["TZ"] = "UTC";
        return board.run({}, env);
    }
};

TEST_F(FaultShimTest, CountsTheBoardsOperationsOfACall)
{
    FaultShim shim(board.root());
    RunResult r = call(shim.counting());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    FaultReport report = shim.report();
    EXPECT_TRUE(report.injected.empty());
    // The record is written and flushed once, the bulletin renamed into place.
    EXPECT_GE(report.counts["open"], 3u);
    EXPECT_GE(report.counts["write"], 2u);
    EXPECT_EQ(report.counts["fdatasync"], 1u);
    EXPECT_EQ(report.counts["rename"], 1u);
    EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));

    // Files elsewhere (the program's libraries, /proc, the terminal) are not
    // the board's.
    FaultShim elsewhere(board.file("NO-SUCH-FOLDER"));
    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 121, 'A'}});
    r = call(elsewhere.counting());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(elsewhere.report().counts.empty());
}

TEST_F(FaultShimTest, TheChosenCallFails)
{
    struct Case {
        const char* rule;
        int exit_code;
        const char* told;       // on standard error
        const char* path_ends;  // of the file the fault met
        bool record_written;
    } cases[] = {
        {"fdatasync:1:EIO", 1, "cannot write the caller log", "/ZELK.DAT", false},
        {"fdatasync:*:ENOSPC", 1, "No space left on device", "/ZELK.DAT", false},
        // The record reached the disk: only the reply was lost.
        {"fdatasync:1:EIO:done", 1, "Input/output error", "/ZELK.DAT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        board.write("ZELK.DAT", "");
        FaultShim shim(board.root());
        RunResult r = call(shim.with_rules(c.rule));
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
        FaultReport report = shim.report();
        ASSERT_EQ(report.injected.size(), 1u);
        EXPECT_EQ(report.injected[0].call, 1u);
        const std::string& path = report.injected[0].path;
        EXPECT_EQ(path.substr(path.size() - std::strlen(c.path_ends)), c.path_ends) << path;
        EXPECT_EQ(board.read("ZELK.DAT").empty(), !c.record_written);
    }
}

TEST_F(FaultShimTest, ARenameThatTookPlaceCanReportAFailure)
{
    FaultShim shim(board.root());
    RunResult r = call(shim.failing("renameat", 1, "ENOENT", {}, true));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    FaultReport report = shim.report();
    ASSERT_EQ(report.injected.size(), 1u);
    EXPECT_EQ(report.injected[0].kind, "rename");
    EXPECT_EQ(report.injected[0].error, "ENOENT");
    // The bulletin got its name all the same; no temporary is left.
    EXPECT_TRUE(board.exists("TODAY.TXT"));
    for (const std::string& name : names_in(board.root()))
        EXPECT_NE(name.rfind(".ZELK", 0) == 0 && name.size() == 17, true) << name;
}

// The data folder is opened in one step (openat2, through syscall(2)): the
// shim counts that open and its path, and a failure there is the run's
// failure, told, with nothing of the board changed.
TEST_F(FaultShimTest, TheFolderOpenedInOneStepCanFail)
{
    FaultShim shim(board.root());
    board.write("ZELK.DAT", "");
    RunResult r = call(shim.counting());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The first open of the folder itself, by its path with the separator.
    std::string folder = board.root() + "/";
    unsigned long nth = 0;
    std::istringstream lines(shim.trace());
    for (std::string kind, path; lines >> kind >> nth >> path;)
        if (kind == "open" && path == folder)
            break;
        else
            path.clear(), nth = 0;
    ASSERT_NE(nth, 0u) << shim.trace();

    board.write("ZELK.DAT", "");
    std::map<std::string, std::string> before;
    for (const std::string& name : names_in(board.root()))
        before[name] = board.read(name);
    r = call(shim.failing("open", nth, "EIO"));
    EXPECT_NE(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
    FaultReport report = shim.report();
    ASSERT_EQ(report.injected.size(), 1u);
    EXPECT_EQ(report.injected[0].path, folder);
    std::map<std::string, std::string> after;
    for (const std::string& name : names_in(board.root()))
        after[name] = board.read(name);
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace zelk::test
