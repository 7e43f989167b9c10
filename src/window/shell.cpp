/*
 * Calls present() before run_shell(), so pending screen changes go out first.
 */
#include "window/shell.h"

#include "window/console_backend.h"

namespace zelk {

void run_command_processor()
{
    ConsoleBackend& backend = console_backend();
    backend.present();
    backend.run_shell();
}

}  // namespace zelk
