/*
 * Runs the platform's backend in a forked child whose standard input and output are a pipe,
 * /dev/null or a pseudo-terminal. The child calls the backend's services in turn and reports the
 * keys and the terminal's modes over a separate pipe, which keeps the report out of the output
 * under test; a marker file tells whether the shell ran. The parent drains the output, then the
 * report, and then reaps the child.
 */
#include "window/platform_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "support/temp_dir.h"
#include "terminal_pty.h"
#include "window/screen.h"

namespace zelk {
namespace {

using test::Pty;

// Blocks until the last writer has closed, so the caller must first close its own copies of the
// write end or this waits forever.
std::string read_all(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return out;  // end of a pipe, or EIO once a terminal's last user closed it
    }
}

enum class Stdin { pipe, dev_null, terminal };
enum class Stdout { pipe, terminal };

struct PlatformRun {
    std::string output;  // what reached standard output
    std::string keys;    // the key values read, in hex, until -1
    bool shell_ran;
    bool modes_kept;     // the terminal's modes were left alone while the program ran
};

// Starts a child with the given standard input and output, which makes the
// platform's backend and uses every service of it once.
PlatformRun run_platform(Stdin in_kind, Stdout out_kind, const std::string& typed)
{
    test::TempDir dir;
    std::string script = dir.file("shell.sh");
    std::string marker = dir.file("shell-ran");
    test::write_file(script, "#!/bin/sh\ntouch '" + marker + "'\n");
    ::chmod(script.c_str(), 0755);

    Pty pty;
    const termios before = pty.modes();
    int in_pipe[2], out_pipe[2], result_pipe[2];
    if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(result_pipe))
        ADD_FAILURE() << "pipe";
    if (in_kind == Stdin::pipe) {
        // Nobody reads yet, but these few bytes fit in the pipe's buffer. The write end is closed
        // before the fork, so the child meets the end of input after the last key.
        ssize_t n = ::write(in_pipe[1], typed.data(), typed.size());
        (void)n;
    }
    if (in_kind == Stdin::terminal)
        pty.type(typed);
    ::close(in_pipe[1]);

    pid_t child = ::fork();
    if (child == 0) {
        int in = in_kind == Stdin::pipe ? in_pipe[0]
                 : in_kind == Stdin::terminal ? pty.slave
                                              : ::open("/dev/null", O_RDONLY);
        int out = out_kind == Stdout::pipe ? out_pipe[1] : pty.slave;
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::setenv("COMSPEC", script.c_str(), 1);
        termios during{};
        bool kept = true;
        {
            auto backend = make_platform_backend();
            ::tcgetattr(pty.slave, &during);
            kept = test::same_modes(during, before);
            for (int i = 0; i < 2000; ++i)
                screen().cells[i / 80][i % 80] = Cell{'#', 0x1F};
            backend->present();
            backend->tone(440);
            backend->wait_ms(20);
            backend->silence();
            backend->bell();
            backend->run_shell();
            std::ostringstream keys;
            for (int i = 0; i < 20; ++i) {
                int key = backend->read_key();
                if (key < 0)
                    break;
                keys << std::hex << key << ' ';
            }
            keys << (kept ? "kept" : "changed");
            backend->leave();
            std::string text = keys.str();
            ssize_t n = ::write(result_pipe[1], text.data(), text.size());
            (void)n;
        }
        ::_exit(0);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(result_pipe[1]);
    int out_side = out_kind == Stdout::pipe ? out_pipe[0] : pty.master;
    if (out_kind == Stdout::terminal) {
        ::close(pty.slave);  // the child's copy is the last; its end reads as EIO here
        // Keeps Pty's destructor from closing this number again, when it may belong to another
        // descriptor.
        pty.slave = -1;
    }
    PlatformRun run;
    // Read before waitpid: a child blocked on a full pipe or terminal buffer would not exit, and
    // both sides would wait. The short report fits in its own pipe meanwhile.
    run.output = read_all(out_side);
    std::string result = read_all(result_pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(out_pipe[0]);
    ::close(result_pipe[0]);
    run.modes_kept = result.ends_with("kept");
    // With no keys the report is a single word; rfind gives npos, npos + 1 wraps to 0 and the keys
    // come out empty. A child that dies before reporting leaves modes_kept false as well.
    run.keys = result.substr(0, result.rfind(' ') + 1);
    run.shell_ran = test::file_exists(marker);
    return run;
}

TEST(PlatformBackend, WithoutATerminalNothingReachesStandardOutput)
{
    // In the first case ESC O P gives 3b00, with a zero low byte, while the letter a gives 1e61,
    // its character code 61 in the low byte. The lone ESC at the end gives 11b, which is 011b
    // without its leading zero.
    const struct {
        const char* what;
        Stdin in;
        std::string typed;
        std::string keys;
    } cases[] = {
        {"keys from a pipe, to its end", Stdin::pipe, "\x1bOPab\r\x1b", "3b00 1e61 3062 1c0d 11b "},
        {"no keys from /dev/null", Stdin::dev_null, "", ""},
        {"a terminal on stdin alone gives no keys", Stdin::terminal, "xyz", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlatformRun run = run_platform(c.in, Stdout::pipe, c.typed);
        EXPECT_EQ(run.output, "") << "not one escape byte";
        EXPECT_EQ(run.keys, c.keys);
        EXPECT_FALSE(run.shell_ran);
        EXPECT_TRUE(run.modes_kept);
    }
}

TEST(PlatformBackend, ATerminalOnStdoutShowsThePictureWithKeysFromAPipe)
{
    // The shell and the bell depend on standard output here, since the input is still a pipe.
    PlatformRun run = run_platform(Stdin::pipe, Stdout::terminal, "\x1b[A");
    EXPECT_NE(run.output.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(run.output.find("#####"), std::string::npos);
    EXPECT_NE(run.output.find('\a'), std::string::npos);
    EXPECT_EQ(run.keys, "4800 ");
    EXPECT_TRUE(run.shell_ran);
    EXPECT_TRUE(run.modes_kept) << "raw mode only for keys from the terminal";
}

}  // namespace
}  // namespace zelk
