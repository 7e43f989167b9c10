#include "window/program_exit.h"

#include "window/console_backend.h"

namespace zelk {
namespace {
ExitHandler exit_handler = nullptr;
}

void install_exit_handler(ExitHandler handler) { exit_handler = handler; }

void end_program(int code)
{
    if (ExitHandler handler = exit_handler) {
        exit_handler = nullptr;  // a failure inside the handler must not loop
        handler();
    }
    console_backend().present();
    console_backend().leave();
    throw ProgramExit{code};
}

}  // namespace zelk
