// The board's day, kept in the data folder beside ZELK.DAT so that every
// node agrees on it whatever copy of the program it runs: ZELK.DAY.
//
// The file holds one DOS text line: the local midnight of the board's day as
// seconds since 1970 (the program file's last_run_day), and while a change
// of day is being finished a second word: "LIST" (yesterday's bulletins are
// still to be written from the set-aside log ZELK.OLD) or "EMPTY" (they are
// still to say that no data is on file). It is never replaced or deleted:
// the nodes lock it to take turns at changing the day.
#pragma once
#include <cstdint>
#include <string>

namespace zelk {

inline constexpr char board_day_name[] = "ZELK.DAY";
inline constexpr char set_aside_log_name[] = "ZELK.OLD";

enum class DayPending { none, list, empty };

struct BoardDay {
    bool known = false;  // false: no file, or nothing sensible in it
    std::int32_t day = 0;
    DayPending pending = DayPending::none;
};

// Read from an open file (from its first byte) or by path, unlocked.
BoardDay read_board_day(int fd);
BoardDay peek_board_day(const std::string& host_path);

// Written in place and flushed; false when it could not be.
bool write_board_day(int fd, const BoardDay& day);

}  // namespace zelk
