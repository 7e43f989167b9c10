#include "run/entry.h"
#include "window/console_backend.h"
#include "window/platform_backend.h"

int main(int argc, char** argv)
{
    auto backend = zelk::make_platform_backend();
    zelk::set_console_backend(backend.get());
    int code = zelk::run_program(argc, argv);
    zelk::set_console_backend(nullptr);
    return code;
}
