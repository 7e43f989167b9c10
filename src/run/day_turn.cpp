#include "run/day_turn.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_storage.h"
#include "dos/board_files.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "dos/host_system.h"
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

// The day as the program file holds it now: nodes may run this one file,
// and another node may have turned the day since we loaded it. None when
// the file cannot be read.
std::optional<std::uint32_t> stored_program_bits(const BoardPlace& place)
{
    ConfigRecord scratch = *place.config;
    if (load_config(scratch, HostPath(place.program_file)).status != ConfigLoad::stored)
        return std::nullopt;
    return static_cast<std::uint32_t>(scratch.last_run_day);
}

// A copy of the program that another node's turn has left behind gets the
// board's day too. The board's day lives in ZELK.DAY: a copy that cannot be
// written (installed read-only, say) only keeps an older day of its own, so
// `tell` says so once per change of day and is quiet on other runs.
void keep_program_day(BoardPlace& place, std::int64_t day, bool tell)
{
    auto bits = static_cast<std::int32_t>(stored_day_bits(day));
    if (place.config->last_run_day == bits)
        return;
    place.config->last_run_day = bits;
    // Where that would leave a copy of the running program behind at each
    // change of day (Windows), the board's day in ZELK.DAY is enough.
    if (!host::running_program_replaced_cleanly())
        return;
    if (stored_program_bits(place) == static_cast<std::uint32_t>(bits))
        return;
    // A file that could not be read is saved all the same: the save reads
    // it again under its lock, and says why when it cannot.
    SaveResult saved = save_config_day(bits, *place.config, HostPath(place.program_file));
    if (!saved.ok && tell)
        diagnose("the program file keeps an older day of its own (the board's day is in ZELK.DAY): " +
                 shown_host_path(HostPath(place.program_file)) + ": " + saved.reason);
}

TurnFailure failure(const char* headline, std::string what, const std::string& dos_path, int error,
                    std::string reason = {})
{
    return TurnFailure{headline, std::move(what), dos_path, error, std::move(reason)};
}

// Whether `name` in the data folder is the file open as `fd`.
bool names_file(const std::string& dos_path, int fd)
{
    return names_open_file(host_path(dos_path), fd);
}

bool name_taken(const std::string& dos_path) { return dos_file_exists(DosPath(dos_path)); }

// Deletes a file of the board. A reply that it was not there is checked
// against the folder: a network folder may report a lost reply that way.
std::optional<TurnFailure> delete_board_file(const std::string& dos_path, const char* what)
{
    std::string host = host_path(dos_path);
    if (host.empty())
        return failure("Unable to Write", what, dos_path, ENOENT);
    int error = remove_host_file(host);
    if (error == 0)
        return std::nullopt;
    if (!name_taken(dos_path))
        return std::nullopt;
    return failure("Unable to Write", what, dos_path, error);
}

// Renames a file of the data folder that we hold open as `fd`. A failure
// is checked against the folder: the rename may have taken place all the
// same (a network folder's lost reply reported as ENOENT).
std::optional<TurnFailure> rename_held(int fd, const std::string& from, const std::string& to, std::string what)
{
    int error = move_board_file(HostPath(host_path(from)), HostPath(host_path(to)));
    if (error == 0)
        return std::nullopt;
    if (!name_taken(from) && names_file(to, fd))
        return std::nullopt;
    return failure("Unable to Write", std::move(what), from, error);
}

// ZELK.OLD as the change of day finds it.
struct SetAside {
    enum class Kind { none, log, not_a_log } kind = Kind::none;
    UniqueFd fd;
};

// ZELK.OLD as the change of day may use it. Anything else under that name
// is told and left alone: a turn that needs the name fails at its rename.
void find_set_aside(const BoardPlace& place, SetAside& out)
{
    std::string dos = place.file(set_aside_log_name);
    std::string host = host_path(dos);
    if (host.empty() || !name_taken(dos))
        return;
    out.kind = SetAside::Kind::not_a_log;
    BoardFile opened = open_board_file(HostPath(host));
    if (!opened.ok()) {
        if (opened.error == ENOENT)
            out.kind = SetAside::Kind::none;
        else if (opened.refusal != FileRefusal::none)
            diagnose_file("not taken as a log", dos, file_refusal_text(opened.refusal));
        else if (opened.error == EISDIR || opened.error == ENXIO)
            diagnose_file("not taken as a log: not a plain file; remove it", dos);
        else
            diagnose_file("not taken as a log: cannot be read", dos, opened.error);
        return;
    }
    bool trusted = opened.trusted;
    out.fd = std::move(opened.fd);
    int fd = out.fd.get();
    // A file with other names is somebody's file elsewhere as well.
    OpenFileFacts facts = open_file_facts(fd);
    if (!trusted || facts.error != 0 || (facts.links != 1 && others_may_write_folder_of(host))) {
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
    explicit Turn(BoardPlace& board_place) : place(board_place) {}
    BoardPlace& place;
    std::int64_t now = 0;
    std::string machine;
    UniqueFd day;        // ZELK.DAY, locked
    BoardDay board;      // as read under the lock
    DayOutlook outlook;  // what it means today
    UniqueFd log;        // ZELK.DAT, locked while the log moves
    bool made_empty = false;  // ZELK.DAT was made only to be locked
    SetAside aside;
    bool list_pending = false;
    std::string file(const char* name) const { return place.file(name); }
};

void tell(const TurnFailure& failed) { diagnose_file_failure(failed); }

std::optional<TurnFailure> write_day(Turn& turn, std::int64_t day, DayPending pending)
{
    if (int error = write_board_day(turn.day.get(), stored_day_bits(day), pending, turn.machine); error != 0)
        return failure("Unable to Write", "cannot write the board's day", turn.file(board_day_name), error);
    turn.board.file = DayFile::read;
    turn.board.bits = stored_day_bits(day);
    turn.board.pending = pending;
    turn.board.machine = turn.machine;
    return std::nullopt;
}

// Yesterday's bulletins: from the set-aside log, or saying that no data is
// on file. True when every bulletin the settings name is on the disk.
bool yesterday_bulletins(const Turn& turn, int log_fd)
{
    return write_yesterday_bulletins(*turn.place.config, turn.place.data_dir, HeldLog{log_fd}).result ==
           BulletinResult::done;
}

// Keeps a set-aside log whose bulletins never could be written, under a
// name of the day it lists, so that the next day's log can be set aside.
std::optional<TurnFailure> keep_unlisted_log(Turn& turn, Date listed)
{
    std::string kept = turn.file(kept_log_name(listed).c_str());
    if (auto failed = rename_held(turn.aside.fd.get(), turn.file(set_aside_log_name), kept,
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
    find_set_aside(turn.place, turn.aside);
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
    bool written = listed && !has_log ? true : yesterday_bulletins(turn, listed ? turn.aside.fd.get() : -1);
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
        if (auto failed = delete_board_file(turn.file(set_aside_log_name), "cannot delete the set-aside log"))
            return failed;
    }
    turn.aside = SetAside{};
    fault_point(7);
    return write_day(turn, day_from_stored_bits(turn.board.bits, turn.now), DayPending::none);
}

// The new day itself, one function a step of its journal, under the log's
// lock until the new day is marked:
//   the log is locked (made when missing, to be locked);
//   a board whose day lived only in the program file, or in a ZELK.DAY that
//   could not be trusted, gets the day it is on written first, so that a
//   turn stopped below is recognised by the next run;
//   the log is set aside as ZELK.OLD when it lists yesterday, or deleted
//   when it lists an older day;
//   ZELK.DAY gets the new day with what is still to do (LIST or EMPTY), and
//   the log's lock goes, so that nodes may count the new day's calls;
//   yesterday's bulletins are written; ZELK.OLD is deleted; ZELK.DAY loses
//   its LIST or EMPTY; the program file gets the day.
std::optional<TurnFailure> lock_the_log(Turn& turn)
{
    std::string log_path = turn.file(caller_log_name);
    LockedFile log = open_locked(DosPath(log_path), LockKind::exclusive);
    if (log.status == LockedOpen::timed_out)
        return failure("Unable to Open", "cannot open the caller log", log_path, 0,
                       "held by another run for more than " + std::to_string(lock_wait().count()) + " ms");
    if (log.status != LockedOpen::locked)
        return failure("Unable to Open", "cannot open the caller log", log_path, log.error);
    turn.log = std::move(log.fd);
    // Made to be locked, and nobody counted a call in it before we had the
    // lock: no log. (A node may open and lock a file the moment it is made.)
    OpenFileFacts held = open_file_facts(turn.log.get());
    turn.made_empty = log.created && held.error == 0 && held.size == 0;
    return std::nullopt;
}

std::optional<TurnFailure> write_the_day_it_was(Turn& turn)
{
    if (turn.board.file == DayFile::read && !turn.outlook.day_file_untrusted)
        return std::nullopt;
    return write_day(turn, turn.outlook.board_day, DayPending::none);
}

std::optional<TurnFailure> set_the_log_aside(Turn& turn)
{
    std::string log_path = turn.file(caller_log_name);
    std::string aside_path = turn.file(set_aside_log_name);
    if (auto failed = rename_held(turn.log.get(), log_path, aside_path,
                                  "the change of day stopped: cannot set the caller log aside as ZELK.OLD"))
        return failed;
    // Read through a descriptor of its own, so that the lock, which belongs
    // to the locked one, can go before the bulletins.
    OpenResult aside = open_no_link_for_reading(host_path(aside_path));
    turn.aside.fd = std::move(aside.fd);
    if (!turn.aside.fd)
        return failure("Unable to Open", "cannot read the set-aside log", aside_path, aside.error);
    // Another file under the name already: somebody swapped it meanwhile.
    if (!names_file(aside_path, turn.log.get()))
        return failure("Unable to Open", "cannot read the set-aside log", aside_path, 0,
                       "another file took its name meanwhile");
    turn.aside.kind = SetAside::Kind::log;
    return std::nullopt;
}

std::optional<TurnFailure> move_the_log(Turn& turn)
{
    bool yesterdays = turn.outlook.verdict == DayVerdict::next_day;
    bool kept_aside = turn.aside.kind == SetAside::Kind::log;
    if (yesterdays && !kept_aside && !turn.made_empty)
        return set_the_log_aside(turn);
    if (yesterdays && kept_aside && !turn.made_empty)
        return std::nullopt;  // set aside by a run stopped before: the log there now is the new day's
    if (auto failed = delete_board_file(turn.file(caller_log_name),
                                        "the change of day stopped: cannot delete the caller log of an older day"))
        return failed;
    if (!yesterdays && kept_aside) {
        turn.aside.fd.reset();
        if (auto failed = delete_board_file(turn.file(set_aside_log_name),
                                            "the change of day stopped: cannot delete the set-aside log of an older day"))
            return failed;
        turn.aside = SetAside{};
    }
    return std::nullopt;
}

std::optional<TurnFailure> mark_the_new_day(Turn& turn)
{
    bool listed = turn.aside.kind == SetAside::Kind::log;
    return write_day(turn, day_stamp_of(turn.now), listed ? DayPending::list : DayPending::empty);
}

// After yesterday's bulletins are on the disk; nothing fails the call from
// here on: what cannot be done now is left for the next run, and told.
void close_the_turn(Turn& turn)
{
    if (turn.aside.kind == SetAside::Kind::log) {
        turn.aside.fd.reset();
        if (auto failed = delete_board_file(turn.file(set_aside_log_name), "cannot delete the set-aside log")) {
            tell(*failed);
            turn.list_pending = true;
            return;
        }
    }
    fault_point(7);
    std::int64_t today = day_stamp_of(turn.now);
    if (auto failed = write_day(turn, today, DayPending::none)) {
        tell(*failed);
        turn.list_pending = true;
        return;
    }
    fault_point(8);
    keep_program_day(turn.place, today, true);
}

std::optional<TurnFailure> turn_to_today(Turn& turn)
{
    if (auto failed = lock_the_log(turn))
        return failed;
    fault_point(1);
    if (auto failed = write_the_day_it_was(turn))
        return failed;
    fault_point(2);
    if (auto failed = move_the_log(turn))
        return failed;
    fault_point(3);
    if (auto failed = mark_the_new_day(turn))
        return failed;
    fault_point(4);
    turn.log.reset();  // nodes may count the new day's calls now
    fault_point(5);
    bool listed = turn.aside.kind == SetAside::Kind::log;
    bool written = yesterday_bulletins(turn, listed ? turn.aside.fd.get() : -1);
    fault_point(6);
    if (!written)
        turn.list_pending = true;
    else
        close_the_turn(turn);
    return std::nullopt;
}

}  // namespace

void keep_copy_day(BoardPlace& place, const DayOutlook& outlook)
{
    if (outlook.verdict == DayVerdict::same_day && outlook.board_day != 0)
        keep_program_day(place, outlook.board_day, false);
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

DayLook look_at_day(const BoardPlace& place, std::int64_t now)
{
    DayLook look;
    look.board = peek_board_day(host_path(place.file(board_day_name)));
    look.outlook =
        day_outlook(look.board, static_cast<std::uint32_t>(place.config->last_run_day), now, machine_name());
    look.set_aside = name_taken(place.file(set_aside_log_name));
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

namespace {

// ZELK.DAY opened (made when missing) and locked. Without a turn ahead, a
// failure costs no call: only ZELK.DAY was to be made or put right, and the
// day stands; a data folder that is not there is left to the run's later
// steps, which tell what is missing.
std::optional<DayTurn> take_the_day(Turn& turn, bool turn_ahead)
{
    std::string day_path = turn.file(board_day_name);
    BoardFile day = open_or_make_for_writing(host_path(day_path));
    turn.day = std::move(day.fd);
    std::optional<TurnFailure> refused;
    if (!turn.day)
        refused = failure("Unable to Open", "cannot open the board's day", day_path, day.error);
    else if (!lock_whole_file(turn.day.get(), LockKind::exclusive, lock_wait()))
        refused = failure("Unable to Open", "the board's day stayed locked by another node's change of day",
                          day_path, 0);
    else if (turn.board = read_board_day(turn.day.get()); turn.board.file == DayFile::unreadable)
        refused = failure("Unable to Open", "cannot read the board's day", day_path, turn.board.error);
    if (!refused)
        return std::nullopt;
    if (turn_ahead)
        return failed_turn(std::move(*refused), turn);
    if (refused->error != ENOENT && refused->error != ENOTDIR)
        tell(*refused);
    return DayTurn{};
}

// The board on today already: ZELK.DAY made or put right where it must be.
DayTurn settle_same_day(Turn& turn)
{
    if (turn.board.file != DayFile::read || turn.outlook.day_file_untrusted || turn.board.machine.empty())
        if (auto not_made = write_day(turn, turn.outlook.board_day, turn.board.pending))
            tell(*not_made);
    keep_program_day(turn.place, turn.outlook.board_day, false);
    DayTurn out;
    out.outlook = turn.outlook;
    out.result = turn.list_pending ? TurnResult::list_pending : TurnResult::not_needed;
    return out;
}

}  // namespace

DayTurn settle_the_day(BoardPlace& place, std::int64_t now, bool turn_ahead)
{
    Turn turn(place);
    turn.now = now;
    turn.machine = machine_name();
    if (auto settled = take_the_day(turn, turn_ahead))
        return *settled;
    turn.outlook =
        day_outlook(turn.board, static_cast<std::uint32_t>(place.config->last_run_day), now, turn.machine);
    if (turn.outlook.day_file_untrusted)
        diagnose_file("the board's day in ZELK.DAY ('" + turn.board.text +
                          "') is none a run writes; the program file's day is taken",
                      turn.file(board_day_name));
    if (auto failed = finish_earlier_turn(turn))
        return failed_turn(std::move(*failed), turn);
    DayTurn out;
    out.outlook = turn.outlook;
    switch (turn.outlook.verdict) {
    case DayVerdict::machine_behind:
        out.result = turn.list_pending ? TurnResult::list_pending : TurnResult::not_needed;
        return out;
    case DayVerdict::same_day:
        return settle_same_day(turn);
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
