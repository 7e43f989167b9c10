// The board's day, kept in the data folder beside ZELK.DAT so that every
// node agrees on it whatever copy of the program it runs: ZELK.DAY.
//
// The file holds one DOS text line: the local midnight of the board's day as
// seconds since 1970, in 32 bits (see dos/day_stamp.h); while a change of day
// is being finished a word "LIST" (yesterday's bulletins are still to be
// written from the kept log of the day before) or "EMPTY" (they are still to
// say that no data is on file), followed by the day whose log the turn keeps
// (the stamp again: a day of a gap names an older day, and a turn cut short
// before its log was kept finds it there); and "@" with the name of the
// machine whose run wrote it, for the sysop to read: machines' names are not
// unique, so nothing is decided by it. It is never replaced or deleted: the
// nodes lock it to take turns at changing the day, and every daily run that
// finds none makes it.
//
// Older versions wrote the pending words without the kept day: their "LIST"
// lists the set-aside log ZELK.OLD, and their "EMPTY" had the log deleted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/day_stamp.h"
#include "dos/dos_path.h"
#include "dos/file_error.h"

namespace zelk {

inline constexpr char board_day_name[] = "ZELK.DAY";
inline constexpr char set_aside_log_name[] = "ZELK.OLD";

enum class DayPending { none, list, empty };

enum class DayFile {
    missing,   // no ZELK.DAY yet
    read,      // a line a run wrote
    damaged,   // something no run writes: cut short, not a number
    unreadable,  // there, but it could not be read (`error` says why)
};

struct BoardDay {
    DayFile file = DayFile::missing;
    std::uint32_t bits = 0;       // the day as stored
    DayPending pending = DayPending::none;
    // With a pending word: the day whose log this turn keeps; 0 for none
    // (an EMPTY turn with no log, or a line of an older version).
    std::uint32_t kept_bits = 0;
    std::string machine;          // who wrote it; empty in files of older versions
    std::string text;             // the line as found, for a damaged file's message
    // Bytes after the line: the tail of a longer line, left by a run stopped
    // between writing a shorter one over it and cutting the file to it.
    bool leftover = false;
    int error = 0;                // unreadable: the system's reason
};

// The line of a ZELK.DAY as read, and as written.
BoardDay parse_board_day(std::string_view text);
std::string board_day_line(std::uint32_t bits, DayPending pending, std::uint32_t kept_bits,
                           std::string_view machine);

// Read from an open file (from its first byte), or peeked at by host path
// without a lock.
BoardDay read_board_day(int fd);
BoardDay peek_board_day(const HostPath& path);
// The day of the ZELK.DAY locked at `locked`, read through the file opened
// once more under `path` now that the lock is held: a network folder
// may show through `locked` the bytes it cached when that was opened. Read
// through `locked` itself where the path does not open as that same file.
BoardDay read_locked_board_day(int locked, const HostPath& path);

// Written in place and flushed; 0, or the errno of the step that failed.
FileError write_board_day(int fd, std::uint32_t bits, DayPending pending, std::uint32_t kept_bits,
                    std::string_view machine);

}  // namespace zelk
