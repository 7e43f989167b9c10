// The sysop's command interpreter as a child process on the console.
#pragma once
#include <windows.h>

#include <string>

namespace zelk {

// The interpreter to start: COMSPEC when set, otherwise cmd.exe.
std::wstring command_interpreter();

// The command line the interpreter gets: its own name quoted, nothing else,
// so that nothing in the environment is read as a command.
std::wstring interpreter_command_line(const std::wstring& interpreter);

// Starts the interpreter with `in` as its standard input and `out` as its
// standard output and error (inherited for the child alone), and waits for
// it to end. When it cannot be started, says so on standard error.
void run_command_interpreter(HANDLE in, HANDLE out);

}  // namespace zelk
