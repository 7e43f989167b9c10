// The running program and its standard streams on POSIX systems.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "dos/host_system.h"

namespace zelk::host {

HostPath running_program_file()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    return HostPath(buffer);
}

bool is_runnable_file(const HostPath& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.text.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.text.c_str(), X_OK) == 0;
}

// A running program's file is replaced by a rename here; nothing is ever
// set aside.
void remove_set_aside_program_files(const HostPath&) {}

void ignore_file_size_limit_signal() { std::signal(SIGXFSZ, SIG_IGN); }

void end_standard_stream_lines_as_the_system_does() {}

void write_to_standard_error(const char* text, std::size_t size)
{
    ssize_t ignored = ::write(STDERR_FILENO, text, size);
    (void)ignored;
}

}  // namespace zelk::host
