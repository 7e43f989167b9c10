#include "window/platform_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "window/posix/terminal_backend.h"

namespace zelk {
namespace {

bool is_key_stream(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    return S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode);
}

// A terminal that says it cannot place the cursor or show colours (TERM=dumb,
// or no TERM at all, as under some batch runners) would get the picture as a
// stream of escape bytes: it is treated as no terminal.
bool can_show_the_picture()
{
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

}  // namespace

std::unique_ptr<ConsoleBackend> make_platform_backend()
{
    if (::isatty(STDOUT_FILENO) && can_show_the_picture())
        return std::make_unique<TerminalBackend>(STDIN_FILENO, STDOUT_FILENO);
    int keys = is_key_stream(STDIN_FILENO) ? STDIN_FILENO : -1;
    return std::make_unique<TerminalBackend>(keys, -1);
}

}  // namespace zelk
