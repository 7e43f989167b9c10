// zelk --check as a sysop meets it: the built program on a board made by
// hand, a good one and ones with one fault each; nothing may change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "support/board.h"

namespace zelk::test {
namespace {

// One line of the check: its level, what it looked at, and the rest (the
// host path and what was found).
struct Line {
    std::string level, item, rest;
};

std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::vector<Line> lines_of(const std::string& out)
{
    std::vector<Line> lines;
    std::string::size_type start = 0;
    while (start < out.size()) {
        std::string::size_type end = out.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line not ended: " << out.substr(start);
            break;
        }
        std::string line = out.substr(start, end - start);
        start = end + 1;
        if (line.size() < 24) {
            ADD_FAILURE() << "short line: " << line;
            continue;
        }
        lines.push_back({trimmed(line.substr(0, 8)), trimmed(line.substr(8, 16)), line.substr(24)});
    }
    return lines;
}

const Line* find_item(const std::vector<Line>& lines, const std::string& item)
{
    for (const Line& line : lines)
        if (line.item == item)
            return &line;
    return nullptr;
}

const std::map<std::string, std::optional<std::string>> check_env(const Board& board)
{
    return {{"ZELK_NOW", "2026-12-22 09:00:00"}, {"TZ", "UTC"}, {"ZELK_DRIVE_B", board.root()}};
}

// A good board: the data files in a LAN folder named through a DOS drive,
// three bulletins in a folder of their own, one "NONE". The folders are
// spelt on disk in another case than the program names them.
struct GoodBoard {
    Board board;
    ConfigRecord config = default_config();

    GoodBoard()
    {
        std::filesystem::create_directories(board.file("Lan"));
        std::filesystem::create_directories(board.file("Bul"));
        board.gt_cnf("BN=Test\r\nLR=B:\\LAN\r\n");
        board.caller("JOHN", "SMITH");
        board.users('1', {{"MORTON PELL", "Washington, DC", 11, 'B'},
                          {"John Smith", "Bucksnort, TN", 120, 'A'},
                          {"EXCLUDED ONE", "Elsewhere", 7, 'X'}},
                    "Lan");
        board.write("Lan/ZELK.DAT", caller_record("MORTON PELL", "Washington, DC", 11, 2) +
                                        caller_record("EXCLUDED TWO", "Nowhere", 4, 3));
        board.write("Bul/TODAY.ASC", "old bulletin\r\n");
        std::strcpy(config.bbs_name, "Test Board");
        std::strcpy(config.yesterday_ascii_path, "B:\\BUL\\YEST.ASC");
        std::strcpy(config.yesterday_ansi_path, "none");
        std::strcpy(config.today_ascii_path, "B:\\BUL\\TODAY.ASC");
        std::strcpy(config.today_ansi_path, "B:\\BUL\\TODAY.ANS");
        std::strcpy(config.excluded_levels, "X");
        std::int32_t yesterday = utc_midnight(2026, 12, 21);
        std::memcpy(&config.last_run_day, &yesterday, sizeof yesterday);
    }
    void install() { board.install(config); }
};

TEST(BoardCheck, AGoodBoardPassesNamesEveryFileAndChangesNothing)
{
    GoodBoard good;
    good.install();
    Board& board = good.board;
    const std::string root = board.root();
    const auto before = folder_state(root);

    RunResult result = board.run({"--check"}, check_env(board));
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.err, "");
    std::vector<Line> lines = lines_of(result.out);

    // In the order a daily run reads them, each with its file as it is on disk.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"GTPATH", root + "/ - the BBS's folder "},
        {"GT.CNF", root + "/GT.CNF - LR= names the LAN folder B:\\LAN\\"},
        {"LAN folder", root + "/Lan/ - "},
        {"configuration", root + "/zelk - BBS \"Test Board\", GT version 1 (USER.CTL)"},
        {"day", root + "/Lan/ZELK.DAY - the board's day is 2026-12-21 (from the program file), today is 2026-12-22: "
                       "the next run turns the day; yesterday's bulletins list ZELK.DAT's callers"},
        {"program file", root + "/zelk - can be saved; owner kept"},
        {"GTUSER.BBS", root + "/GTUSER.BBS - caller \"JOHN SMITH\""},
        {"USER.CTL", root + "/Lan/USER.CTL - 176-byte records: 3 whole records"},
        {"caller", root + "/Lan/USER.CTL - \"JOHN SMITH\" found (record 2), access level A: included in the bulletins"},
        {"ZELK.DAT", root + "/Lan/ZELK.DAT - 2 whole records, 5 calls today"},
        {"yesterday ASCII", root + "/Bul/YEST.ASC - created at the first write"},
        {"yesterday ANSI", "none - not written (NONE)"},
        {"today ASCII", root + "/Bul/TODAY.ASC - replaced at each write"},
        {"today ANSI", root + "/Bul/TODAY.ANS - created at the first write"},
    };
    ASSERT_EQ(lines.size(), expected.size()) << result.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(lines[i].level, "ok");
        EXPECT_EQ(lines[i].item, expected[i].first);
        EXPECT_EQ(lines[i].rest.substr(0, expected[i].second.size()), expected[i].second);
    }
    // Bytes, modes and dates of every file, and no new one (no lock file, no
    // temporary, no ZELK.DAY).
    EXPECT_EQ(folder_state(root), before);
}

// A board with one fault, and what the check says about it.
struct Fault {
    const char* what;
    std::function<void(GoodBoard&)> prepare;  // before the copy is installed
    int exit_code;
    const char* item;
    const char* level;
    std::string path;  // under the board's folder; "" for none
    const char* reason;
};

void run_fault(const Fault& fault, const std::function<RunResult(Board&)>& run)
{
    SCOPED_TRACE(fault.what);
    GoodBoard good;
    fault.prepare(good);
    if (!good.board.exists("zelk"))
        good.install();
    Board& board = good.board;
    const auto before = folder_state(board.root());
    RunResult result = run(board);
    EXPECT_EQ(result.exit_code, fault.exit_code) << result.out << result.err;
    std::vector<Line> lines = lines_of(result.out);
    const Line* line = find_item(lines, fault.item);
    ASSERT_NE(line, nullptr) << result.out;
    EXPECT_EQ(line->level, fault.level) << result.out;
    std::string path = fault.path.empty() ? "" : board.root() + "/" + fault.path + " - ";
    EXPECT_EQ(line->rest.substr(0, path.size()), path) << line->rest;
    EXPECT_NE(line->rest.find(fault.reason), std::string::npos) << line->rest;
    EXPECT_EQ(folder_state(board.root()), before);
}

TEST(BoardCheck, EachFaultIsNamedWithItsFileAndReason)
{
    const std::string today = std::to_string(utc_midnight(2026, 12, 22));
    const Fault faults[] = {
        {"no GT.CNF", [](GoodBoard& g) { std::filesystem::remove(g.board.file("GT.CNF")); }, 1, "GT.CNF", "error",
         "GT.CNF", "cannot be opened: No such file or directory"},
        {"an LR= folder that does not exist", [](GoodBoard& g) { g.board.gt_cnf("LR=B:\\NOLAN\\\r\n"); }, 1,
         "LAN folder", "error", "NOLAN/", "no such folder"},
        {"only the other version's user control file",
         [](GoodBoard& g) {
             std::filesystem::remove(g.board.file("Lan/USER.CTL"));
             g.board.users('2', {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}}, "Lan");
         },
         1, "USER.CTL", "error", "Lan/USER.CTL", "only _USER.CTL is there, the file of GT version 2"},
        {"a caller not in the user control file", [](GoodBoard& g) { g.board.caller("JANE", "DOE"); }, 0, "caller",
         "warning", "Lan/USER.CTL", "\"JANE DOE\" is not in USER.CTL: the call would not be logged"},
        {"a caller of an excluded level", [](GoodBoard& g) { g.board.caller("EXCLUDED", "ONE"); }, 0, "caller",
         "warning", "Lan/USER.CTL", "access level X is among the excluded levels"},
        {"a bulletin folder missing",
         [](GoodBoard& g) { std::strcpy(g.config.today_ansi_path, "B:\\NOBUL\\TODAY.ANS"); }, 0, "today ANSI",
         "warning", "NOBUL/TODAY.ANS", "does not exist: the bulletin would be skipped"},
        {"a bulletin path that is a folder", [](GoodBoard& g) { std::strcpy(g.config.today_ascii_path, "B:\\BUL"); },
         0, "today ASCII", "warning", "Bul", "not a plain file"},
        {"a bulletin on a drive that is not mapped",
         [](GoodBoard& g) { std::strcpy(g.config.yesterday_ascii_path, "Q:\\YEST.ASC"); }, 0, "yesterday ASCII",
         "warning", "", "drive Q: is not mapped to a host folder: set ZELK_DRIVE_Q"},
        {"a log with a record cut short",
         [](GoodBoard& g) { g.board.write("Lan/ZELK.DAT", caller_record("A", "B", 1, 4) + std::string(30, 'x')); },
         0, "ZELK.DAT", "warning", "Lan/ZELK.DAT", "1 whole record, 4 calls today, and 30 bytes of a record cut short"},
        {"an unconfigured copy", [](GoodBoard& g) { g.board.install(std::nullopt); }, 1, "configuration", "error",
         "zelk", "no configuration is stored in the program file: run zelk CONFIG"},
        {"a read-only program file on a day already turned",
         [today](GoodBoard& g) {
             g.board.write("Lan/ZELK.DAY", today + "\r\n");
             g.install();
             ::chmod(g.board.program().c_str(), 0555);
         },
         1, "program file", "error", "zelk", "cannot be saved: the program file is read-only"},
        {"a day turned already", [today](GoodBoard& g) { g.board.write("Lan/ZELK.DAY", today + "\r\n"); }, 0, "day",
         "ok", "Lan/ZELK.DAY", "(from ZELK.DAY), today is 2026-12-22: the day is turned already"},
    };
    for (const Fault& fault : faults)
        run_fault(fault, [](Board& board) { return board.run({"--check"}, check_env(board)); });
}

// Root may write into any folder: the check then runs as nobody, who may
// read the board and write its data folder but not the program's folder.
TEST(BoardCheck, AProgramFolderThatTakesNoNewFileIsAnError)
{
    Fault fault{"the program's folder read-only",
                [](GoodBoard& g) {
                    g.install();
                    for (const auto& entry : std::filesystem::recursive_directory_iterator(g.board.root()))
                        ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
                    ::chmod(g.board.program().c_str(), 0777);
                    ::chmod(g.board.root().c_str(), 0555);
                },
                1,
                "program file",
                "error",
                "zelk",
                "cannot be saved: cannot write in the program's folder: Permission denied"};
    run_fault(fault, [](Board& board) {
        if (::geteuid() != 0) {
            RunResult r = board.run({"--check"}, check_env(board));
            ::chmod(board.root().c_str(), 0755);  // for the folder's removal
            return r;
        }
        // The child's result comes back through a pipe: its exit code, then
        // its standard output.
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0)
            return RunResult{};
        pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fds[0]);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            RunResult r = board.run({"--check"}, check_env(board));
            std::string message = std::to_string(r.exit_code) + "\n" + r.out;
            ssize_t written = ::write(pipe_fds[1], message.data(), message.size());
            ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 4);
        }
        ::close(pipe_fds[1]);
        std::string all;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child as nobody failed";
        RunResult r;
        std::string::size_type nl = all.find('\n');
        if (nl != std::string::npos) {
            r.exit_code = std::stoi(all.substr(0, nl));
            r.out = all.substr(nl + 1);
        }
        return r;
    });
}

TEST(BoardCheck, WhatStopsTheCheckEarlyIsOneErrorLine)
{
    Board board;
    board.install(default_config());
    RunResult unset = board.run({"--check"}, {{"GTPATH", std::nullopt}});
    EXPECT_EQ(unset.exit_code, 1);
    EXPECT_EQ(unset.out,
              "error   GTPATH          GTPATH is not set: the BBS's batch must set it to the BBS's folder before it "
              "starts zelk\n");
    RunResult extra = board.run({"--check", "--all"});
    EXPECT_EQ(extra.exit_code, 2);
    EXPECT_EQ(extra.out, "");
    EXPECT_EQ(extra.err, "zelk: unknown option '--all' after --check (zelk --help lists the options)\n");
}

}  // namespace
}  // namespace zelk::test
