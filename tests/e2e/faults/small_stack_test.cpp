// Every kind of run of the built program under a small stack (ulimit -s 64,
// set in the child before exec): nothing the program does keeps a large
// buffer on the stack, so each run ends with its usual code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/reliability_nodes.h"
#include "support/child_setup.h"

namespace zelk::test {
namespace {

TEST(SmallStack, EveryRunEndsWithItsUsualCode)
{
    Board board;
    board.gt_cnf("\r\n");
    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}});
    ConfigRecord r = default_config();
    r.last_run_day = utc_midnight(2026, 12, 19);
    std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", board.file("TODAY.TXT").c_str());
    std::snprintf(r.today_ansi_path, sizeof r.today_ansi_path, "%s", board.file("TODAY.ANS").c_str());
    std::snprintf(r.yesterday_ascii_path, sizeof r.yesterday_ascii_path, "%s", board.file("YDAY.TXT").c_str());
    std::snprintf(r.yesterday_ansi_path, sizeof r.yesterday_ansi_path, "%s", board.file("YDAY.ANS").c_str());
    board.install(r);
    board.caller("JOHN", "SMITH");
    board.write("ZELK.DAT", caller_record("ANN LEE", "Cork", 7, 2));
    board.write("keys", std::string("1") + "Night Owl\r" + "S");

    struct Case {
        const char* label;
        std::vector<std::string> args;
        const char* input;  // a file of the board, or none
        int code;
    } cases[] = {
        {"first call of a day", {}, nullptr, 0},
        {"second call of the day", {}, nullptr, 1},  // the same count again: an incomplete logon
        {"--check", {"--check"}, nullptr, 0},
        {"--list", {"--list"}, nullptr, 0},
        {"--help", {"--help"}, nullptr, 0},
        {"CONFIG with keys piped in and S to save", {"CONFIG"}, "keys", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ChildSetup setup;
        setup.stack_limit = 64 * 1024;
        if (c.input)
            setup.input_file = board.file(c.input);
        RunResult run = run_on_board(board, setup, c.args, {{"ZELK_NOW", "2026-12-20 10:00:00"}, {"TZ", "UTC"}});
        EXPECT_EQ(run.exit_code, c.code) << run.err;
    }
    // The first call turned the day and counted the call; the save stored the name.
    EXPECT_NE(board.read("YDAY.TXT").find("ANN LEE"), std::string::npos);
    std::vector<LoggedCaller> log = parse_log(board.read("ZELK.DAT"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, "JOHN SMITH");
    EXPECT_EQ(std::string(board.stored_config().bbs_name), "Night Owl");
    for (const auto& entry : std::filesystem::directory_iterator(board.root()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".TMP")) << "a temporary left: " << entry.path();
}

// A bulletin path without a folder, relative to the folder the BBS's batch
// runs in, is held to the rules of an absolute one: a folder under the name
// stops the change of day, which keeps the log for the next run.
TEST(RelativeBulletinPath, AFolderUnderTheNameHoldsTheTurnAsAnAbsolutePathDoes)
{
    struct Outcome {
        int code = -1;
        std::string err;
        std::string log;
    };
    auto turn_with = [](bool relative) {
        Board board;
        board.gt_cnf("\r\n");
        board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}});
        std::filesystem::create_directories(board.file("OUT"));
        ConfigRecord r = default_config();
        r.last_run_day = utc_midnight(2026, 12, 19);
        std::snprintf(r.yesterday_ascii_path, sizeof r.yesterday_ascii_path, "%s",
                      relative ? "OUT" : board.file("OUT").c_str());
        board.install(r);
        board.caller("JOHN", "SMITH");
        const std::string log = caller_record("ANN LEE", "Cork", 7, 2);
        board.write("ZELK.DAT", log);
        RunResult run = board.run({}, {{"ZELK_NOW", "2026-12-20 10:00:00"}, {"TZ", "UTC"}});
        Outcome out{run.exit_code, run.err, {}};
        // The path as each names it, so that the two lines can be compared.
        for (std::string from : {board.file("OUT"), std::string("OUT"), board.root()})
            for (std::size_t at; (at = out.err.find(from)) != std::string::npos;)
                out.err.replace(at, from.size(), "<bulletin>");
        out.log = board.exists("Z261219.OLD") ? board.read("Z261219.OLD") : "";
        EXPECT_EQ(out.log, log) << (relative ? "relative" : "absolute") << ": the log is kept";
        return out;
    };
    Outcome absolute = turn_with(false);
    Outcome relative = turn_with(true);
    EXPECT_NE(absolute.err.find("which tries again from: <bulletin>/Z261219.OLD"), std::string::npos) << absolute.err;
    EXPECT_EQ(relative.code, absolute.code);
    EXPECT_EQ(relative.err, absolute.err);
}

}  // namespace
}  // namespace zelk::test
