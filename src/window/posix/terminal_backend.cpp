#include "window/posix/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "dos/host_files.h"
#include "window/console.h"
#include "window/screen.h"
#include "window/posix/command_shell.h"
#include "window/posix/terminal_signals.h"

namespace zelk {
namespace {

long long now_ms()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TerminalCursor console_cursor()
{
    const ConsoleState& s = console_state();
    return {s.left + s.x - 1, s.top + s.y - 1, s.cursor_visible};
}

// Keys as the PC keyboard gives them: every byte reaches the program, Ctrl-C,
// Ctrl-S and Ctrl-Z included, nothing echoes. Output processing stays, so a
// message on stderr still starts its lines at the left.
termios raw_modes(termios t)
{
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// One sleep, cut short by a signal (a change of window size is drawn then).
void sleep_ms(long long milliseconds)
{
    timespec span{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    ::nanosleep(&span, nullptr);
}

}  // namespace

TerminalBackend::TerminalBackend(int in_fd, int out_fd)
    : TerminalBackend(in_fd, out_fd, key_dialect_for_term(std::getenv("TERM")))
{
}

TerminalBackend::TerminalBackend(int in_fd, int out_fd, KeyDialect dialect)
    : in_(in_fd), out_(out_fd), decoder_(dialect)
{
    out_is_terminal_ = out_ >= 0 && ::isatty(out_);
    if (in_ >= 0 && ::isatty(in_) && ::tcgetattr(in_, &saved_) == 0)
        raw_ = true;
    if (raw_ || out_is_terminal_)
        guarding_ = terminal_guard_arm(raw_ ? in_ : -1, saved_, raw_modes(saved_), out_is_terminal_ ? out_ : -1);
    if (raw_) {
        enter_raw();
        decoder_.limit_keys(keyboard_room);
    }
    follow_resize();
}

TerminalBackend::~TerminalBackend() { leave(); }

void TerminalBackend::enter_raw()
{
    termios raw = raw_modes(saved_);
    ::tcsetattr(in_, TCSANOW, &raw);
}

void TerminalBackend::leave_raw() { ::tcsetattr(in_, TCSADRAIN, &saved_); }

void TerminalBackend::follow_resize()
{
    winsize ws{};
    if (out_ >= 0 && ::ioctl(out_, TIOCGWINSZ, &ws) == 0)
        picture_resize(picture_, ws.ws_col, ws.ws_row);
    else
        picture_resize(picture_, screen_width, screen_height);
}

void TerminalBackend::write_out(const std::string& bytes)
{
    // The rest of a frame whose write fails (the terminal is gone, or is
    // non-blocking and full) is dropped: nobody is waiting to see it.
    if (out_ >= 0)
        static_cast<void>(host::write_all(out_, bytes.data(), bytes.size()));
}

// A program that ends before it has drawn anything (GTPATH not set, --help)
// leaves the terminal as it found it, its own lines on standard output
// included: the first frame, which clears the terminal, waits for a picture.
static bool nothing_drawn_yet(const TerminalPicture& picture)
{
    if (picture.known)
        return false;
    for (const auto& row : screen().cells)
        for (const Cell& cell : row)
            if (!(cell == Cell{}))
                return false;
    return true;
}

void TerminalBackend::present()
{
    if (out_ < 0 || left_ || nothing_drawn_yet(picture_))
        return;
    if (guarding_ && terminal_guard_take_resize())
        follow_resize();
    // Back from a stop: the shell has written over our picture.
    if (guarding_ && terminal_guard_take_resume()) {
        picture_invalidate(picture_);
        paste_marks_ = false;  // the stop turned them off
        follow_resize();
    }
    std::string frame = present_frame(picture_, screen(), console_cursor());
    // Marked pastes only where keys come from the terminal itself, and
    // from the first picture on, like everything else we change there.
    if (raw_ && out_is_terminal_ && !paste_marks_ && picture_.known) {
        frame += paste_marks_on;
        paste_marks_ = true;
    }
    write_out(frame);
    // A stop or a signal from now on hands the terminal back below this
    // picture, as the way out does.
    if (guarding_ && picture_.known)
        terminal_guard_hand_back((paste_marks_ ? paste_marks_off : "") + hand_back_bytes(picture_));
}

bool TerminalBackend::take_input(int timeout_ms)
{
    // A signal that comes just before the wait begins still ends it: its
    // handler leaves a byte in the wake pipe.
    pollfd pfd[2] = {{in_, POLLIN, 0}, {guarding_ ? terminal_guard_wake_fd() : -1, POLLIN, 0}};
    int ready = ::poll(pfd, 2, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR) {
            present();  // a new window size is drawn at once
            return true;
        }
        input_ended_ = true;
        return true;
    }
    if (ready == 0)
        return false;
    if (pfd[1].revents & POLLIN) {
        terminal_guard_drain_wake();
        present();  // a new size, or everything anew after a stop
        if (!(pfd[0].revents & (POLLIN | POLLHUP | POLLERR)))
            return true;
    }
    char buffer[256];
    ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n > 0) {
        feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        last_byte_ms_ = now_ms();
        if (raw_)
            take_typed_ahead();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        input_ended_ = true;  // end of a file or pipe; a terminal hung up (EIO)
    }
    return true;
}

// A terminal holds whatever was typed or pasted until it is read. Read at
// once, it fills the keyboard as the PC's did while the program was busy,
// and what does not fit is dropped there: a long paste left in the terminal
// would come out key after key for as long as it lasts.
void TerminalBackend::take_typed_ahead()
{
    char buffer[4096];
    for (int round = 0; round < 64; ++round) {
        pollfd pfd{in_, POLLIN, 0};
        if (::poll(&pfd, 1, 0) != 1 || !(pfd.revents & POLLIN))
            return;
        ssize_t n = ::read(in_, buffer, sizeof buffer);
        if (n <= 0)
            return;  // an end or a hang-up is seen by the next read
        feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        last_byte_ms_ = now_ms();
    }
}

void TerminalBackend::feed(std::string_view bytes)
{
    decoder_.feed(bytes);
    if (decoder_.take_dropped() > 0)
        ring();
}

void TerminalBackend::set_key_room(std::size_t keys)
{
    // Keys from a pipe or a file are never dropped: they wait in the pipe.
    if (raw_)
        decoder_.limit_keys(std::max(keys, keyboard_room));
}

bool TerminalBackend::key_waiting()
{
    // Keys from a pipe or a file are a script of what the sysop types, each
    // key at the moment the program asks for it: none of them is typed ahead,
    // so none is thrown away when a screen flushes the keyboard.
    if (in_ < 0 || !raw_)
        return false;
    while (!decoder_.has_key() && !input_ended_) {
        // Only an unfinished sequence is worth waiting for, and only until
        // the escape wait says what it was.
        int timeout = decoder_.waiting() ? escape_time_left(last_byte_ms_, now_ms()) : 0;
        if (!take_input(timeout)) {
            if (decoder_.waiting())
                decoder_.expire();
            break;
        }
    }
    if (input_ended_)
        decoder_.expire();
    return decoder_.has_key();
}

int TerminalBackend::read_key()
{
    if (in_ < 0)
        return -1;
    const KeyStreamInput input{
        [this] { return input_ended_; },
        [this](int timeout_ms) { return take_input(timeout_ms); },
        [this] { return escape_time_left(last_byte_ms_, now_ms()); },
    };
    int key = next_stream_key(decoder_, input);
    if (key >= 0)
        rang_since_key_ = false;
    return key;
}

void TerminalBackend::ring()
{
    if (!out_is_terminal_)
        return;
    long long now = now_ms();
    if (rang_since_key_ && now - last_bell_ms_ < bell_gap_ms)
        return;
    write_out("\a");
    last_bell_ms_ = now;
    rang_since_key_ = true;
}

void TerminalBackend::tone(int hertz)
{
    if (hertz > 0)
        ring();
}

void TerminalBackend::bell() { ring(); }

void TerminalBackend::wait_ms(int milliseconds)
{
    if (out_ < 0 || milliseconds <= 0)
        return;  // nothing on show, nothing to wait for
    present();
    long long until = now_ms() + milliseconds;
    for (long long left = milliseconds; left > 0; left = until - now_ms()) {
        // Keys typed meanwhile go into the keyboard, as they did on the PC.
        if (raw_ && !input_ended_)
            take_input(static_cast<int>(left));
        else
            sleep_ms(left);
        present();
    }
}

void TerminalBackend::run_shell()
{
    if (!out_is_terminal_ || left_)
        return;
    // The screen the shell starts on is the one just shown (cleared, with its
    // line for the sysop); the shell goes on from where its cursor stands.
    if (picture_.known)
        write_out((paste_marks_ ? paste_marks_off : "") + leave_frame(picture_, console_cursor()));
    paste_marks_ = false;  // the shell's terminal is its own; marked again at the next picture
    if (guarding_) {
        terminal_guard_in_charge(false);  // the shell's modes are its own
        terminal_guard_hand_back({});     // and so is its cursor
    }
    if (raw_)
        leave_raw();
    run_command_interpreter(in_, out_);
    if (raw_)
        enter_raw();
    if (guarding_) {
        terminal_guard_in_charge(true);
        terminal_guard_take_resize();
    }
    follow_resize();  // the window may have changed while the shell ran; all is drawn anew
    present();
}

void TerminalBackend::leave()
{
    if (left_)
        return;
    if (guarding_)
        terminal_guard_in_charge(false);  // a stop now must not bring raw mode back
    if (out_ >= 0 && picture_.known)
        write_out((paste_marks_ ? paste_marks_off : "") + hand_back_frame(picture_));
    paste_marks_ = false;
    if (raw_)
        leave_raw();
    left_ = true;
    if (guarding_)
        terminal_guard_disarm();
    guarding_ = false;
}

}  // namespace zelk
