// What a signal must still do for the terminal: put its modes back (and its
// colours and cursor) before the process dies of the signal, and note a
// change of the window size. The handlers only make async-signal-safe calls.
#pragma once
#include <termios.h>

namespace zelk {

// Installs the handlers for one terminal. `tty_fd` gets `saved` back when a
// termination or crash signal arrives (-1: no modes to restore); `out_fd`
// (-1: none) gets default colours and a visible cursor. A signal whose
// disposition was "ignore" when the program started stays ignored.
// False when another terminal already holds the guard.
//
// SIGTSTP from outside hands the terminal back the same way, then stops the
// process; once it is continued (SIGCONT) `tty_fd` gets `raw` again and the
// program is told to draw everything anew.
bool terminal_guard_arm(int tty_fd, const termios& saved, const termios& raw, int out_fd);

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
