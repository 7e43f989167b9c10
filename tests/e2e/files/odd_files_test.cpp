// Board files that are not plain files: a FIFO (which would wait for a writer
// that never comes) or a link to a device that never ends (/dev/zero). The
// built program, run as the BBS runs it, takes each for a file it cannot
// open: it ends at once with the exit code that failure has, and holds no
// lock on the way, so the next run on the board goes through.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include "support/board.h"

namespace zelk::test {
namespace {

// A run that may hang: standard input /dev/null, its output to files, and
// killed (with a failure) when it has not ended within `deadline`. The
// exit code, or nullopt for a run that had to be killed.
std::optional<int> run_with_deadline(const Board& board, const std::map<std::string, std::optional<std::string>>& env,
                                     std::chrono::milliseconds deadline)
{
    std::map<std::string, std::optional<std::string>> changes = env;
    changes.try_emplace("GTPATH", board.gtpath);
    Environment environment = environment_with(changes);
    std::string program = board.program();
    char* argv[] = {program.data(), nullptr};
    std::string out = board.file("run.out"), err = board.file("run.err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, board.root().c_str());
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environment.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return std::nullopt;
    }
    auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running after " << deadline.count() << " ms";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

enum class Odd { fifo, link_to_dev_zero };

void make_odd(const Board& board, const std::string& name, Odd kind)
{
    std::string path = board.file(name);
    ::unlink(path.c_str());
    int made = kind == Odd::fifo ? ::mkfifo(path.c_str(), 0666) : ::symlink("/dev/zero", path.c_str());
    ASSERT_EQ(made, 0) << std::strerror(errno);
}

struct OddFiles : ::testing::Test {
    Board board;
    ConfigRecord cfg = default_config();
    std::map<std::string, std::optional<std::string>> env = {
        {"ZELK_NOW", "2026-12-20 09:00:00"}, {"TZ", "UTC"},
        // A lock left held would make the next run give up at once.
        {"ZELK_LOCK_WAIT", "200"}};

    void SetUp() override
    {
        cfg.last_run_day = utc_midnight(2026, 12, 20);  // no change of day
        std::strcpy(cfg.today_ascii_path, "TODAY.TXT");
        lay_out('1');
    }
    // Every file of the board as a plain file again; the log empty.
    void lay_out(char version)
    {
        cfg.gt_version = version;
        for (const char* name : {"GT.CNF", "GTUSER.BBS", "USER.CTL", "_USER.CTL", "ZELK.DAT", "TODAY.TXT"})
            ::unlink(board.file(name).c_str());
        board.gt_cnf("NAME=Test Board\r\n");
        board.users(version, {{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}});
        board.caller("JOHN", "SMITH");
        board.install(cfg);
    }
};

TEST_F(OddFiles, EachBoardFileThatIsAFifoOrADeviceFailsAtOnceWithItsUsualCode)
{
    const std::int32_t yesterday = utc_midnight(2026, 12, 19);
    struct Case {
        const char* label;
        const char* name;
        char version;
        std::int32_t last_run_day;  // 0: today's, no change of day
        int code;
        const char* caller = "SMITH";  // the last name GTUSER.BBS gives
    } cases[] = {
        {"GT.CNF", "GT.CNF", '1', 0, 3},
        {"GTUSER.BBS", "GTUSER.BBS", '1', 0, 1},
        {"USER.CTL", "USER.CTL", '1', 0, 2},
        {"_USER.CTL", "_USER.CTL", '2', 0, 2},
        {"ZELK.DAT as a call is counted", "ZELK.DAT", '1', 0, 1},
        {"ZELK.DAT at the change of day", "ZELK.DAT", '1', yesterday, 1},
        // Not counted, the call only has today's bulletins written: from a
        // log that is not there, as for a missing one.
        {"ZELK.DAT read for the bulletins", "ZELK.DAT", '1', 0, 0, "NOBODY"},
    };
    for (const Case& c : cases) {
        for (Odd kind : {Odd::fifo, Odd::link_to_dev_zero}) {
            SCOPED_TRACE(std::string(c.label) + (kind == Odd::fifo ? " as a FIFO" : " as a link to /dev/zero"));
            cfg.last_run_day = c.last_run_day ? c.last_run_day : utc_midnight(2026, 12, 20);
            lay_out(c.version);
            board.caller("JOHN", c.caller);
            make_odd(board, c.name, kind);
            // Twice: the first run leaves nothing behind that holds up the next.
            for (int run = 0; run < 2; ++run)
                EXPECT_EQ(run_with_deadline(board, env, std::chrono::seconds(5)), c.code);
            struct stat st;
            ASSERT_EQ(::lstat(board.file(c.name).c_str(), &st), 0);
            EXPECT_TRUE(kind == Odd::fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << "the odd file was replaced";
            if (c.code != 0)
                EXPECT_FALSE(board.exists("TODAY.TXT")) << "the run went on past its failure";
            else
                EXPECT_NE(board.read("TODAY.TXT").find("No Data"), std::string::npos);

            // The board put right, the next run counts the call: no lock held.
            cfg.last_run_day = utc_midnight(2026, 12, 20);
            lay_out(c.version);
            EXPECT_EQ(run_with_deadline(board, env, std::chrono::seconds(5)), 0);
            EXPECT_EQ(board.read("ZELK.DAT"), caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
        }
    }
}

}  // namespace
}  // namespace zelk::test
