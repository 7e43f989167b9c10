// The console as the program found it, and the screen buffer the program
// draws in. The user's buffer keeps its contents: ours is a buffer of its own,
// made active while the program runs, with the console's input modes, the
// user's cursor and, where the console takes escape sequences (Windows 10 and
// later, wine in a terminal), the terminal's alternate screen around it.
//
// Everything the program changed is put back once, by whichever comes first:
// the program's way out, or a Ctrl-Break or a closed console, whose handler
// runs on a thread of its own; hence the lock.
#pragma once
#include <windows.h>

#include <mutex>

namespace zelk {

// Remembers the console of `out` and `in` (either may be a handle that is
// no console: then nothing is changed for it) and sets the input modes that
// give every key to the program. False when `out` is no console.
bool console_session_begin(HANDLE out, HANDLE in);

// The buffer to draw in, made active on the first call (80x25, the user's
// contents kept aside). Nullptr once the session has ended.
HANDLE console_session_screen();

// Sets our buffer and its window back to 80 columns by 25 rows, showing the
// whole buffer, when the console changed either; true when it had to.
bool console_session_keep_size();

// While a command shell runs on our buffer: the user's input modes, and ours
// again afterwards (our buffer made active again too, should the shell have
// changed that).
void console_session_lend();
void console_session_take_back();

// True while our input modes are in force: a Ctrl-C is a key then.
bool console_session_in_charge();

// A Ctrl-C that came as an event all the same (a console under a terminal
// that makes it a signal, as wine's does) put in the console's input as the
// key it is while our modes are in force; false when they are not.
bool console_session_type_ctrl_c();

// Puts everything back: the user's buffer active with its contents, its
// colours, cursor and the console's modes, and the last picture printed
// into it below what it held, so that the run's windows stay in sight
// after the program has ended. Only the first call does anything.
void console_session_end();
// The same for a crash, which may have come in the middle of a frame: false,
// and nothing done, while the lock is held.
bool console_session_end_unless_busy();

// Held while drawing, so that the end never comes in the middle of a frame.
std::mutex& console_session_lock();

}  // namespace zelk
