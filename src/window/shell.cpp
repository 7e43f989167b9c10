#include "window/shell.h"

#include <cstdlib>

#include "window/console_backend.h"

namespace zelk {

std::string command_interpreter()
{
    for (const char* name : {"COMSPEC", "SHELL"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "/bin/sh";
}

void run_command_processor()
{
    ConsoleBackend& backend = console_backend();
    backend.present();
    backend.run_shell();
}

}  // namespace zelk
