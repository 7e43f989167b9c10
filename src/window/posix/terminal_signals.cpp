#include "window/posix/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace zelk {
namespace {

// Every signal whose default ends the process and that can be caught, but
// for the faults below: each gives the terminal back, then ends the process
// as its default would, with its own status. SIGXCPU and SIGSYS end it too,
// though the kernel sends them (a CPU limit, a refused system call): the
// handler returning would let the program go on past them. Left out:
// SIGXFSZ, which the program ignores (a file too large is a failed write it
// reports), and SIGTRAP, which belongs to debuggers. The real-time signals
// (SIGRTMIN to SIGRTMAX, also ending by default) are added at arming.
constexpr int ending_signals[] = {
    SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGPIPE, SIGXCPU,
    SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Faults, and abort: the earlier handler (a sanitizer's) sees them next.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Read by the handlers. Written only while `armed` is 0, but for
// `in_charge`, which the program flips while a command shell has the terminal.
struct Guard {
    volatile std::sig_atomic_t armed = 0;
    volatile std::sig_atomic_t in_charge = 0;
    int tty_fd = -1;
    int out_fd = -1;
    termios saved{};
    termios raw{};
    int wake[2] = {-1, -1};  // a byte in it ends the program's wait for keys
};

Guard guard;
// The bytes that hand the terminal back below the picture, as the program's
// own way out writes them; kept current by the program, read by a stop.
// `hand_back_length` is 0 while they are written.
char hand_back_bytes[64];
volatile std::sig_atomic_t hand_back_length = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t resumed = 0;
struct sigaction previous[NSIG];
bool installed[NSIG];

constexpr char reset_sequence[] = "\x1b[0m\x1b[?25h";

// Colours off and the cursor shown, when the terminal takes them: one that
// takes no output (a hung connection, a terminal nobody reads) must not keep
// a signal from ending the program, so it gets a moment and no more.
void write_to_terminal(const char* bytes, std::size_t length)
{
    if (guard.out_fd < 0)
        return;
    pollfd out{guard.out_fd, POLLOUT, 0};
    if (::poll(&out, 1, 200) == 1 && (out.revents & POLLOUT)) {
        ssize_t ignored = ::write(guard.out_fd, bytes, length);
        (void)ignored;
    }
}

void write_reset_sequence() { write_to_terminal(reset_sequence, sizeof reset_sequence - 1); }

// The colours off, the cursor below the picture and shown: what the shell
// writes next (its prompt, "Stopped") starts under the picture, not over it.
void write_hand_back()
{
    std::size_t length = static_cast<std::size_t>(hand_back_length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (length > 0)
        write_to_terminal(hand_back_bytes, length);
    else
        write_reset_sequence();
}

void hand_back_terminal()
{
    if (!guard.armed)
        return;
    guard.armed = 0;
    write_hand_back();
    if (guard.tty_fd >= 0)
        ::tcsetattr(guard.tty_fd, TCSANOW, &guard.saved);
}

bool is_crash(int sig)
{
    for (int s : crash_signals)
        if (s == sig)
            return true;
    return false;
}

void on_signal(int sig, siginfo_t* info, void*)
{
    int saved_errno = errno;
    hand_back_terminal();
    if (is_crash(sig)) {
        // The earlier handler (the default, or a sanitizer's) sees the crash
        // next. A fault comes back by itself when this handler returns; a
        // signal that was sent must be raised again.
        ::sigaction(sig, &previous[sig], nullptr);
        if (info->si_code <= 0)
            ::raise(sig);
    } else {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        ::raise(sig);  // delivered as soon as this handler returns
    }
    errno = saved_errno;
}

void wake_up()
{
    if (guard.wake[1] >= 0) {
        ssize_t ignored = ::write(guard.wake[1], "", 1);  // a full pipe wakes already
        (void)ignored;
    }
}

void on_resize(int)
{
    int saved_errno = errno;
    resized = 1;
    wake_up();
    errno = saved_errno;
}

// Back from a stop (ours, or a SIGSTOP): the shell has had the terminal and
// written on it meanwhile.
void take_the_terminal_again()
{
    if (!guard.armed || !guard.in_charge)
        return;
    if (guard.tty_fd >= 0)
        ::tcsetattr(guard.tty_fd, TCSANOW, &guard.raw);
    resumed = 1;
    wake_up();
}

void on_continue(int)
{
    int saved_errno = errno;
    take_the_terminal_again();
    errno = saved_errno;
}

// Stopped from outside: the terminal goes back to the shell as on every way
// out, the process stops as the signal's default would have it, and here it
// carries on once continued.
void on_stop(int sig, siginfo_t*, void*)
{
    int saved_errno = errno;
    if (guard.armed && guard.in_charge) {
        write_hand_back();
        if (guard.tty_fd >= 0)
            ::tcsetattr(guard.tty_fd, TCSANOW, &guard.saved);
    }
    struct sigaction ours {}, dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, &ours);
    sigset_t only, before;
    ::sigemptyset(&only);
    ::sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, &before);
    ::raise(sig);  // stops here until continued
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(sig, &ours, nullptr);
    take_the_terminal_again();
    errno = saved_errno;
}

void install(int sig, void (*action)(int, siginfo_t*, void*), void (*handler)(int))
{
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0)
        return;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
        return;  // nohup and the like: the caller wants this signal ignored
    struct sigaction sa {};
    ::sigemptyset(&sa.sa_mask);
    if (action) {
        sa.sa_sigaction = action;
        sa.sa_flags = SA_SIGINFO;
    } else {
        sa.sa_handler = handler;
    }
    if (::sigaction(sig, &sa, &previous[sig]) == 0)
        installed[sig] = true;
}

// A signal that ends the process by default; one that already has a
// handler (a profiler's SIGPROF, a test rig's SIGUSR1) is left to it.
void install_ending(int sig)
{
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0)
        return;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL)
        return;
    install(sig, on_signal, nullptr);
}

void uninstall(int sig)
{
    if (installed[sig])
        ::sigaction(sig, &previous[sig], nullptr);
    installed[sig] = false;
}

}  // namespace

bool terminal_guard_arm(int tty_fd, const termios& saved, const termios& raw, int out_fd)
{
    if (guard.armed)
        return false;
    guard.tty_fd = tty_fd;
    guard.out_fd = out_fd;
    guard.saved = saved;
    guard.raw = raw;
    guard.in_charge = 1;
    if (guard.wake[0] < 0 && ::pipe2(guard.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        guard.wake[0] = guard.wake[1] = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.armed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (int sig : ending_signals)
        install_ending(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < NSIG; ++sig)
        install_ending(sig);
    for (int sig : crash_signals)
        install(sig, on_signal, nullptr);
    resized = 0;
    resumed = 0;
    install(SIGWINCH, nullptr, on_resize);
    install(SIGTSTP, on_stop, nullptr);
    install(SIGCONT, nullptr, on_continue);
    return true;
}

void terminal_guard_disarm()
{
    guard.armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (int sig : ending_signals)
        uninstall(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < NSIG; ++sig)
        uninstall(sig);
    for (int sig : crash_signals)
        uninstall(sig);
    uninstall(SIGWINCH);
    uninstall(SIGTSTP);
    uninstall(SIGCONT);
    for (int& fd : guard.wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void terminal_guard_hand_back(std::string_view bytes)
{
    hand_back_length = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (bytes.size() > sizeof hand_back_bytes)
        return;  // the colours and the cursor alone, then
    if (bytes.empty())
        return;
    std::memcpy(hand_back_bytes, bytes.data(), bytes.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    hand_back_length = static_cast<std::sig_atomic_t>(bytes.size());
}

void terminal_guard_in_charge(bool in_charge) { guard.in_charge = in_charge ? 1 : 0; }

int terminal_guard_wake_fd() { return guard.wake[0]; }

void terminal_guard_drain_wake()
{
    char bytes[64];
    while (guard.wake[0] >= 0 && ::read(guard.wake[0], bytes, sizeof bytes) > 0) {
    }
}

bool terminal_guard_take_resume()
{
    if (!resumed)
        return false;
    resumed = 0;
    return true;
}

bool terminal_guard_take_resize()
{
    if (!resized)
        return false;
    resized = 0;
    return true;
}

}  // namespace zelk
