#include <cstdio>
#include <cstdlib>
#include <exception>

#include "dos/host_system.h"
#include "run/entry.h"
#include "window/console_backend.h"
#include "window/platform_backend.h"

namespace {

// Memory so short that not even an exception can be made (the C++ runtime
// then ends the program instead of throwing): one line and the code of a
// failed run, not an abort.
[[noreturn]] void out_of_memory_at_once()
{
    const char text[] = "zelk: the run stopped: out of memory\n";
    zelk::host::write_to_standard_error(text, sizeof text - 1);
    std::_Exit(zelk::failed_run_exit_code);
}

}  // namespace

int main(int argc, char** argv)
{
    std::set_terminate(out_of_memory_at_once);
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is
    // told as any failed write is, instead of ending the run by a signal
    // with a temporary left behind.
    zelk::host::ignore_file_size_limit_signal();
    zelk::host::end_standard_stream_lines_as_the_system_does();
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
