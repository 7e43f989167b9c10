/*
 * Chooses the console backend by testing stdout first, and looks at what kind of file stdin is
 * only when stdout is no terminal.
 */
#include "window/platform_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include "window/terminal_backend.h"

namespace zelk {
namespace {

bool is_key_stream(int fd)
{
    struct stat st {};
    // A closed stdin fails here and so gives no keys.
    if (::fstat(fd, &st) != 0)
        return false;
    // Character devices, such as a terminal or /dev/null, give false.
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}

}  // namespace

std::unique_ptr<ConsoleBackend> make_platform_backend()
{
    if (::isatty(STDOUT_FILENO))
        return std::make_unique<TerminalBackend>(STDIN_FILENO, STDOUT_FILENO);
    int keys = is_key_stream(STDIN_FILENO) ? STDIN_FILENO : -1;
    return std::make_unique<TerminalBackend>(keys, -1);
}

}  // namespace zelk
