// The full-screen editor of the configuration record.
#pragma once

namespace zelk {

// Runs the menu until the sysop saves or abandons; ends the program.
[[noreturn]] void config_screen();

}  // namespace zelk
