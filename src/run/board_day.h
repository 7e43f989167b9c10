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

// The calendar date (y*10000+m*100+d) a stamp stands for.
int stamp_date(std::int64_t stamp);

// Whether a board whose day is `board_day` turns its day on `today`.
bool turn_due(std::int32_t board_day, int today);

// What the next daily run finds of the board's day in data_dir, unlocked:
// ZELK.DAY (else `program_day`, the program file's), and a turn that a
// killed run left unfinished (ZELK.DAY's LIST or EMPTY, or a ZELK.OLD).
struct DayOutlook {
    BoardDay board;            // ZELK.DAY as read
    std::int32_t known_day;    // the board's day: ZELK.DAY's, else the program file's
    bool due = false;          // the day turns
    bool unfinished = false;   // a turn is to be finished first
    bool set_aside = false;    // ZELK.OLD is there
};
DayOutlook look_at_day(std::int32_t program_day, int today);

}  // namespace zelk
