#include "run/board_day.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/clock.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "run/bbs_environment.h"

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

// A stamp is "now less the local time of day", which on a day of a clock
// change lies up to an hour (two, in a few zones' history) before or after
// that day's true midnight, so the date is read half a day later, where no
// clock change can move it off its day.
int stamp_date(std::int64_t stamp) { return local_date(stamp + 12 * 3600); }

// A board's day exactly one date after ours was turned by a node whose clock
// is ahead of ours: ours is not to turn it back. Two or more dates after
// ours is a clock set right again, and the day turns as on any other gap.
bool turn_due(std::int32_t board_day, int today)
{
    if (board_day == 0)
        return true;
    int date = stamp_date(board_day);
    return date != today && date != add_days(today, 1);
}

DayOutlook look_at_day(std::int32_t program_day, int today)
{
    DayOutlook out;
    out.board = peek_board_day(host_path(data_dir() + board_day_name));
    out.known_day = out.board.known ? out.board.day : program_day;
    out.set_aside = dos_file_exists(data_dir() + set_aside_log_name);
    out.due = turn_due(out.known_day, today);
    out.unfinished = out.board.pending != DayPending::none || out.set_aside;
    return out;
}

}  // namespace zelk
