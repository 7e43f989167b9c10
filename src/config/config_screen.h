// The full-screen editor of the configuration record.
#pragma once

namespace zelk {

// The end of a save that failed while the keys came from a pipe or a file:
// the script's S was read, and nobody is there to see the box that waits.
inline constexpr int config_save_failed_exit_code = 4;

// Runs the menu until the sysop saves or abandons; ends the program.
[[noreturn]] void config_screen();

}  // namespace zelk
