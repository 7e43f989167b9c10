#include <csignal>
#include <cstdio>
#include <exception>

#include "run/entry.h"
#include "window/console_backend.h"
#include "window/platform_backend.h"

int main(int argc, char** argv)
{
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is
    // told as any failed write is, instead of ending the run by a signal
    // with a temporary left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        auto backend = zelk::make_platform_backend();
        zelk::set_console_backend(backend.get());
        int code = zelk::run_program(argc, argv);
        zelk::set_console_backend(nullptr);
        return code;
    } catch (const std::exception& failure) {
        // Before the entry could take over (the terminal's backend could
        // not be made): nothing to hand back yet.
        std::fprintf(stderr, "zelk: the run stopped: %s\n", failure.what());
        return zelk::failed_run_exit_code;
    }
}
