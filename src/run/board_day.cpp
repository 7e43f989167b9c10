#include "run/board_day.h"

#include <cerrno>
#include <charconv>

#include "dos/board_files.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/unique_fd.h"

namespace zelk {
namespace {

bool starts_with(std::string_view text, std::string_view word) { return text.substr(0, word.size()) == word; }

std::string_view without_blanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

}  // namespace

BoardDay parse_board_day(std::string_view text)
{
    BoardDay out;
    out.file = DayFile::damaged;
    out.text = std::string(text.substr(0, text.find_first_of("\r\n")));
    // Older versions wrote the stamp as a signed number; its 32 bits are the
    // same day.
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value < INT32_MIN || value > UINT32_MAX)
        return out;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    text = without_blanks(text);
    if (starts_with(text, "LIST")) {
        out.pending = DayPending::list;
        text.remove_prefix(4);
    } else if (starts_with(text, "EMPTY")) {
        out.pending = DayPending::empty;
        text.remove_prefix(5);
    }
    text = without_blanks(text);
    if (out.pending != DayPending::none && !text.empty() && text.front() >= '0' && text.front() <= '9') {
        unsigned long long kept = 0;
        auto [kept_end, kept_error] = std::from_chars(text.data(), text.data() + text.size(), kept);
        if (kept_error != std::errc() || kept == 0 || kept > UINT32_MAX)
            return out;
        out.kept_bits = static_cast<std::uint32_t>(kept);
        text.remove_prefix(static_cast<std::size_t>(kept_end - text.data()));
        text = without_blanks(text);
    }
    if (starts_with(text, "@")) {
        std::size_t stop = text.find_first_of(" \r\n");
        if (stop == std::string_view::npos)
            return out;  // cut short
        out.machine = std::string(text.substr(1, stop - 1));
        text.remove_prefix(stop);
        text = without_blanks(text);
    }
    if (!starts_with(text, "\r\n") && !starts_with(text, "\n"))
        return out;  // cut short, or words no run writes
    out.leftover = text.size() > (starts_with(text, "\n") ? 1u : 2u);
    out.file = DayFile::read;
    out.bits = static_cast<std::uint32_t>(value);
    return out;
}

std::string board_day_line(std::uint32_t bits, DayPending pending, std::uint32_t kept_bits,
                           std::string_view machine)
{
    std::string line = std::to_string(bits);
    if (pending == DayPending::list)
        line += " LIST";
    else if (pending == DayPending::empty)
        line += " EMPTY";
    if (pending != DayPending::none && kept_bits != 0) {
        line += ' ';
        line += std::to_string(kept_bits);
    }
    if (!machine.empty()) {
        line += " @";
        line += machine;
    }
    return line + "\r\n";
}

BoardDay read_board_day(int fd)
{
    char text[160];
    ReadResult read = host::read_at(fd, text, sizeof text, 0);
    std::size_t n = read.count;
    if (n < sizeof text && read.error != 0) {
        BoardDay none;
        none.file = DayFile::unreadable;
        none.error = read.error;
        return none;
    }
    if (n == 0)
        return BoardDay{};  // made, but killed before its first line: none yet
    return parse_board_day(std::string_view(text, n));
}

BoardDay peek_board_day(const HostPath& path)
{
    BoardFile opened = open_board_file(path);
    if (!opened.ok()) {
        BoardDay none;
        if (opened.error != ENOENT) {
            none.file = DayFile::unreadable;
            none.error = opened.error;
        }
        return none;
    }
    return read_board_day(opened.fd.get());
}

namespace {

// `path` opened read-only when it is still the file open at `locked`.
UniqueFd open_same_day_file(int locked, const HostPath& path)
{
    BoardFile opened = open_board_file(path);
    // The file is never replaced: a name that still leads to the locked
    // file after the open was that file at the open.
    if (!opened.ok() || !names_open_file(path, locked))
        return {};
    return std::move(opened.fd);
}

}  // namespace

BoardDay read_locked_board_day(int locked, const HostPath& path)
{
    UniqueFd fresh = open_same_day_file(locked, path);
    if (!fresh)
        return read_board_day(locked);
    BoardDay day = read_board_day(fresh.get());
    // A handle the network folder lost track of meanwhile: one more open.
    if (day.file == DayFile::unreadable && stale_handle(day.error))
        if (UniqueFd again = open_same_day_file(locked, path))
            day = read_board_day(again.get());
    return day;
}

FileError write_board_day(int fd, std::uint32_t bits, DayPending pending, std::uint32_t kept_bits,
                          std::string_view machine)
{
    std::string line = board_day_line(bits, pending, kept_bits, machine);
    // One short write at the start, then the rest cut: a reader never sees
    // a line end before the whole line is there.
    if (FileError written = write_once_at(fd, line.data(), line.size(), 0); !written.ok())
        return written;
    if (FileError cut = host::cut_file_to(fd, static_cast<long long>(line.size())); !cut.ok())
        return cut;
    return flush_file_data(fd);
}

}  // namespace zelk
