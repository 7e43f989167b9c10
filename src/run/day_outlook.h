// What the board's day means for a run at `now`: whether the day turns, and
// which day the board is on. Computed from what was read, without I/O, so
// that the run and `zelk --check` decide alike.
#pragma once
#include <cstdint>
#include <string>

#include "dos/day_stamp.h"
#include "run/board_day.h"

namespace zelk {

enum class DayVerdict {
    same_day,        // the board's day is today
    next_day,        // the board's day is yesterday: its log is yesterday's list
    gap,             // never run, or days skipped: yesterday's list is empty
                     // (the log is kept under its own day all the same)
    node_behind,     // the board is on a later day than this node's date:
                     // the day never goes back; the call goes into its log
};

struct DayOutlook {
    DayVerdict verdict = DayVerdict::gap;
    std::int64_t board_day = 0;   // the stamp the board is on now; 0: never run
    bool from_program_file = false;  // ZELK.DAY missing or not trusted
    // ZELK.DAY held a day no run could have written; `board` has its text.
    bool day_file_untrusted = false;
    std::string machine;          // the machine named as the day's writer, if any
    int days_behind = 0;          // node_behind: how far this node's date is behind
};

// `board`: ZELK.DAY as read; `program_bits`: the program file's
// last_run_day. Whichever machine, zone or copy wrote the board's day, a
// date before it never turns the day back: names of machines are not
// unique and zones differ, so nothing tells a clock set back from a clock
// that is behind. A clock that ran ahead and was set right is the sysop's
// to accept (zelk --accept-date).
DayOutlook day_outlook(const BoardDay& board, std::uint32_t program_bits, std::int64_t now);

}  // namespace zelk
