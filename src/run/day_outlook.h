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
    gap,             // never run, days skipped, or this machine's clock set back:
                     // the log is started anew and yesterday's list is empty
    machine_behind,  // another machine's run has the board on a later day:
                     // this clock is behind; nothing turns
};

struct DayOutlook {
    DayVerdict verdict = DayVerdict::gap;
    std::int64_t board_day = 0;   // the stamp the board is on now; 0: never run
    bool from_program_file = false;  // ZELK.DAY missing or not trusted
    // ZELK.DAY held a day no run could have written; `board` has its text.
    bool day_file_untrusted = false;
    std::string other_machine;    // machine_behind: who wrote the day
    int days_behind = 0;          // machine_behind: how far this clock is behind
};

// `board`: ZELK.DAY as read; `program_bits`: the program file's
// last_run_day; `machine`: this machine's name.
DayOutlook day_outlook(const BoardDay& board, std::uint32_t program_bits, std::int64_t now,
                       const std::string& machine);

}  // namespace zelk
