#include "run/board_day.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/dos_file.h"

namespace zelk {

BoardDay read_board_day(int fd)
{
    BoardDay out;
    char text[64] = {};
    std::size_t n = pread_fully(fd, text, sizeof text - 1, 0);
    text[n] = '\0';
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return out;
    while (*end == ' ')
        ++end;
    if (std::strncmp(end, "LIST", 4) == 0)
        out.pending = DayPending::list;
    else if (std::strncmp(end, "EMPTY", 5) == 0)
        out.pending = DayPending::empty;
    else if (*end != '\r' && *end != '\n')
        return out;  // cut short: taken as never written
    out.known = true;
    out.day = static_cast<std::int32_t>(value);
    return out;
}

BoardDay peek_board_day(const std::string& host_path)
{
    int fd = open_host_file(host_path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return {};
    BoardDay day = read_board_day(fd);
    ::close(fd);
    return day;
}

bool write_board_day(int fd, const BoardDay& day)
{
    const char* word = day.pending == DayPending::list ? " LIST" : day.pending == DayPending::empty ? " EMPTY" : "";
    char text[64];
    int n = std::snprintf(text, sizeof text, "%ld%s\r\n", static_cast<long>(day.day), word);
    // One short write at the start, then the rest cut: a reader never sees
    // a line end before the whole line is there.
    ssize_t put;
    do
        put = ::pwrite(fd, text, static_cast<std::size_t>(n), 0);
    while (put < 0 && errno == EINTR);
    if (put != n || ::ftruncate(fd, n) != 0)
        return false;
    return ::fdatasync(fd) == 0 || errno == EINVAL;
}

}  // namespace zelk
