#include "run/day_turn.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <optional>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_storage.h"
#include "dos/board_files.h"
#include "dos/diagnostics.h"
#include "dos/environment_settings.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/host_system.h"
#include "dos/machine_name.h"
#include "dos/unique_fd.h"
#include "run/bbs_environment.h"
#include "run/board_day.h"
#include "run/kept_days.h"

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
    LoadResult loaded = load_config(place.program_file);
    if (loaded.status != ConfigLoad::stored)
        return std::nullopt;
    return static_cast<std::uint32_t>(loaded.record.last_run_day);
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
    SaveResult saved = save_config_day(bits, *place.config, place.program_file);
    if (!saved.ok && tell)
        diagnose("the program file keeps an older day of its own (the board's day is in ZELK.DAY): " +
                 shown_host_path(place.program_file) + ": " + saved.reason);
}

TurnFailure failure(const char* headline, std::string what, const DosPath& dos_path, int error,
                    std::string reason = {})
{
    return TurnFailure{headline, std::move(what), dos_path, error, std::move(reason)};
}

// Whether `name` in the data folder is the file open as `fd`.
bool names_file(const DosPath& dos_path, int fd)
{
    return names_open_file(host_path(dos_path), fd);
}

bool name_taken(const DosPath& dos_path) { return host::name_exists(host_path(dos_path)); }

// Deletes a file of the board. A reply that it was not there is checked
// against the folder: a network folder may report a lost reply that way.
// What ZELK.DAY as read means today, beside the program file's own day.
DayOutlook outlook_of(const BoardPlace& place, const BoardDay& board, std::int64_t now)
{
    return day_outlook(board, static_cast<std::uint32_t>(place.config->last_run_day), now);
}

std::optional<TurnFailure> delete_board_file(const DosPath& dos_path, const char* what)
{
    HostPath host = host_path(dos_path);
    if (host.empty())
        return failure("Unable to Write", what, dos_path, ENOENT);
    int error = host::remove_file(host).error;
    if (error == 0)
        return std::nullopt;
    if (!name_taken(dos_path))
        return std::nullopt;
    return failure("Unable to Write", what, dos_path, error);
}

// Gives a file of the data folder that we hold open as `fd` a name that
// must be new. A failure is checked against the folder: the move may have
// taken place all the same (a network folder's lost reply reported as
// ENOENT or EEXIST).
std::optional<TurnFailure> move_held(int fd, const DosPath& from, const DosPath& to, std::string what)
{
    int error = move_board_file(host_path(from), host_path(to), MoveTarget::new_name).error;
    if (error == 0)
        return std::nullopt;
    if (!name_taken(from) && names_file(to, fd))
        return std::nullopt;
    return failure("Unable to Write", std::move(what), from, error);
}

// The set-aside log ZELK.OLD of an older version, when it is one.
UniqueFd older_set_aside(const BoardPlace& place)
{
    DosPath dos = place.file(set_aside_log_name);
    HostPath host = host_path(dos);
    if (host.empty() || !name_taken(dos))
        return UniqueFd{};
    BoardFile opened = open_board_file(host);
    if (!opened.ok()) {
        if (opened.error == ENOENT)
            return UniqueFd{};
        if (opened.refusal != FileRefusal::none)
            diagnose_file("not taken as a log", dos, file_refusal_text(opened.refusal));
        else if (opened.error == EISDIR || opened.error == ENXIO)
            diagnose_file("not taken as a log: not a plain file; remove it", dos);
        else
            diagnose_file("not taken as a log: cannot be read", dos, opened.error);
        return UniqueFd{};
    }
    // A file with other names is somebody's file elsewhere as well.
    StateResult facts = host::state_of(opened.fd.get());
    if (!opened.trusted || !facts.ok() || (facts.state.links != 1 && others_may_write_folder_of(host))) {
        diagnose_file("not taken as a log: made by another user in a folder others may write, or linked elsewhere",
                      dos);
        return UniqueFd{};
    }
    return std::move(opened.fd);
}

// The turn's state, held to the end of it on every way out: giving the
// files up gives up their locks.
struct Turn {
    Turn(BoardPlace& board_place, std::int64_t at) : place(board_place), now(at), machine(machine_name()) {}
    BoardPlace& place;
    std::int64_t now = 0;
    std::string machine;
    UniqueFd day;        // ZELK.DAY, locked
    BoardDay board;      // as read under the lock
    DayOutlook outlook;  // what it means today
    UniqueFd log;        // ZELK.DAT, locked while the log is kept
    bool made_empty = false;  // ZELK.DAT was made only to be locked
    bool list_pending = false;
    // The board's own day is kept already: an older version's set-aside log,
    // kept under it just now, or a day the program file still names after
    // ZELK.DAY was lost.
    bool board_day_kept = false;
    // The log's day cannot be told: it is kept under the day it was last
    // written.
    bool log_day_unknown = false;
    DosPath file(std::string_view name) const { return place.file(name); }
};

void tell(const TurnFailure& failed) { diagnose_file_failure(failed); }

DayTurn failed_turn(TurnFailure failed, const Turn& turn)
{
    DayTurn out;
    out.result = TurnResult::failed;
    out.failure = std::move(failed);
    out.outlook = turn.outlook;
    return out;
}

std::optional<TurnFailure> write_day(Turn& turn, std::int64_t day, DayPending pending, std::int64_t kept = 0)
{
    std::uint32_t kept_bits = pending == DayPending::none || kept == 0 ? 0 : stored_day_bits(kept);
    if (FileError written = write_board_day(turn.day.get(), stored_day_bits(day), pending, kept_bits, turn.machine);
        !written.ok())
        return failure("Unable to Write", "cannot write the board's day", turn.file(board_day_name), written.error);
    turn.board.file = DayFile::read;
    turn.board.leftover = false;
    turn.board.bits = stored_day_bits(day);
    turn.board.pending = pending;
    turn.board.kept_bits = kept_bits;
    turn.board.machine = turn.machine;
    return std::nullopt;
}

std::int64_t stamp_of_bits(const Turn& turn, std::uint32_t bits) { return day_from_stored_bits(bits, turn.now); }

// The board's day as ZELK.DAY holds it now.
std::int64_t board_stamp(const Turn& turn) { return stamp_of_bits(turn, turn.board.bits); }

DosPath kept_file(const Turn& turn, std::int64_t day) { return turn.file(kept_day_name(stamp_date(day))); }

// Yesterday's bulletins: from the kept log of `listed`, or saying that no
// data is on file (`listed` 0, or a day whose log never was). True when
// every bulletin the settings name is on the disk.
bool yesterday_bulletins(const Turn& turn, std::int64_t listed)
{
    UniqueFd log;
    std::string name;
    if (listed != 0) {
        name = kept_day_name(stamp_date(listed));
        DosPath kept = kept_file(turn, listed);
        BoardFile opened = open_board_file(host_path(kept));
        if (!opened.ok() && opened.error != ENOENT) {
            diagnose_file("cannot read the kept day for yesterday's bulletins", kept, opened.error);
            return false;
        }
        log = std::move(opened.fd);
    }
    return write_yesterday_bulletins(*turn.place.config, turn.place.data_dir, HeldLog{log ? log.get() : -1, name})
               .result == BulletinResult::done;
}

// The log is locked (made when missing, to be locked).
std::optional<TurnFailure> lock_the_log(Turn& turn)
{
    DosPath log_path = turn.file(caller_log_name);
    LockedFile log = open_locked(log_path, LockKind::exclusive);
    if (log.status == LockedOpen::timed_out)
        return failure("Unable to Open", "cannot open the caller log", log_path, 0,
                       "held by another run for more than " + std::to_string(lock_wait().count()) + " ms");
    if (log.status != LockedOpen::locked)
        return failure("Unable to Open", "cannot open the caller log", log_path, log.error);
    turn.log = std::move(log.fd);
    // Made to be locked, and nobody counted a call in it before we had the
    // lock: no log. (A node may open and lock a file the moment it is made.)
    StateResult held = host::state_of(turn.log.get());
    turn.made_empty = log.created && held.ok() && held.state.size == 0;
    return std::nullopt;
}

// The log of `day` becomes that day's kept file, under the log's lock: one
// move to a name that must be new. A log made only to be locked is no day's
// log and goes.
std::optional<TurnFailure> keep_the_log(Turn& turn, std::int64_t day)
{
    DosPath log_path = turn.file(caller_log_name);
    if (turn.made_empty || day == 0)
        return delete_board_file(log_path, "the change of day stopped: cannot delete the caller log made to lock it");
    DosPath kept = kept_file(turn, day);
    std::string what = "the change of day stopped: cannot keep the caller log of " + date_text(stamp_date(day)) +
                       " as " + kept_day_name(stamp_date(day));
    // Another node's log in a sticky group folder is copied instead, and
    // emptied once the copy is whole.
    AsideMove moved = set_aside_board_file(turn.log.get(), host_path(log_path), host_path(kept),
                                           MoveTarget::new_name);
    if (moved.error == 0)
        return std::nullopt;
    if (!moved.copied && !name_taken(log_path) && names_file(kept, turn.log.get()))
        return std::nullopt;  // moved all the same: a lost reply
    return failure("Unable to Write", std::move(what), log_path, moved.error);
}

// A copy of another node's log in a sticky group folder whose run stopped
// before it emptied the log: the log still holds the very bytes kept.
std::optional<TurnFailure> empty_a_copied_log(Turn& turn, std::int64_t day)
{
    DosPath log_path = turn.file(caller_log_name);
    BoardFile kept = open_board_file(host_path(kept_file(turn, day)));
    if (!kept.ok() || !name_taken(log_path))
        return std::nullopt;
    if (auto failed = lock_the_log(turn))
        return failed;
    if (!turn.made_empty && same_contents(turn.log.get(), kept.fd.get()))
        if (int error = host::cut_file_to(turn.log.get(), 0).error; error != 0)
            return failure("Unable to Write", "the change of day stopped: cannot empty the copied caller log",
                           log_path, error);
    turn.log.reset();
    return std::nullopt;
}

// A log that no day of the board names (the board never ran, or its day
// could not be trusted) is kept under the day it was last written, or the
// nearest earlier day whose name is free, and never under today.
std::int64_t day_for_unnamed_log(const Turn& turn)
{
    StateResult state = host::state_of(turn.log.get());
    std::int64_t yesterday = day_stamp_of(turn.now) - 86400;
    std::int64_t day = state.ok() ? std::min(day_stamp_of(state.state.modified.seconds), yesterday) : yesterday;
    for (int tries = 0; tries < 366 && day_is_kept(turn.place.data_dir, stamp_date(day)); ++tries)
        day = day_stamp_of(day - 43200);
    return day;
}

// After yesterday's bulletins are on the disk; nothing fails the call from
// here on: what cannot be done now is left for the next run, and told.
// Kept days are pruned by their age on `pruned_from`, a date the board had
// agreed on before this node's clock spoke: a clock far ahead must not
// take every kept day for old. Nothing is pruned without one.
void close_the_turn(Turn& turn, std::int64_t day, std::optional<Date> pruned_from)
{
    fault_point(6);
    if (auto failed = write_day(turn, day, DayPending::none)) {
        tell(*failed);
        turn.list_pending = true;
        return;
    }
    fault_point(7);
    keep_program_day(turn.place, day, true);
    if (pruned_from)
        prune_kept_days(turn.place.data_dir, *pruned_from, kept_days_setting());
}

// An older version's set-aside log ZELK.OLD becomes the kept file of the
// day it lists: the day before ZELK.DAY's when that says LIST, else
// ZELK.DAY's own (a turn of that version stopped right after it set the
// log aside).
void keep_older_set_aside(Turn& turn)
{
    UniqueFd aside = older_set_aside(turn.place);
    if (!aside)
        return;
    bool listed = turn.board.pending != DayPending::none;
    std::int64_t day = board_stamp(turn) - (listed ? 86400 : 0);
    if (turn.board.file != DayFile::read || turn.outlook.day_file_untrusted)
        day = turn.outlook.board_day == 0 ? 0 : turn.outlook.board_day;
    if (day == 0)
        return;  // no day to keep it under: it stays for the sysop
    day = day_stamp_of(day + 43200);
    if (auto failed = move_held(aside.get(), turn.file(set_aside_log_name), kept_file(turn, day),
                                "cannot keep the set-aside log as " + kept_day_name(stamp_date(day)))) {
        tell(*failed);
        return;
    }
    if (listed && turn.board.kept_bits == 0)
        turn.board.kept_bits = stored_day_bits(day);
    if (!listed)
        turn.board_day_kept = true;
}

// A turn that a run before this one left unfinished: ZELK.DAY says LIST or
// EMPTY with the day whose log it keeps. The log is kept first when it is
// still ZELK.DAT; then yesterday's bulletins are written, unless a newer
// day is due, whose turn writes its own.
std::optional<TurnFailure> finish_earlier_turn(Turn& turn)
{
    DayPending pending = turn.board.pending;
    if (pending == DayPending::none)
        return std::nullopt;
    std::int64_t kept = turn.board.kept_bits == 0 ? 0 : stamp_of_bits(turn, turn.board.kept_bits);
    if (kept != 0 && !day_is_kept(turn.place.data_dir, stamp_date(kept)) && name_taken(turn.file(caller_log_name))) {
        if (auto failed = lock_the_log(turn))
            return failed;
        if (auto failed = keep_the_log(turn, kept))
            return failed;
        turn.log.reset();
    } else if (kept != 0) {
        if (auto failed = empty_a_copied_log(turn, kept))
            return failed;
    }
    DayVerdict verdict = turn.outlook.verdict;
    if (verdict == DayVerdict::next_day || verdict == DayVerdict::gap)
        return std::nullopt;  // the kept day stays; the new day's turn writes the later list
    bool written = yesterday_bulletins(turn, pending == DayPending::list ? kept : 0);
    fault_point(5);
    if (!written) {
        turn.list_pending = true;
        return std::nullopt;
    }
    close_the_turn(turn, board_stamp(turn), stamp_date(board_stamp(turn)));
    return std::nullopt;
}

// The date kept days are pruned from after a turn from `board_day`: today,
// but never more than a day after the day the board was on, whatever this
// node's clock says; none for a board that had no day.
std::optional<Date> pruning_date(const Turn& turn, std::int64_t board_day)
{
    if (board_day == 0)
        return std::nullopt;
    return std::min(stamp_date(day_stamp_of(turn.now)), date_after(stamp_date(board_day), 1));
}

// The new day, one function a step of its journal:
//   the log is locked (made when missing, to be locked);
//   ZELK.DAY gets the new day with what is still to do (LIST or EMPTY) and
//   the day whose log is kept, so that a turn stopped below is finished by
//   the next run, whatever it finds;
//   the log becomes the kept file of its day, and its lock goes, so that
//   nodes may count the new day's calls;
//   yesterday's bulletins are written; ZELK.DAY loses its LIST or EMPTY;
//   the program file gets the day; kept days past their time go.
std::optional<TurnFailure> turn_to_today(Turn& turn)
{
    std::int64_t today = day_stamp_of(turn.now);
    std::int64_t board_day = turn.outlook.board_day;
    if (auto failed = lock_the_log(turn))
        return failed;
    fault_point(1);
    bool has_log = !turn.made_empty && !turn.board_day_kept;
    std::int64_t kept = 0;
    if (has_log)
        kept = board_day != 0 && !turn.log_day_unknown ? board_day : day_for_unnamed_log(turn);
    bool listed = turn.outlook.verdict == DayVerdict::next_day && (has_log || turn.board_day_kept);
    std::int64_t listed_day = turn.board_day_kept ? board_day : kept;
    if (auto failed = write_day(turn, today, listed ? DayPending::list : DayPending::empty,
                                listed ? listed_day : kept))
        return failed;
    fault_point(2);
    if (!turn.board_day_kept || turn.made_empty)
        if (auto failed = keep_the_log(turn, turn.board_day_kept ? 0 : kept))
            return failed;
    fault_point(3);
    turn.log.reset();  // nodes may count the new day's calls now
    fault_point(4);
    bool written = yesterday_bulletins(turn, listed ? listed_day : 0);
    fault_point(5);
    if (!written)
        turn.list_pending = true;
    else
        close_the_turn(turn, today, pruning_date(turn, board_day));
    return std::nullopt;
}

}  // namespace

void keep_copy_day(BoardPlace& place, const DayOutlook& outlook)
{
    if (outlook.verdict == DayVerdict::same_day && outlook.board_day != 0)
        keep_program_day(place, outlook.board_day, false);
}

void set_day_turn_fault_for_testing(void (*fault)(int step)) { turn_fault = fault; }

DayLook look_at_day(const BoardPlace& place, std::int64_t now)
{
    DayLook look;
    look.board = peek_board_day(host_path(place.file(board_day_name)));
    look.outlook = outlook_of(place, look.board, now);
    look.set_aside = name_taken(place.file(set_aside_log_name));
    DayVerdict verdict = look.outlook.verdict;
    look.turn_ahead =
        look.board.pending != DayPending::none || verdict == DayVerdict::next_day || verdict == DayVerdict::gap;
    // A missing or untrusted ZELK.DAY is made or put right by any run, and an
    // older version's set-aside log kept under its day.
    look.needs_lock = look.turn_ahead || look.set_aside || look.board.file != DayFile::read ||
                      look.board.leftover || look.outlook.day_file_untrusted;
    return look;
}

namespace {

// ZELK.DAY opened (made when missing) and locked. Without a turn ahead, a
// file that cannot be made costs no call: only ZELK.DAY was to be made or
// put right, and the day stands; a data folder that is not there is left
// to the run's later steps, which tell what is missing. A ZELK.DAY that
// cannot be read stops the run whatever was to be done. Taken, the turn
// has what ZELK.DAY means today.
std::optional<DayTurn> take_the_day(Turn& turn, bool turn_ahead)
{
    DosPath day_path = turn.file(board_day_name);
    BoardFile day = open_or_make_for_writing(host_path(day_path));
    turn.day = std::move(day.fd);
    std::optional<TurnFailure> refused;
    if (!turn.day)
        refused = failure("Unable to Open", "cannot open the board's day", day_path, day.error);
    else if (int locked = lock_whole_file_within(turn.day.get(), LockKind::exclusive, lock_wait()).error; locked != 0)
        refused = locked == ETIMEDOUT
                      ? failure("Unable to Open", "the board's day stayed locked by another node's change of day",
                                day_path, 0)
                      : failure("Unable to Open", "cannot lock the board's day", day_path, locked);
    else if (turn.board = read_locked_board_day(turn.day.get(), host_path(day_path));
             turn.board.file == DayFile::unreadable)
        return failed_turn(failure("Unable to Open", "cannot read the board's day", day_path, turn.board.error),
                           turn);
    if (!refused) {
        turn.outlook = outlook_of(turn.place, turn.board, turn.now);
        return std::nullopt;
    }
    if (turn_ahead)
        return failed_turn(std::move(*refused), turn);
    if (refused->error != ENOENT && refused->error != ENOTDIR)
        tell(*refused);
    return DayTurn{};
}

// What yesterday's bulletins wait for, when they wait.
DosPath waiting_list(const Turn& turn)
{
    if (!turn.list_pending)
        return {};
    if (turn.board.pending == DayPending::list && turn.board.kept_bits != 0)
        return kept_file(turn, stamp_of_bits(turn, turn.board.kept_bits));
    return turn.file(board_day_name);
}

// The board on today already, or on a later day than this node's date:
// ZELK.DAY made or put right where it must be.
DayTurn settle_without_turn(Turn& turn)
{
    if (turn.board.file != DayFile::read || turn.board.leftover || turn.outlook.day_file_untrusted ||
        turn.board.machine.empty())
        if (auto not_made = write_day(turn, turn.outlook.board_day, turn.board.pending,
                                      stamp_of_bits(turn, turn.board.kept_bits)))
            tell(*not_made);
    if (turn.outlook.verdict == DayVerdict::same_day)
        keep_program_day(turn.place, turn.outlook.board_day, false);
    DayTurn out;
    out.outlook = turn.outlook;
    out.result = turn.list_pending ? TurnResult::list_pending : TurnResult::not_needed;
    out.waiting = waiting_list(turn);
    return out;
}

void (*stale_wait)(int attempt) = nullptr;

// The board's day is kept already while ZELK.DAY still names it: no run
// keeps a day before it has written the next one into ZELK.DAY, so what
// this node reads is older than what is on the disk (a network folder
// whose caches show other machines' writes late). It reads again, through
// fresh opens, for a bounded while; the day is never turned a second time.
DayTurn board_day_already_kept(Turn& turn)
{
    DosPath day_path = turn.file(board_day_name);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (stale_wait)
            stale_wait(attempt);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        BoardDay again = peek_board_day(host_path(day_path));
        if (again.file == DayFile::read && again.bits != turn.board.bits) {
            DayTurn out;
            out.outlook = outlook_of(turn.place, again, turn.now);
            out.result = TurnResult::not_needed;
            return out;
        }
    }
    Date day = stamp_date(turn.outlook.board_day);
    diagnose_file("this folder does not show other machines' writes at once: ZELK.DAY still says " +
                      date_text(day) + " while that day is kept already as " + kept_day_name(day) +
                      "; the day is not turned again, and the call goes into the board's current log",
                  day_path);
    DayTurn out;
    out.outlook = turn.outlook;
    out.result = TurnResult::stale_view;
    return out;
}

}  // namespace

void set_stale_wait_for_testing(void (*wait)(int attempt)) { stale_wait = wait; }

DateAccepted accept_this_date(BoardPlace& place, std::int64_t now)
{
    DateAccepted out;
    Turn turn(place, now);
    if (auto settled = take_the_day(turn, true)) {
        out.failure = settled->failure;
        return out;
    }
    out.outlook = turn.outlook;
    if (turn.outlook.verdict != DayVerdict::node_behind) {
        out.outcome = DateAccepted::Outcome::nothing_to_do;
        return out;
    }
    Date today = stamp_date(day_stamp_of(now));
    KeptDays kept = find_kept_days(place.data_dir, today);
    if (kept.error != 0) {
        out.failure = failure("Unable to Open", "cannot read the data folder for its kept days", place.data_dir,
                              kept.error);
        return out;
    }
    for (const KeptDay& day : kept.days) {
        if (day.day < today)
            continue;
        DosPath from = place.file(day.name), to = place.file(ahead_day_name(day.day));
        int error = move_board_file(host_path(from), host_path(to), MoveTarget::new_name).error;
        if (error != 0 && (name_taken(from) || !name_taken(to))) {
            out.failure = failure("Unable to Write", "cannot rename a kept day written while the clock ran ahead",
                                  from, error);
            return out;
        }
        out.renamed.push_back({day.name, ahead_day_name(day.day)});
    }
    std::int64_t day = day_stamp_of(now);
    if (auto failed = write_day(turn, day, DayPending::none)) {
        out.failure = *failed;
        return out;
    }
    keep_program_day(place, day, true);
    out.outcome = DateAccepted::Outcome::accepted;
    return out;
}

DayTurn settle_the_day(BoardPlace& place, std::int64_t now, bool turn_ahead)
{
    Turn turn(place, now);
    if (auto settled = take_the_day(turn, turn_ahead))
        return *settled;
    if (turn.outlook.day_file_untrusted)
        diagnose_file("the board's day in ZELK.DAY ('" + turn.board.text +
                          "') is none a run writes; the program file's day is taken",
                      turn.file(board_day_name));
    keep_older_set_aside(turn);
    if (auto failed = finish_earlier_turn(turn))
        return failed_turn(std::move(*failed), turn);
    switch (turn.outlook.verdict) {
    case DayVerdict::node_behind:
    case DayVerdict::same_day:
        return settle_without_turn(turn);
    case DayVerdict::next_day:
    case DayVerdict::gap:
        break;
    }
    bool board_day_is_kept = !turn.board_day_kept && turn.board.pending == DayPending::none &&
                             turn.outlook.board_day != 0 &&
                             day_is_kept(place.data_dir, stamp_date(turn.outlook.board_day));
    if (board_day_is_kept && !turn.outlook.from_program_file)
        return board_day_already_kept(turn);
    if (board_day_is_kept) {
        // ZELK.DAY is gone and the program file names a day kept already:
        // the program file is behind the board (a copy that could not be
        // saved, or Windows, where daily runs leave it). The day after it,
        // the log is today's and that kept day is yesterday's list; later,
        // the log's day is not known.
        if (turn.outlook.verdict == DayVerdict::next_day)
            turn.board_day_kept = true;
        else
            turn.log_day_unknown = true;
    }
    if (auto failed = turn_to_today(turn))
        return failed_turn(std::move(*failed), turn);
    DayTurn out;
    out.outlook = turn.outlook;
    out.result = turn.list_pending ? TurnResult::list_pending : TurnResult::turned;
    out.waiting = waiting_list(turn);
    return out;
}

}  // namespace zelk
