// The program's entry: decides between the configuration screen and the
// daily run, once per start.
#pragma once
#include <string>

#include "config/program_title.h"
#include "dos/dos_path.h"

namespace zelk {

inline constexpr const char* program_title = program_title_text;

// The exit code of a run that stopped at a failure no step expected (memory
// ran out): one line on standard error says so.
inline constexpr int failed_run_exit_code = 1;

// Runs the program with its argument vector; returns the exit code after the
// exit handler has run. The console backend must be installed first. No
// exception leaves it: std::bad_alloc or any other std::exception ends the
// run with failed_run_exit_code.
// `own_file` stands in for the program's own file (tests run the entry
// in-process, where the running executable is the test).
int run_program(int argc, char** argv, const HostPath& own_file = {});

// The executable file itself: the real path of the running program, else
// argv0 resolved through the current folder or PATH.
HostPath find_program_path(const char* argv0);

// True for an argument that asks for the configuration screen.
bool asks_for_config(const char* argument);

}  // namespace zelk
