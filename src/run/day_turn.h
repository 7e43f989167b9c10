// The change of day: the board's day in ZELK.DAY, turned as a journal that
// a run killed or failing at any step leaves for the next run to finish.
// Nothing here draws: what happened is returned, and the daily run decides
// what the screen, standard error and the exit code say.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_path.h"
#include "run/day_outlook.h"
#include "run/file_failure.h"

namespace zelk {

struct ConfigRecord;

// The board whose day a run settles: its data folder (in DOS form, ending
// in a separator), the program's own file (a host path), and the settings
// loaded from it, whose day is kept current.
struct BoardPlace {
    DosPath data_dir;
    HostPath program_file;
    ConfigRecord* config = nullptr;
    DosPath file(std::string_view name) const { return data_dir.file(name); }
};

// What the next run finds of the board's day, read without a lock.
struct DayLook {
    DayOutlook outlook;
    BoardDay board;           // ZELK.DAY as read
    bool set_aside = false;   // a ZELK.OLD of an older version is there
    bool turn_ahead = false;  // the day turns, or a turn cut short is to be finished
    // The run has to take ZELK.DAY's lock: a turn, or a ZELK.DAY to make
    // or to put right.
    bool needs_lock = false;
};
DayLook look_at_day(const BoardPlace& place, std::int64_t now);

// A copy of the program that is behind the board's day it found gets that
// day too (a copy that cannot be written stays behind, which is no fault).
void keep_copy_day(BoardPlace& place, const DayOutlook& outlook);

enum class TurnResult {
    not_needed,    // the board was on today already (ZELK.DAY may have been made)
    turned,        // turned, or a cut-short turn finished: yesterday's bulletins are up
    list_pending,  // the day is turned, but yesterday's bulletins wait for the next run
    failed,        // stopped at a step: the board is left for the next run to finish
    stale_view,    // this node sees the board's day already kept: its view of the
                   // folder is older than the folder; nothing is turned
};

// A step that could not be done.
using TurnFailure = FileFailure;

struct DayTurn {
    TurnResult result = TurnResult::not_needed;
    TurnFailure failure;   // result failed
    DayOutlook outlook;    // as found under the lock
    // list_pending: the DOS path of the kept day yesterday's bulletins wait
    // to list, or of ZELK.DAY when they are to say that no data is on file.
    DosPath waiting;
};

// Settles the board's day for a run at `now`, under the lock on ZELK.DAY:
// makes or puts right ZELK.DAY, finishes a turn cut short, and turns the day
// when it is due. Lines for standard error are held as it goes.
// `turn_ahead`: the look without the lock found a turn to do; without one, a
// data folder that does not exist is left to the run's later steps.
DayTurn settle_the_day(BoardPlace& place, std::int64_t now, bool turn_ahead);

// The sysop's word that this machine's date is right, after a clock that
// ran ahead put the board on a later day: under the lock on ZELK.DAY the
// board's day becomes today. Kept days from today on were written while the
// clock ran ahead; they are renamed out of the way of those days' own logs
// (ahead_day_name). The log goes on as today's log: nothing is deleted.
struct RenamedDay {
    std::string from;  // as Z270305.OLD
    std::string to;    // as Z270305.AHD
};
struct DateAccepted {
    enum class Outcome { accepted, nothing_to_do, failed } outcome = Outcome::failed;
    DayOutlook outlook;  // as found under the lock
    std::vector<RenamedDay> renamed;  // the kept days renamed
    FileFailure failure;              // failed
};
DateAccepted accept_this_date(BoardPlace& place, std::int64_t now);

// Tests: called at each numbered step of the change of day, to end the
// process there as a kill would; nullptr for none.
void set_day_turn_fault_for_testing(void (*fault)(int step));
// Tests: called in place of each short wait before the board's day is read
// again, when this node finds it kept already; nullptr for the real wait.
void set_stale_wait_for_testing(void (*wait)(int attempt));

}  // namespace zelk
