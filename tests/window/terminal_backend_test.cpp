#include "window/posix/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/console_setup.h"
#include "support/temp_dir.h"
#include "terminal_pty.h"
#include "support/vterm.h"
#include "window/console.h"
#include "window/cp437.h"
#include "window/screen.h"

namespace zelk {
namespace {

using test::Pty;
using test::PtyReader;
using test::same_modes;

TEST(TerminalBackend, TypedKeysArriveAsBiosValues)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);

    EXPECT_FALSE(backend.key_waiting());

    const struct {
        std::string typed;
        std::vector<int> keys;
    } cases[] = {
        {"\x1bOP", {0x3B00}},
        {"a\x1b[1;5C", {0x1E61, 0x7400}},
        {"\r", {0x1C0D}},
        {"\x03\x13\x1a", {0x2E03, 0x1F13, 0x2C1A}},  // Ctrl-C, Ctrl-S, Ctrl-Z are keys here
        {"\x7f", {0x0E08}},
        {"\x1br", {0x1300}},
        {"\xc3\xa9", {0x0082}},
        {"\x1b[21;2~", {0x5D00}},
    };
    for (const auto& c : cases) {
        pty.type(c.typed);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            got.push_back(backend.read_key());
        EXPECT_EQ(got, c.keys);
    }

    // A lone Esc is Esc once the escape wait is over; a letter typed after
    // that is a letter, not Alt with it.
    pty.type("\x1b");
    EXPECT_EQ(backend.read_key(), 0x011B);
    pty.type("r");
    EXPECT_EQ(backend.read_key(), 0x1372);

    pty.type("x");
    ASSERT_TRUE(pty.input_ready());
    EXPECT_TRUE(backend.key_waiting());
    EXPECT_TRUE(backend.key_waiting());
    EXPECT_EQ(backend.read_key(), 0x2D78);
    EXPECT_FALSE(backend.key_waiting());

    pty.type("\x1b");
    ASSERT_TRUE(pty.input_ready());
    EXPECT_TRUE(backend.key_waiting()) << "a pending Esc is decided, not left hanging";
    EXPECT_EQ(backend.read_key(), 0x011B);
    backend.leave();
}

// The keyboard holds 15 keys, as the PC's buffer did: a paste into the
// terminal beyond that is dropped, also while the program waits (the error
// box's second), instead of coming out key after key for as long as it lasts.
TEST(TerminalBackend, AKeyboardHoldsFifteenKeysAndDropsTheRest)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    // Keys only: nothing is drawn, so that what earlier tests left in the
    // screen memory cannot fill a terminal nobody reads here.
    screen() = ScreenMemory{};
    TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
    auto taken = [&] {
        std::string keys;
        while (backend.key_waiting())
            keys += static_cast<char>(backend.read_key() & 0xFF);
        return keys;
    };

    pty.type(std::string(2000, 'q'));
    ASSERT_TRUE(pty.input_ready());
    EXPECT_EQ(taken(), std::string(15, 'q'));
    // Only what was typed after that comes next.
    pty.type("ab");
    ASSERT_TRUE(pty.input_ready());
    EXPECT_EQ(taken(), "ab");

    // Typed during a wait: into the keyboard as it comes, the rest dropped,
    // and nothing left in the terminal for later.
    pty.type(std::string(300, 'w'));
    backend.wait_ms(100);
    pollfd left{pty.slave, POLLIN, 0};
    EXPECT_EQ(::poll(&left, 1, 0), 0) << "the paste still waits in the terminal";
    EXPECT_EQ(taken(), std::string(15, 'w'));

    // A sequence that the full keyboard drops does not leave its tail behind
    // as keys of its own.
    pty.type(std::string(20, 'e') + "\x1b[21~" + "z");
    ASSERT_TRUE(pty.input_ready());
    EXPECT_EQ(taken(), std::string(15, 'e'));
    pty.type("\x1bOP");
    ASSERT_TRUE(pty.input_ready());
    EXPECT_EQ(backend.read_key(), 0x3B00);
    backend.leave();
}

// Keys from a pipe are a script of what the sysop types, each read when the
// program asks for it: none of them is dropped, however many there are.
TEST(TerminalBackend, KeysFromAPipeAreNeverDropped)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string script(3000, 'p');
    script += "\r";
    std::thread writer([&] {
        ssize_t n = ::write(fds[1], script.data(), script.size());
        (void)n;
        ::close(fds[1]);
    });
    {
        TerminalBackend backend(fds[0], -1, KeyDialect::standard);
        EXPECT_FALSE(backend.key_waiting());
        std::size_t letters = 0;
        int key;
        while ((key = backend.read_key()) == 0x1970)
            ++letters;
        EXPECT_EQ(letters, 3000u);
        EXPECT_EQ(key, 0x1C0D);
        EXPECT_EQ(backend.read_key(), -1);
    }
    writer.join();
    ::close(fds[0]);
}

TEST(TerminalBackend, TerminalModesComeBackOnLeaveAndOnDestruction)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    const termios before = pty.modes();
    {
        TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
        termios raw = pty.modes();
        EXPECT_FALSE(raw.c_lflag & ICANON);
        EXPECT_FALSE(raw.c_lflag & ECHO);
        EXPECT_FALSE(raw.c_lflag & ISIG);
        EXPECT_FALSE(raw.c_iflag & ICRNL);
        EXPECT_FALSE(raw.c_iflag & IXON);
        backend.leave();
        EXPECT_TRUE(same_modes(pty.modes(), before));
        backend.leave();  // twice is harmless
    }
    EXPECT_TRUE(same_modes(pty.modes(), before));
    {
        TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
        EXPECT_FALSE(same_modes(pty.modes(), before));
    }
    EXPECT_TRUE(same_modes(pty.modes(), before));
}

// Waits for a child that ought to end by itself; one that has not after 5 s
// is killed, and false says it hung.
bool ended_within_5s(pid_t child, int& status)
{
    for (int waited = 0; waited < 500; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return true;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

void fault()
{
    static volatile std::uintptr_t address = 8;
    *reinterpret_cast<volatile int*>(address) = 1;
}

TEST(TerminalBackend, TerminalModesComeBackWhenASignalEndsTheProgram)
{
    const struct {
        const char* what;
        int sig;
        bool crash;
    } cases[] = {
        {"SIGINT", SIGINT, false},       {"SIGTERM", SIGTERM, false},     {"SIGHUP", SIGHUP, false},
        {"SIGQUIT", SIGQUIT, false},     {"SIGUSR1", SIGUSR1, false},     {"SIGUSR2", SIGUSR2, false},
        {"SIGALRM", SIGALRM, false},     {"SIGPIPE", SIGPIPE, false},     {"SIGXCPU", SIGXCPU, false},
        {"SIGVTALRM", SIGVTALRM, false}, {"SIGPROF", SIGPROF, false},     {"SIGIO", SIGIO, false},
        {"SIGPWR", SIGPWR, false},       {"SIGSYS", SIGSYS, false},       {"SIGSTKFLT", SIGSTKFLT, false},
        {"SIGRTMIN", SIGRTMIN, false},   {"SIGRTMAX", SIGRTMAX, false},   {"abort", SIGABRT, true},
        {"fault", SIGSEGV, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pty pty;
        ASSERT_GE(pty.master, 0);
        const termios before = pty.modes();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            int quiet = ::open("/dev/null", O_WRONLY);  // a sanitizer's crash report is expected
            ::dup2(quiet, STDERR_FILENO);
            TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
            termios raw{};
            ::tcgetattr(pty.slave, &raw);
            if (raw.c_lflag & ICANON)
                ::_exit(3);
            if (c.sig == SIGABRT)
                std::abort();
            if (c.sig == SIGSEGV)
                fault();
            else
                ::raise(c.sig);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.crash) {
            // Under a sanitizer the crash is reported and ends in an exit code.
            EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 3 &&
                                                WEXITSTATUS(status) != 4 && WEXITSTATUS(status) != 0));
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            EXPECT_EQ(WTERMSIG(status), c.sig);
        }
        EXPECT_TRUE(same_modes(pty.modes(), before));
    }
}

// A signal that ends the program draws nothing over the picture: the
// cursor goes below it, as the way out leaves it, before the process dies.
// A signal with a handler of someone else's (here SIGUSR1) is left to it.
TEST(TerminalBackend, AnEndingSignalHandsBackBelowThePictureAndLeavesOtherHandlersAlone)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    const termios before = pty.modes();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction theirs {};
        theirs.sa_handler = [](int) {
            if (::write(STDERR_FILENO, "", 0) < 0)
                ::_exit(91);
        };
        ::sigemptyset(&theirs.sa_mask);
        ::sigaction(SIGUSR1, &theirs, nullptr);
        screen().cells[0][0] = Cell{'P', 0x1F};
        TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
        backend.present();
        ::raise(SIGUSR1);  // their handler runs; the program goes on
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(90);
        backend.read_key();
        ::_exit(4);
    }
    PtyReader reader(pty.master);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    reader.take();
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(ended_within_5s(child, status));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // Pastes unmarked again, colours, the cursor below the picture (the line
    // feed made CR LF).
    EXPECT_EQ(reader.take(), "\x1b[?2004l\x1b[0m\x1b[25H\r\r\n\x1b[?25h");
    EXPECT_TRUE(same_modes(pty.modes(), before));
    ::close(ready[0]);
    ::close(ready[1]);
}

// A terminal that takes no output (a hung connection: nobody reads the
// other side) holds the program in its write of a frame; a signal from
// outside still ends it, with the modes given back.
TEST(TerminalBackend, ASignalEndsTheProgramWhileItsTerminalTakesNoOutput)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    const termios before = pty.modes();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Every cell another colour: a frame far larger than the terminal holds.
        for (int row = 0; row < screen_height; ++row)
            for (int column = 0; column < screen_width; ++column)
                screen().cells[row][column] = Cell{'#', static_cast<std::uint8_t>(row * screen_width + column)};
        TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
        backend.present();
        ::_exit(4);
    }
    ::usleep(300000);  // the child is in its write by now
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    if (!ended_within_5s(child, status))
        FAIL() << "SIGTERM did not end a program whose terminal takes no output";
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(same_modes(pty.modes(), before));
}

// Stopped from outside (SIGTSTP), the process gives the terminal back as on
// every way out and stops; continued, it is in raw mode again, draws the
// whole screen memory anew and takes the next key at once.
TEST(TerminalBackend, AStopHandsTheTerminalBackAndAContinueTakesItAgain)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    const termios before = pty.modes();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A group of its own, as a shell gives a job, that is not orphaned:
        // a stop is not thrown away.
        ::setpgid(0, 0);
        const char marker[] = "STOPPED-AND-BACK";
        for (int i = 0; marker[i]; ++i)
            screen().cells[0][i] = Cell{static_cast<std::uint8_t>(marker[i]), 0x07};
        TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
        backend.present();
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(90);
        ::_exit(backend.read_key() & 0xFF);
    }
    PtyReader reader(pty.master);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_NE(reader.take().find("STOPPED-AND-BACK"), std::string::npos);
    EXPECT_FALSE(same_modes(pty.modes(), before));

    ASSERT_EQ(::kill(child, SIGTSTP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_TRUE(same_modes(pty.modes(), before)) << "stopped with the terminal still raw";
    // Colours off, the cursor shown on the line below the picture's last
    // row, as the way out leaves it: the shell's "Stopped" goes there.
    std::string handed_back = reader.take();
    // (The terminal's output processing makes its line feed CR LF.)
    ASSERT_GE(handed_back.size(), 18u);
    EXPECT_EQ(handed_back.substr(handed_back.size() - 18), "\x1b[0m\x1b[25H\r\r\n\x1b[?25h")
        << "colours, cursor and its place not given back";
    EXPECT_NE(handed_back.find("\x1b[?2004l\x1b[0m"), std::string::npos) << "pastes still marked";

    ASSERT_EQ(::kill(child, SIGCONT), 0);
    std::string redrawn = reader.take();
    EXPECT_NE(redrawn.find("STOPPED-AND-BACK"), std::string::npos) << "not drawn anew";
    EXPECT_NE(redrawn.find("\x1b[?2004h"), std::string::npos) << "pastes not marked again";
    termios again = pty.modes();
    EXPECT_FALSE(again.c_lflag & ICANON);
    EXPECT_FALSE(again.c_lflag & ECHO);
    EXPECT_FALSE(again.c_lflag & ISIG);

    pty.type("x");
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 'x');
    ::close(ready[0]);
    ::close(ready[1]);
}

// An output that takes no more for now (a non-blocking pipe that is full)
// costs the frame, never the run: present() comes back at once.
TEST(TerminalBackend, AFullNonBlockingOutputDropsTheFrame)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);
    std::string block(4096, 'x');
    while (::write(fds[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TerminalBackend backend(-1, fds[1], KeyDialect::standard);
        screen().cells[0][0] = Cell{'Z', 0x1F};
        backend.present();
        backend.present();
        ::_exit(0);
    }
    int status = 0;
    if (!ended_within_5s(child, status))
        ADD_FAILURE() << "present() waited on a full output";
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(fds[0]);
    ::close(fds[1]);
}

constexpr int ansi_of_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

void fill_screen()
{
    for (int i = 0; i < screen_width * screen_height; ++i)
        screen().cells[i / screen_width][i % screen_width] =
            Cell{static_cast<std::uint8_t>(255 - i % 256), static_cast<std::uint8_t>((i * 7 + i / 256) % 256)};
}

void expect_shows_screen(const test::Vterm& vt, int columns, int rows)
{
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) {
            const Cell& want = screen_cell(column, row);
            test::VtermCell got = vt.cell(column, row);
            SCOPED_TRACE(testing::Message() << "column " << column << " row " << row);
            ASSERT_EQ(got.glyph, cp437_code_point(want.ch));
            ASSERT_EQ(got.fg, ansi_of_pc[want.attr & 0x0F]);
            ASSERT_EQ(got.bg, ansi_of_pc[(want.attr >> 4) & 0x07]);
            ASSERT_EQ(got.blink, (want.attr & 0x80) != 0);
        }
}

struct ScreenMemoryReset {
    ~ScreenMemoryReset()
    {
        test::screen_clear_all();
        console_reset();
    }
};

TEST(TerminalBackend, DrawsTheScreenMemoryAndFollowsTheWindowSize)
{
    ZELK_VTERM_OR_SKIP();
    ScreenMemoryReset reset;
    Pty pty;
    ASSERT_GE(pty.master, 0);
    PtyReader reader(pty.master);
    fill_screen();
    console_reset();
    console_window(Rect{5, 3, 60, 20});
    console_goto(8, 4);  // screen column 12, row 6

    TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
    backend.present();
    test::Vterm vt(25, 80);
    vt.feed(reader.take());
    expect_shows_screen(vt, 80, 25);
    EXPECT_EQ(vt.cursor_column(), 12);
    EXPECT_EQ(vt.cursor_row(), 6);
    EXPECT_TRUE(vt.cursor_visible());

    backend.present();
    EXPECT_EQ(reader.take(), "") << "nothing changed, nothing sent";

    // The window shrinks: everything that fits is drawn again from scratch.
    winsize small{};
    small.ws_col = 50;
    small.ws_row = 18;
    ASSERT_EQ(::ioctl(pty.master, TIOCSWINSZ, &small), 0);
    ::raise(SIGWINCH);
    backend.present();
    test::Vterm small_vt(18, 50);
    small_vt.feed(reader.take());
    expect_shows_screen(small_vt, 50, 18);
    EXPECT_EQ(small_vt.cursor_column(), 12);
    EXPECT_EQ(small_vt.cursor_row(), 6);

    restore_console();
    backend.present();
    backend.leave();
    small_vt.feed(reader.take());
    // Handed back on a new line below what the terminal shows of the picture.
    EXPECT_EQ(small_vt.cursor_column(), 1);
    EXPECT_EQ(small_vt.cursor_row(), 18);
    EXPECT_TRUE(small_vt.cursor_visible());
}

TEST(TerminalBackend, ASoundingSequenceRingsTheBellOnce)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    PtyReader reader(pty.master);
    TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
    backend.present();
    reader.take();

    // The rising tones of an error box, then a key, then the next box.
    for (int hz = 100; hz <= 800; hz += 100) {
        backend.tone(hz);
        backend.wait_ms(1);
    }
    backend.silence();
    backend.bell();
    EXPECT_EQ(std::ranges::count(reader.take(), '\a'), 1);

    pty.type("x");
    backend.read_key();
    backend.tone(300);
    backend.tone(150);
    backend.tone(0);
    EXPECT_EQ(std::ranges::count(reader.take(), '\a'), 1);
    backend.leave();
}

TEST(TerminalBackend, ShellRunsOnTheNormalTerminalAndTheScreenComesBack)
{
    ZELK_VTERM_OR_SKIP();
    ScreenMemoryReset reset;
    test::TempDir dir;
    std::string script = dir.file("shell.sh");
    test::write_file(script,
                     "#!/bin/sh\n"
                     "echo $# > '" + dir.file("args") + "'\n"
                     "stty -a > '" + dir.file("modes") + "'\n"
                     "kill -INT $PPID\n"
                     "echo done > '" + dir.file("done") + "'\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const char* old = std::getenv("COMSPEC");
    std::string saved_comspec = old ? old : "";
    ::setenv("COMSPEC", script.c_str(), 1);

    Pty pty;
    ASSERT_GE(pty.master, 0);
    PtyReader reader(pty.master);
    fill_screen();
    console_reset();
    console_hide_cursor();
    TerminalBackend backend(pty.slave, pty.slave, KeyDialect::standard);
    backend.present();
    test::Vterm vt(25, 80);
    vt.feed(reader.take());

    backend.run_shell();
    if (old)
        ::setenv("COMSPEC", saved_comspec.c_str(), 1);
    else
        ::unsetenv("COMSPEC");

    EXPECT_EQ(test::read_file(dir.file("args")), "0\n");
    std::istringstream modes(test::read_file(dir.file("modes")));
    std::vector<std::string> words{std::istream_iterator<std::string>(modes), {}};
    EXPECT_NE(std::ranges::find(words, "icanon"), words.end());
    EXPECT_NE(std::ranges::find(words, "echo"), words.end());
    EXPECT_EQ(test::read_file(dir.file("done")), "done\n") << "the shell ran to its end";

    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN) << "SIGINT is ignored only while the shell runs";
    EXPECT_FALSE(pty.modes().c_lflag & ICANON) << "raw mode again";

    std::string after = reader.take();
    EXPECT_NE(after.find("\x1b[2J"), std::string::npos);
    vt.feed(after);
    expect_shows_screen(vt, 80, 25);
    EXPECT_FALSE(vt.cursor_visible());
    backend.leave();
}

}  // namespace
}  // namespace zelk
