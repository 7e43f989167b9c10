// What the console's own events must still do for it: a Ctrl-Break, a
// Ctrl-C that is no key (the keys come from a pipe or a file) and the
// console's window closed (or the user logging off) put the console back as
// it was found before the process ends as it would have without us. While a
// command shell has the console, Ctrl-C and Ctrl-Break are the shell's: this
// process lets them pass, as the terminal build ignores SIGINT and SIGQUIT
// then. A crash puts the console back too, unless it came while a frame
// was being drawn.
#pragma once

namespace zelk {

// Installs the handler once; false when it could not be installed.
bool console_guard_arm();
void console_guard_disarm();

// False while a command shell runs on the console.
void console_guard_in_charge(bool in_charge);

}  // namespace zelk
