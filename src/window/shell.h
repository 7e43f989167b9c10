// The command processor: an interactive command interpreter for the sysop.
#pragma once
#include <string>
#include <vector>

namespace zelk {

// The interpreter to start: COMSPEC when set, otherwise SHELL, otherwise /bin/sh.
std::string command_interpreter();

// Shows the screen, runs the interpreter and waits for it; the screen memory
// is shown again afterwards.
void run_command_processor();

}  // namespace zelk
