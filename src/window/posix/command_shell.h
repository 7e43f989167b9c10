// The sysop's command interpreter as a child process on the terminal.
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

// Starts the interpreter with `in_fd` (-1: this process's stdin) as its
// standard input and `out_fd` as its standard output, and waits for it to
// end. Ctrl-C and Ctrl-\ reach the shell alone meanwhile: this process
// ignores them until the shell is gone. When the interpreter cannot be
// started, the child says so on standard error.
void run_command_interpreter(int in_fd, int out_fd);

}  // namespace zelk
