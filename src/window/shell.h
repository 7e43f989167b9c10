// The command processor: an interactive command interpreter for the sysop.
#pragma once

namespace zelk {

// Shows the screen, runs the interpreter and waits for it; the screen memory
// is shown again afterwards.
void run_command_processor();

}  // namespace zelk
