#include "run/day_turn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_storage.h"
#include "dos/clock.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "run/bbs_environment.h"
#include "run/board_day.h"
#include "run/caller_log.h"
#include "run/file_problem_window.h"
#include "window/pc_color.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

void (*turn_fault)(int step) = nullptr;

// A test's stand-in for a kill at a step of the change of day.
void fault_point(int step)
{
    if (turn_fault)
        turn_fault(step);
}

[[noreturn]] void cannot_save_config(TextWindow& status)
{
    diagnose_file("cannot save the configuration (the day of the last run) in", program_path(), errno);
    show_file_problem(status, Color::white, "Unable To Save Configuration", program_path());
    end_program(2);
}

// The day as the program file holds it now: nodes may run this one file,
// and another node may have turned the day since we loaded it.
std::int32_t stored_last_run_day(std::int32_t fallback)
{
    // An unreadable file only means we have nothing newer than what we loaded.
    ConfigRecord scratch = config();
    if (load_config(scratch, program_path()).status != ConfigLoad::stored)
        return fallback;
    return scratch.last_run_day;
}

// A copy of the program that another node's turn has left behind gets the
// board's day too; not being able to write it only costs this copy's record.
void keep_program_day(std::int32_t day)
{
    if (config().last_run_day == day)
        return;
    config().last_run_day = day;
    if (stored_last_run_day(day) == day)
        return;
    SaveResult saved = save_config_day(day, config(), program_path());
    if (!saved.ok)
        diagnose("cannot keep the day in " + program_path() + ": " + saved.reason);
}

// Files of the turn held to the end of it, on every way out, the program's
// end included; giving them up gives up their locks.
struct TurnHold {
    int day_fd = -1;
    LockedFile log;
    ~TurnHold()
    {
        if (log.fd >= 0)
            ::close(log.fd);
        if (day_fd >= 0)
            ::close(day_fd);
    }
};

void set_day(TextWindow& status, int fd, const BoardDay& day)
{
    if (!write_board_day(fd, day))
        report_file_unusable("Unable to Write", "cannot write the board's day", data_dir() + board_day_name, status,
                             errno);
}

// Yesterday's bulletins from the set-aside log, which goes once they are on
// the disk; or, for a day that has no log, the bulletins that say so.
void yesterday_bulletins(DayPending kind)
{
    std::string aside = data_dir() + set_aside_log_name;
    int fd = kind == DayPending::list ? open_host_file(host_path(aside), O_RDONLY | O_NONBLOCK) : -1;
    // A list whose log has gone was written before the log was deleted.
    if (kind == DayPending::list && fd < 0)
        return;
    write_yesterday_bulletins(config(), data_dir(), HeldLog{fd});
    fault_point(6);
    if (fd >= 0) {
        ::close(fd);
        dos_delete(aside);
    }
}

}  // namespace

void set_day_turn_fault_for_testing(void (*fault)(int step)) { turn_fault = fault; }

bool day_turn_needed(int today)
{
    DayOutlook outlook = look_at_day(config().last_run_day, today);
    if (outlook.due || outlook.unfinished)
        return true;
    if (outlook.board.known)
        keep_program_day(outlook.board.day);
    return false;
}

// The change of day, under the lock on the board's day (ZELK.DAY):
//   1. the program file's day is saved (a file that cannot be written stops
//      the turn before anything else has moved);
//   2. the log is set aside as ZELK.OLD (when it lists yesterday) or
//      deleted (when it does not): a log that is not there is the new day's;
//   3. ZELK.DAY gets the new day with what is still to do (LIST or EMPTY);
//   4. yesterday's bulletins are written, ZELK.OLD is deleted;
//   5. ZELK.DAY loses its LIST or EMPTY.
// A ZELK.OLD found while ZELK.DAY has no LIST is one of a turn killed after
// step 2: it is the log of the day ZELK.DAY still holds.
void turn_the_day(TextWindow& status, std::int32_t day_stamp, int today)
{
    ConfigRecord& cfg = config();
    TurnHold hold;
    std::string day_path = data_dir() + board_day_name;
    std::string log_path = data_dir() + caller_log_name;
    hold.day_fd = open_for_writing(host_path(day_path), O_RDWR | O_CREAT, 0666);
    if (hold.day_fd < 0)
        report_file_unusable("Unable to Open", "cannot open the board's day", day_path, status, errno);
    if (!lock_whole_file(hold.day_fd, LockKind::exclusive, lock_wait()))
        report_file_unusable("Unable to Open", "the board's day stayed locked by another node's change of day",
                             day_path, status, 0);
    // Counting a call waits for the turn.
    hold.log = open_locked(log_path, LockKind::exclusive);
    if (hold.log.status != LockedOpen::locked)
        report_log_unusable("Unable to Open", log_path, status);
    // Made to be locked, and nobody counted a call in it before we had the
    // lock: no log. (A node may open and lock a file the moment it is made.)
    struct stat held;
    bool made_empty = hold.log.created && ::fstat(hold.log.fd, &held) == 0 && held.st_size == 0;
    fault_point(1);

    BoardDay board = read_board_day(hold.day_fd);
    if (!board.known) {
        // The first turn of a board whose day lived only in the program file:
        // the day is written here before the program file gets the new one.
        board.known = true;
        board.day = stored_last_run_day(cfg.last_run_day);
        set_day(status, hold.day_fd, board);
    }
    if (board.pending != DayPending::none) {
        yesterday_bulletins(board.pending);
        board.pending = DayPending::none;
        set_day(status, hold.day_fd, board);
    }
    std::string aside_path = data_dir() + set_aside_log_name;
    bool aside = dos_file_exists(aside_path);

    if (!turn_due(board.day, today)) {
        if (made_empty)
            dos_delete(log_path);
        keep_program_day(board.day);
        return;
    }
    bool log_is_yesterdays = board.day != 0 && stamp_date(board.day) == add_days(today, -1);

    // Step 1. The day is stored before anything is moved: a program file
    // that cannot be written would otherwise make every run the first of a
    // new day.
    cfg.last_run_day = day_stamp;
    if (!save_config_day(day_stamp, cfg, program_path()).ok)
        cannot_save_config(status);
    fault_point(2);

    // Step 2. A log made just now to be locked is none.
    if (!aside && log_is_yesterdays && !made_empty) {
        aside = set_aside(host_path(log_path), host_path(aside_path));
    } else {
        if (!aside || !log_is_yesterdays)
            dos_delete(log_path);
        if (aside && !log_is_yesterdays)
            aside = !dos_delete(aside_path);
    }
    fault_point(3);

    // Step 3.
    BoardDay turned{true, day_stamp, aside && log_is_yesterdays ? DayPending::list : DayPending::empty};
    set_day(status, hold.day_fd, turned);
    fault_point(4);
    ::close(hold.log.fd);  // nodes may count the new day's calls now
    hold.log.fd = -1;
    fault_point(5);

    // Step 4.
    yesterday_bulletins(turned.pending);
    fault_point(7);

    // Step 5.
    turned.pending = DayPending::none;
    set_day(status, hold.day_fd, turned);
}

}  // namespace zelk
