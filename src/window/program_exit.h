// The one way out of the program. Every "end with exit code N" comes here:
// the exit handler runs, the platform is left as it was found, and the
// code reaches the caller of run_program (the process's main, or a test).
#pragma once

namespace zelk {

struct ProgramExit {
    int code;
};

using ExitHandler = void (*)();

// Installs the handler that runs on every later exit, whatever the code.
void install_exit_handler(ExitHandler handler);

[[noreturn]] void end_program(int code);

// Runs `body`, returning the exit code it ended with. A body that returns
// normally ends with code 0. The exit handler and the backend's leave() have
// run when this returns.
template <typename Body>
int run_to_exit(Body&& body)
{
    try {
        body();
        end_program(0);
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
}

}  // namespace zelk
