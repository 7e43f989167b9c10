// The board's files read while they fail or change: a node of a LAN whose
// GT.CNF cannot be read, and a user file that another node's BBS saves
// (truncates, then writes whole) while the calls run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/reliability_nodes.h"
#include "support/fault_shim.h"

namespace zelk::test {
namespace {

const std::string today = "2026-12-21 10:00:00";

ConfigRecord todays_record(const Board& board, char version)
{
    ConfigRecord r = default_config();
    r.gt_version = version;
    r.last_run_day = utc_midnight(2026, 12, 21);
    std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", board.file("TODAY.ASC").c_str());
    return r;
}

// The node's own folder still holds a user file with the caller in it, from
// the days before the LAN: a GT.CNF read as if it had no LR= line would
// count the call there, in a log no other node reads.
TEST(FailedReads, ANodeWhoseGtCnfCannotBeReadCountsNothingAnywhere)
{
    Board board;
    std::filesystem::create_directories(board.file("lan"));
    board.gt_cnf("BN=Test\r\nLR=" + board.file("lan") + "/\r\n");
    board.users('1', {{"BOB BRAVO", "Bravo Bay", 20, 'A'}});
    board.users('1', {{"ANN ALPHA", "Alpha Town", 10, 'A'}, {"BOB BRAVO", "Bravo Bay", 20, 'A'}}, "lan");
    board.write("lan/ZELK.DAT", caller_record("ANN ALPHA", "Alpha Town", 10, 1));
    board.caller("BOB", "BRAVO");
    board.install(todays_record(board, '1'));
    const auto before = folder_state(board.root());

    RunResult r = board.run({}, [] {
        RunEnvironment env = with_fault("read", "GT.CNF", "EIO");
        env["ZELK_NOW"] = today;
        env["TZ"] = "UTC";
        return env;
    }());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "zelk: cannot read the BBS configuration: " + board.file("GT.CNF") + ": Input/output error\n");
    EXPECT_EQ(folder_state(board.root()), before) << "a file was written or made";

    // The same board, its GT.CNF readable: the call goes to the LAN's log.
    RunResult next = board.run({}, {{"ZELK_NOW", today}, {"TZ", "UTC"}});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    std::vector<LoggedCaller> log = parse_log(board.read("lan/ZELK.DAT"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].name, "BOB BRAVO");
    EXPECT_FALSE(board.exists("ZELK.DAT"));
}

// Another node's BBS saving the user file the way such programs do: the
// file cut to nothing, then written again in one write, over and over,
// until it is stopped.
class UserFileSaver {
public:
    UserFileSaver(const std::string& path, const std::string& bytes)
    {
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        for (;;) {
            int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
            if (fd >= 0) {
                ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
                static_cast<void>(ignored);
                ::close(fd);
            }
            ::usleep(500);
        }
    }
    ~UserFileSaver()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

TEST(ChangingUserFile, CallsCountedWhileAnotherNodeSavesTheUserFile)
{
    constexpr int callers = 300;
    Board board;
    board.gt_cnf("\r\n");
    // Other users around the callers, so that a save takes the time of a
    // real board's.
    std::vector<User> users;
    for (int i = 0; i < 2 * callers; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%04d LAST", i % 2 ? "CALLER" : "OTHER", i / 2);
        users.push_back({name, "Town", 100, 'A'});
    }
    board.users('2', users);
    board.install(todays_record(board, '2'));
    const std::string bytes = board.read("_USER.CTL");

    std::vector<RunResult> runs;
    {
        UserFileSaver saver(board.file("_USER.CTL"), bytes);
        ASSERT_TRUE(saver.started());
        for (int i = 0; i < callers; ++i) {
            char first[16];
            std::snprintf(first, sizeof first, "CALLER%04d", i);
            board.caller(first, "LAST");
            runs.push_back(board.run({}, {{"ZELK_NOW", today}, {"TZ", "UTC"}}));
        }
    }

    std::set<std::string> counted;
    for (const LoggedCaller& c : parse_log(board.read("ZELK.DAT"))) {
        EXPECT_EQ(c.calls_today, 1) << c.name;
        counted.insert(c.name);
    }
    EXPECT_GE(counted.size(), static_cast<std::size_t>(callers * 99 / 100));
    for (int i = 0; i < callers; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "CALLER%04d LAST", i);
        if (!counted.count(name)) {
            EXPECT_NE(runs[i].err, "") << name << " was not counted, and nothing says so";
        }
    }
    std::printf("%zu of %d calls counted while the user file was saved again and again\n", counted.size(), callers);
}

}  // namespace
}  // namespace zelk::test
