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
enum class ShellKind {
    bash,       // imports the functions from the environment; ENV is not its
    reads_env,  // sh, dash, ash, ksh, mksh, posh, yash: the functions come through ENV
    other,      // csh, fish, zsh, ...: exit alone
};
ShellKind shell_kind(const std::string& interpreter);

// The shell's environment: this process's, with a function for each case
// form of "exit" but the small one that bash imports; and, given the file
// that holds the definitions (empty: none), ENV naming it, the sysop's own
// ENV kept in ZELK_SHELL_ENV for the definitions to put back.
std::vector<std::string> shell_environment(const std::string& definitions_file);

// What a POSIX shell reads through ENV: the same functions, then the
// sysop's own ENV put back (exported as it was, so that what the shell
// starts sees it) and read, then `inherited_fd` closed when the shell was
// given the pipe itself (-1: it opened the file by a name of its own and
// closes it).
std::string shell_definitions(int inherited_fd);

// Starts the interpreter with `in_fd` (-1: this process's stdin) as its
// standard input and `out_fd` as its standard output, and waits for it to
// end. Ctrl-C and Ctrl-\ reach the shell alone meanwhile: this process
// ignores them until the shell is gone. When the interpreter cannot be
// started, the child says so on standard error.
void run_command_interpreter(int in_fd, int out_fd);

}  // namespace zelk
