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
bool terminal_guard_arm(int tty_fd, const termios& saved, int out_fd);

// Removes the handlers; the earlier dispositions come back.
void terminal_guard_disarm();

// True once after each SIGWINCH that arrived while the guard was armed.
bool terminal_guard_take_resize();

}  // namespace zelk
