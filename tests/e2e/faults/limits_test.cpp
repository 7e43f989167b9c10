// The built program under the limits a shell or a batch may set: a file-size
// limit (ulimit -f) below a bulletin's size, and a memory limit (ulimit -v)
// low enough for an allocation of the run to fail. Each is a failure like
// any other: no death by a signal, one line on standard error, no temporary
// left behind, and the next run without the limit counts as usual.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "e2e/reliability_nodes.h"

extern char** environ;

namespace zelk::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The board's program run as Board::run runs it, with one resource limited
// in the child before it starts the program.
RunResult run_limited(const Board& board, const std::vector<std::string>& args, int resource, rlim_t limit,
                      std::map<std::string, std::optional<std::string>> env = {})
{
    env.try_emplace("GTPATH", board.gtpath);
    Environment environment = environment_with(env);
    std::vector<std::string> words{board.program()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        if (::chdir(board.root().c_str()) != 0)
            ::_exit(120);
        struct rlimit r {limit, limit};
        if (::setrlimit(resource, &r) != 0)
            ::_exit(121);
        ::execve(argv[0], argv.data(), environment.pointers.data());
        ::_exit(122);
    }
    ::close(out[1]);
    ::close(err[1]);
    RunResult result;
    result.out = read_to_end(out[0]);  // stderr is one line or a few: it cannot fill its pipe first
    result.err = read_to_end(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool temporary_left(const Board& board)
{
    for (const std::string& name : names_in(board.root()))
        if (name.rfind(".ZELK", 0) == 0 && name.size() == 17)
            return true;
    return false;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct Limits : ::testing::Test {
    Board board;
    std::string log;
    void SetUp() override
    {
        board.gt_cnf("\r\n");
        std::vector<User> users{{"JOHN SMITH", "Bucksnort, TN", 120, 'A'}};
        for (int i = 0; i < 200; ++i)
            log += caller_record("CALLER " + std::to_string(i), "Town " + std::to_string(i), 7, 1);
        board.users('1', users);
        board.caller("JOHN", "SMITH");
        board.write("ZELK.DAT", log);
        ConfigRecord r = default_config();
        r.last_run_day = utc_midnight(2026, 12, 20);
        r.ascii_bits = '7';
        std::snprintf(r.today_ascii_path, sizeof r.today_ascii_path, "%s", board.file("TODAY.TXT").c_str());
        board.install(r);
        board.write("TODAY.TXT", "the last run's bulletin\r\n");
    }
    std::map<std::string, std::optional<std::string>> at_ten() const
    {
        return {{"ZELK_NOW", "2026-12-20 10:00:00"}, {"TZ", "UTC"}};
    }
};

// 200 callers make a log of 13 KiB and a bulletin of some 16 KiB; the limit
// lets 14 KiB be written. The call is counted; the bulletin stays as it
// was, and says so.
TEST_F(Limits, AFileSizeLimitBelowABulletinIsAFailedWrite)
{
    RunResult r = run_limited(board, {}, RLIMIT_FSIZE, 14336, at_ten());
    EXPECT_EQ(r.exit_code, 0) << r.err;  // counted: the bulletins are the next call's
    EXPECT_EQ(r.err, "zelk: cannot write the bulletin: " + board.file("TODAY.TXT") + ": " + std::strerror(EFBIG) +
                         "\n");
    EXPECT_EQ(board.read("TODAY.TXT"), "the last run's bulletin\r\n");
    EXPECT_FALSE(temporary_left(board));
    EXPECT_TRUE(board.read("ZELK.DAT") == log + caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));

    // Without the limit the next call writes it.
    board.users('1', {{"JOHN SMITH", "Bucksnort, TN", 121, 'A'}});
    RunResult next = board.run({}, at_ten());
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_NE(board.read("TODAY.TXT").find("JOHN SMITH"), std::string::npos);
}

// Every memory limit from one the loader cannot start under up to one the
// run fits in: the run ends by an exit code, never by a signal; one that
// runs out of memory says so in one line and leaves no temporary; and the
// log is never left with part of a record.
TEST_F(Limits, AMemoryLimitEndsTheRunWithOneLine)
{
    if (sanitized)
        GTEST_SKIP() << "the sanitizers' shadow memory does not start under a memory limit";
    int out_of_memory = 0, completed = 0, other = 0;
    for (rlim_t kib = 2048; kib <= 8192; kib += 16) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        board.write("ZELK.DAT", log);
        board.write("TODAY.TXT", "the last run's bulletin\r\n");
        RunResult r = run_limited(board, {}, RLIMIT_AS, kib * 1024, at_ten());
        if (r.err.find("error while loading shared libraries") != std::string::npos)
            continue;  // the program never started
        EXPECT_LT(r.exit_code, 128) << "killed by signal " << r.exit_code - 128 << ": " << r.err;
        EXPECT_FALSE(temporary_left(board));
        std::string now = board.read("ZELK.DAT");
        EXPECT_TRUE(now == log || now == log + caller_record("JOHN SMITH", "Bucksnort, TN", 120, 1));
        if (r.exit_code == 0 && r.err.empty()) {
            ++completed;
        } else {
            EXPECT_EQ(lines(r.err), 1) << r.err;
            if (r.err == "zelk: the run stopped: out of memory\n") {
                ++out_of_memory;
                EXPECT_EQ(r.exit_code, 1);
            } else {
                ++other;  // another step's own line (a window, a file)
            }
        }
    }
    std::printf("memory limits: %d out of memory, %d other failures, %d completed\n", out_of_memory, other, completed);
    EXPECT_GT(out_of_memory, 0) << "no limit made the run itself run out of memory";
    EXPECT_GT(completed, 0);
}

// A log far longer than the memory the list may take.
TEST_F(Limits, TheListOfALongLogNeedsNoMoreMemoryThanAShortOne)
{
    if (sanitized)
        GTEST_SKIP() << "the sanitizers' shadow memory does not start under a memory limit";
    std::string record = caller_record("ANN LEE", "Cork", 7, 1);
    std::string block;
    for (int i = 0; i < 4096; ++i)
        block += record;
    int fd = ::open(board.file("ZELK.DAT").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 128; ++i)  // 524288 records, 33 MiB
        ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    ::close(fd);
    RunResult r = run_limited(board, {"--list"}, RLIMIT_AS, 24u << 20);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Each line begins with the board's day, which the clock of the run
    // decides; the rest is the caller.
    const std::string line = r.out.substr(0, r.out.find('\n') + 1);
    const std::string caller = ",\"name\":\"ANN LEE\",\"city\":\"Cork\",\"calls_today\":1,\"total_calls\":7}\n";
    ASSERT_GE(line.size(), caller.size());
    EXPECT_EQ(line.substr(line.size() - caller.size()), caller);
    EXPECT_EQ(r.out.size(), line.size() * 524288);
    EXPECT_EQ(r.out.substr(0, line.size()), line);
    EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
}

}  // namespace
}  // namespace zelk::test
