#include "run/day_turn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_storage.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "dos/machine_name.h"
#include "dos/unique_fd.h"
#include "run/bbs_environment.h"
#include "run/board_day.h"

namespace zelk {
namespace {

void (*turn_fault)(int step) = nullptr;

// A test's stand-in for a kill at a step of the change of day.
void fault_point(int step)
{
    if (turn_fault)
        turn_fault(step);
}

std::string data_file(const char* name) { return data_dir() + name; }

// The day as the program file holds it now: nodes may run this one file,
// and another node may have turned the day since we loaded it. None when
// the file cannot be read.
std::optional<std::uint32_t> stored_program_bits()
{
    ConfigRecord scratch = config();
    if (load_config(scratch, program_path()).status != ConfigLoad::stored)
        return std::nullopt;
    return static_cast<std::uint32_t>(scratch.last_run_day);
}

// A copy of the program that another node's turn has left behind gets the
// board's day too. The board's day lives in ZELK.DAY: a copy that cannot be
// written (installed read-only, say) only keeps an older day of its own, so
// `tell` says so once per change of day and is quiet on other runs.
void keep_program_day(std::int64_t day, bool tell)
{
    auto bits = static_cast<std::int32_t>(stored_day_bits(day));
    if (config().last_run_day == bits)
        return;
    config().last_run_day = bits;
    if (stored_program_bits() == static_cast<std::uint32_t>(bits))
        return;
    // A file that could not be read is saved all the same: the save reads
    // it again under its lock, and says why when it cannot.
    SaveResult saved = save_config_day(bits, config(), program_path());
    if (!saved.ok && tell)
        diagnose("the program file keeps an older day of its own (the board's day is in ZELK.DAY): " +
                 shown_host_path(HostPath(program_path())) + ": " + saved.reason);
}

TurnFailure failure(const char* headline, std::string what, const std::string& dos_path, int error,
                    std::string reason = {})
{
    return TurnFailure{headline, std::move(what), dos_path, error, std::move(reason)};
}

// Whether `name` in the data folder is the file open as `fd`.
bool names_file(const std::string& dos_path, int fd)
{
    std::string host = host_path(dos_path);
    struct stat by_name, by_fd;
    return !host.empty() && ::lstat(host.c_str(), &by_name) == 0 && ::fstat(fd, &by_fd) == 0 &&
           by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

bool name_taken(const std::string& dos_path) { return dos_file_exists(dos_path); }

// Deletes a file of the board. A reply that it was not there is checked
// against the folder: a network folder may report a lost reply that way.
std::optional<TurnFailure> delete_board_file(const std::string& dos_path, const char* what)
{
    std::string host = host_path(dos_path);
    if (host.empty())
        return failure("Unable to Write", what, dos_path, ENOENT);
    if (::unlink(host.c_str()) == 0)
        return std::nullopt;
    int error = errno;
    if (!name_taken(dos_path))
        return std::nullopt;
    return failure("Unable to Write", what, dos_path, error);
}

// Renames a file of the data folder that we hold open as `fd`. A failure
// is checked against the folder: the rename may have taken place all the
// same (a network folder's lost reply reported as ENOENT).
std::optional<TurnFailure> rename_held(int fd, const std::string& from, const std::string& to, std::string what)
{
    if (set_aside(host_path(from), host_path(to)))
        return std::nullopt;
    int error = errno;
    if (!name_taken(from) && names_file(to, fd))
        return std::nullopt;
    return failure("Unable to Write", std::move(what), from, error);
}

// ZELK.OLD as the change of day finds it.
struct SetAside {
    enum class Kind { none, log, not_a_log } kind = Kind::none;
    UniqueFd fd;
};

// Whether others than the owner of the folder of `host` may write in it.
bool others_may_write(const std::string& host)
{
    struct stat folder;
    std::string dir = host.substr(0, host.find_last_of('/') + 1);
    return ::stat(dir.c_str(), &folder) != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// ZELK.OLD as the change of day may use it. Anything else under that name
// is told and left alone: a turn that needs the name fails at its rename.
void find_set_aside(SetAside& out)
{
    std::string dos = data_file(set_aside_log_name);
    std::string host = host_path(dos);
    if (host.empty() || !name_taken(dos))
        return;
    out.kind = SetAside::Kind::not_a_log;
    FileRefusal refusal = FileRefusal::none;
    bool trusted = false;
    int fd = open_board_file_for_reading(host, refusal, &trusted);
    if (fd < 0) {
        if (errno == ENOENT)
            out.kind = SetAside::Kind::none;
        else if (refusal != FileRefusal::none)
            diagnose_file("not taken as a log", dos, file_refusal_text(refusal));
        else if (errno == EISDIR || errno == ENXIO)
            diagnose_file("not taken as a log: not a plain file; remove it", dos);
        else
            diagnose_file("not taken as a log: cannot be read", dos, errno);
        return;
    }
    out.fd.reset(fd);
    // A file with other names is somebody's file elsewhere as well.
    struct stat st;
    if (!trusted || ::fstat(fd, &st) != 0 || (st.st_nlink != 1 && others_may_write(host))) {
        diagnose_file("not taken as a log: made by another user in a folder others may write, or linked elsewhere",
                      dos);
        out.fd.reset();
        return;
    }
    out.kind = SetAside::Kind::log;
}

// The turn's state, held to the end of it on every way out: giving the
// files up gives up their locks.
struct Turn {
    std::int64_t now = 0;
    std::string machine;
    UniqueFd day;        // ZELK.DAY, locked
    BoardDay board;      // as read under the lock
    DayOutlook outlook;  // what it means today
    UniqueFd log;        // ZELK.DAT, locked while the log moves
    SetAside aside;
    bool list_pending = false;
};

}  // namespace

void diagnose_turn_failure(const TurnFailure& failed)
{
    if (!failed.reason.empty())
        diagnose_file(failed.what, failed.dos_path, failed.reason);
    else
        diagnose_file(failed.what, failed.dos_path, failed.error);
}

namespace {

void tell(const TurnFailure& failed) { diagnose_turn_failure(failed); }

std::optional<TurnFailure> write_day(Turn& turn, std::int64_t day, DayPending pending)
{
    if (int error = write_board_day(turn.day.get(), stored_day_bits(day), pending, turn.machine); error != 0)
        return failure("Unable to Write", "cannot write the board's day", data_file(board_day_name), error);
    turn.board.file = DayFile::read;
    turn.board.bits = stored_day_bits(day);
    turn.board.pending = pending;
    turn.board.machine = turn.machine;
    return std::nullopt;
}

// Yesterday's bulletins: from the set-aside log, or saying that no data is
// on file. True when every bulletin the settings name is on the disk.
bool yesterday_bulletins(int log_fd)
{
    return write_yesterday_bulletins(config(), data_dir(), HeldLog{log_fd}) == bulletins_done;
}

// Keeps a set-aside log whose bulletins never could be written, under a
// name of the day it lists, so that the next day's log can be set aside.
std::optional<TurnFailure> keep_unlisted_log(Turn& turn, Date listed)
{
    std::string kept = data_file(kept_log_name(listed).c_str());
    if (auto failed = rename_held(turn.aside.fd.get(), data_file(set_aside_log_name), kept,
                                  "cannot keep the unlisted log of " + date_text(listed) + " as " +
                                      kept_log_name(listed)))
        return failed;
    diagnose_file("no yesterday's bulletins were ever written for " + date_text(listed) +
                      "; that day's callers are kept for the sysop in",
                  kept);
    turn.aside = SetAside{};
    return std::nullopt;
}

// The date of the day a ZELK.DAY holds, and of the one before it.
Date board_date(const Turn& turn, int days_after = 0)
{
    return stamp_date(day_from_stored_bits(turn.board.bits, turn.now) + std::int64_t{days_after} * 86400);
}

// A turn that a run before this one left unfinished:
//  - ZELK.DAY says LIST: yesterday's bulletins are still to be written from
//    ZELK.OLD (gone: they were written before it was deleted);
//  - ZELK.DAY says EMPTY: they are still to say that no data is on file;
//  - a ZELK.OLD while ZELK.DAY says neither: a turn stopped right after the
//    log was set aside; it is the log of the day ZELK.DAY still holds.
std::optional<TurnFailure> finish_earlier_turn(Turn& turn)
{
    find_set_aside(turn.aside);
    bool has_log = turn.aside.kind == SetAside::Kind::log;
    DayPending pending = turn.board.pending;
    if (pending == DayPending::none) {
        if (!has_log || turn.outlook.verdict == DayVerdict::next_day)
            return std::nullopt;  // yesterday's list, which the turn below writes
        // The log of a day that is no longer yesterday, whose list was never
        // written: nobody lists it now, but it is not thrown away.
        return keep_unlisted_log(turn, board_date(turn));
    }
    // A list whose log has gone was written before the log was deleted.
    bool listed = pending == DayPending::list;
    bool written = listed && !has_log ? true : yesterday_bulletins(listed ? turn.aside.fd.get() : -1);
    fault_point(6);
    bool new_day_due = turn.outlook.verdict == DayVerdict::next_day || turn.outlook.verdict == DayVerdict::gap;
    if (!written) {
        if (!new_day_due) {
            turn.list_pending = true;
            return std::nullopt;
        }
        if (pending == DayPending::list && has_log)
            if (auto failed = keep_unlisted_log(turn, board_date(turn, -1)))
                return failed;
    }
    if (turn.aside.kind == SetAside::Kind::log) {
        turn.aside.fd.reset();
        if (auto failed = delete_board_file(data_file(set_aside_log_name), "cannot delete the set-aside log"))
            return failed;
    }
    turn.aside = SetAside{};
    fault_point(7);
    return write_day(turn, day_from_stored_bits(turn.board.bits, turn.now), DayPending::none);
}

// The new day itself, under the log's lock:
//   the log is set aside as ZELK.OLD when it lists yesterday, or deleted
//   when it lists an older day; ZELK.DAY gets the new day with what is
//   still to do (LIST or EMPTY); the log's lock goes, so that nodes may
//   count the new day's calls; yesterday's bulletins are written; ZELK.OLD
//   is deleted; ZELK.DAY loses its LIST or EMPTY.
std::optional<TurnFailure> turn_to_today(Turn& turn)
{
    std::string log_path = data_file(caller_log_name);
    std::string aside_path = data_file(set_aside_log_name);
    LockedFile log = open_locked(log_path, LockKind::exclusive);
    if (log.status == LockedOpen::timed_out)
        return failure("Unable to Open", "cannot open the caller log", log_path, 0,
                       "held by another run for more than " + std::to_string(lock_wait().count()) + " ms");
    if (log.status != LockedOpen::locked)
        return failure("Unable to Open", "cannot open the caller log", log_path, errno);
    turn.log.reset(log.fd);
    // Made to be locked, and nobody counted a call in it before we had the
    // lock: no log. (A node may open and lock a file the moment it is made.)
    struct stat held;
    bool made_empty = log.created && ::fstat(turn.log.get(), &held) == 0 && held.st_size == 0;
    fault_point(1);

    // A board whose day lived only in the program file, or in a ZELK.DAY
    // that could not be trusted, gets the day it is on written first, so
    // that a turn stopped below is recognised by the next run.
    if (turn.board.file != DayFile::read || turn.outlook.day_file_untrusted)
        if (auto failed = write_day(turn, turn.outlook.board_day, DayPending::none))
            return failed;
    fault_point(2);

    bool yesterdays = turn.outlook.verdict == DayVerdict::next_day;
    bool keep_aside = turn.aside.kind == SetAside::Kind::log;
    if (yesterdays && !keep_aside && !made_empty) {
        if (auto failed = rename_held(turn.log.get(), log_path, aside_path,
                                      "the change of day stopped: cannot set the caller log aside as ZELK.OLD"))
            return failed;
        // Read through a descriptor of its own, so that the lock, which
        // belongs to the locked one, can go before the bulletins.
        turn.aside.fd.reset(open_host_file(host_path(aside_path), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
        if (!turn.aside.fd || !names_file(aside_path, turn.log.get()))
            return failure("Unable to Open", "cannot read the set-aside log", aside_path, errno);
        turn.aside.kind = SetAside::Kind::log;
    } else if (!yesterdays || !keep_aside || made_empty) {
        if (auto failed = delete_board_file(log_path, "the change of day stopped: cannot delete the caller log of an older day"))
            return failed;
        if (!yesterdays && keep_aside) {
            turn.aside.fd.reset();
            if (auto failed = delete_board_file(aside_path, "the change of day stopped: cannot delete the set-aside log of an older day"))
                return failed;
            turn.aside = SetAside{};
        }
    }
    fault_point(3);

    std::int64_t today = day_stamp_of(turn.now);
    bool listed = turn.aside.kind == SetAside::Kind::log;
    if (auto failed = write_day(turn, today, listed ? DayPending::list : DayPending::empty))
        return failed;
    fault_point(4);
    turn.log.reset();  // nodes may count the new day's calls now
    fault_point(5);

    bool written = yesterday_bulletins(listed ? turn.aside.fd.get() : -1);
    fault_point(6);
    if (!written) {
        turn.list_pending = true;
        return std::nullopt;
    }
    if (listed) {
        turn.aside.fd.reset();
        if (auto failed = delete_board_file(aside_path, "cannot delete the set-aside log")) {
            // Its list is on the disk: the next run deletes it.
            tell(*failed);
            turn.list_pending = true;
            return std::nullopt;
        }
    }
    fault_point(7);
    if (auto failed = write_day(turn, today, DayPending::none)) {
        tell(*failed);
        turn.list_pending = true;
        return std::nullopt;
    }
    fault_point(8);
    keep_program_day(today, true);
    return std::nullopt;
}

}  // namespace

void keep_copy_day(const DayOutlook& outlook)
{
    if (outlook.verdict == DayVerdict::same_day && outlook.board_day != 0)
        keep_program_day(outlook.board_day, false);
}

namespace {

DayTurn failed_turn(TurnFailure failure, const Turn& turn)
{
    DayTurn out;
    out.result = TurnResult::failed;
    out.failure = std::move(failure);
    out.outlook = turn.outlook;
    return out;
}

}  // namespace

void set_day_turn_fault_for_testing(void (*fault)(int step)) { turn_fault = fault; }

std::string kept_log_name(Date listed)
{
    char name[16];
    std::snprintf(name, sizeof name, "Z%02d%02d%02d.OLD", listed.value / 10000 % 100, listed.value / 100 % 100,
                  listed.value % 100);
    return name;
}

DayLook look_at_day(std::uint32_t program_bits, std::int64_t now)
{
    DayLook look;
    look.board = peek_board_day(host_path(data_file(board_day_name)));
    look.outlook = day_outlook(look.board, program_bits, now, machine_name());
    look.set_aside = name_taken(data_file(set_aside_log_name));
    DayVerdict verdict = look.outlook.verdict;
    look.turn_ahead = look.board.pending != DayPending::none || look.set_aside ||
                      verdict == DayVerdict::next_day || verdict == DayVerdict::gap;
    // A ZELK.DAY that cannot be read now is left to a run that must turn
    // the day; a missing or untrusted one is made or put right by any run.
    look.needs_lock = look.turn_ahead ||
                      (look.board.file != DayFile::read && look.board.file != DayFile::unreadable) ||
                      look.outlook.day_file_untrusted;
    return look;
}

DayTurn settle_the_day(std::int64_t now, bool turn_ahead)
{
    Turn turn;
    turn.now = now;
    turn.machine = machine_name();
    std::string day_path = data_file(board_day_name);
    turn.day.reset(open_for_writing(host_path(day_path), O_RDWR | O_CREAT, 0666));
    std::optional<TurnFailure> refused;
    if (!turn.day)
        refused = failure("Unable to Open", "cannot open the board's day", day_path, errno);
    else if (!lock_whole_file(turn.day.get(), LockKind::exclusive, lock_wait()))
        refused = failure("Unable to Open", "the board's day stayed locked by another node's change of day",
                         day_path, 0);
    if (refused) {
        if (turn_ahead)
            return failed_turn(std::move(*refused), turn);
        // Only ZELK.DAY was to be made or put right: the day stands, and a
        // call is not lost for it. A data folder that is not there is left
        // to the run's later steps, which tell what is missing.
        if (refused->error != ENOENT && refused->error != ENOTDIR)
            tell(*refused);
        return DayTurn{};
    }
    turn.board = read_board_day(turn.day.get());
    if (turn.board.file == DayFile::unreadable) {
        TurnFailure unread = failure("Unable to Open", "cannot read the board's day", day_path, turn.board.error);
        if (turn_ahead)
            return failed_turn(std::move(unread), turn);
        tell(unread);
        return DayTurn{};
    }
    turn.outlook = day_outlook(turn.board, static_cast<std::uint32_t>(config().last_run_day), now, turn.machine);
    if (turn.outlook.day_file_untrusted)
        diagnose_file("the board's day in ZELK.DAY ('" + turn.board.text +
                          "') is none a run writes; the program file's day is taken",
                      day_path);

    DayTurn out;
    out.outlook = turn.outlook;
    if (auto failed = finish_earlier_turn(turn))
        return failed_turn(std::move(*failed), turn);
    switch (turn.outlook.verdict) {
    case DayVerdict::machine_behind:
        out.result = turn.list_pending ? TurnResult::list_pending : TurnResult::not_needed;
        return out;
    case DayVerdict::same_day:
        if (turn.board.file != DayFile::read || turn.outlook.day_file_untrusted || turn.board.machine.empty())
            if (auto not_made = write_day(turn, turn.outlook.board_day, turn.board.pending))
                tell(*not_made);
        keep_program_day(turn.outlook.board_day, false);
        out.result = turn.list_pending ? TurnResult::list_pending : TurnResult::not_needed;
        return out;
    case DayVerdict::next_day:
    case DayVerdict::gap:
        break;
    }
    if (auto failed = turn_to_today(turn))
        return failed_turn(std::move(*failed), turn);
    out.result = turn.list_pending ? TurnResult::list_pending : TurnResult::turned;
    return out;
}

}  // namespace zelk
