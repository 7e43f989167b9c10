// What a signal must still do for the terminal: put its modes back (and its
// colours and cursor) before the process dies of the signal, and note a
// change of the window size. The handlers only make async-signal-safe calls.
#pragma once
#include <termios.h>

#include <string_view>

namespace zelk {

// Installs the handlers for one terminal. `tty_fd` (-1: no modes to
// restore) gets `saved` back when a signal arrives whose default ends the
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS, the real-time
// signals; not SIGXFSZ or SIGTRAP) or a crash; `out_fd` (-1: none) gets the
// hand-back bytes, or default colours and a visible cursor. The process then
// ends of the signal as its default would. A signal whose disposition was
// "ignore" when the program started stays ignored, and one that ends it by
// default but already has a handler is left to that handler.
// False when another terminal already holds the guard.
//
// SIGTSTP from outside hands the terminal back the same way, then stops the
// process; once it is continued (SIGCONT) `tty_fd` gets `raw` again and the
// program is told to draw everything anew.
bool terminal_guard_arm(int tty_fd, const termios& saved, const termios& raw, int out_fd);

// What a stop or an ending signal writes to `out_fd` to hand the terminal
// back below the picture (at most 64 bytes; nothing given: the colours and
// the cursor alone). The program keeps it current as its picture changes.
void terminal_guard_hand_back(std::string_view bytes);

// Removes the handlers; the earlier dispositions come back.
void terminal_guard_disarm();

// True once after each SIGWINCH that arrived while the guard was armed.
bool terminal_guard_take_resize();

// True once after each continue from a stop while the guard was armed.
bool terminal_guard_take_resume();

// False while something else (a command shell) has the terminal: a stop and
// a continue then leave its modes alone.
void terminal_guard_in_charge(bool in_charge);

// Readable after a change of window size or a continue, so that a wait for
// keys ends then (-1 when there is none); drain it before looking again.
int terminal_guard_wake_fd();
void terminal_guard_drain_wake();

}  // namespace zelk
