// The command processor: an interactive command interpreter for the sysop.
#pragma once
#include <string>
#include <vector>

namespace zelk {

// The interpreter to start: COMSPEC when set, otherwise SHELL, otherwise /bin/sh.
std::string command_interpreter();

// The screen tells the sysop to type EXIT: for the shells that can be told
// (bash, and those that read ENV when interactive: dash, ksh and other
// POSIX shells), EXIT in any case is made a word for exit, through the
// environment alone, without a file of ours on disk.
//
// The shell's environment: this process's, with a function for each case
// form of "exit" but the small one that bash imports, and ENV naming
// `definitions_fd` (-1: no ENV of ours) as /dev/fd/N. A sysop's own ENV is
// kept in ZELK_SHELL_ENV for the definitions to read after theirs.
std::vector<std::string> shell_environment(int definitions_fd);

// What a POSIX shell reads from `definitions_fd` through ENV: the same
// functions, then the sysop's own ENV put back and read, then the descriptor
// closed, so that nothing of ours stays in the shell.
std::string shell_definitions(int definitions_fd);

// Shows the screen, runs the interpreter and waits for it; the screen memory
// is shown again afterwards.
void run_command_processor();

}  // namespace zelk
