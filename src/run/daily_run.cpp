#include "run/daily_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_record.h"
#include "dos/clock.h"
#include "dos/day_stamp.h"
#include "dos/diagnostics.h"
#include "dos/dos_path.h"
#include "dos/file_lock.h"
#include "run/bbs_environment.h"
#include "run/board_day.h"
#include "run/caller_log.h"
#include "run/caller_name.h"
#include "run/daily_screens.h"
#include "run/day_turn.h"
#include "run/entry.h"
#include "run/file_problem_window.h"
#include "run/user_lookup.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/program_exit.h"
#include "window/text_window.h"
#include "window/window_text.h"

namespace zelk {
namespace {

using Stopped = std::optional<FileFailure>;

void credits_line(TextWindow& credits, int row, const char* text)
{
    text_window_write(credits, Column::centred, row, Background::blue, Color::white, text);
}

void show_credits(TextWindow& credits)
{
    text_window_printf(credits, Column::centred, 1, Background::blue, Color::white, "Thank You For Using %s",
                       program_title);
    credits_line(credits, 2, "This Utility Is Provided Courtesy Of");
    credits_line(credits, 3, "The ZELK Project, Free For Every Sysop");
    credits_line(credits, 4, "Type zelk --help For Usage");
    text_window_show(credits);
}

// The log as today's bulletins found it, when that ends the run.
FileFailure log_unusable(const DosPath& data_dir, const BulletinsWritten& written)
{
    FileFailure failed{"Unable to Open", "cannot open the caller log", data_dir.file(caller_log_name), written.error, {}};
    if (written.result == BulletinResult::log_busy)
        failed.reason = lock_held_reason();
    if (written.result == BulletinResult::log_unreadable) {
        failed.headline = "Unable to Read";
        failed.told = true;  // by the bulletins, with the reason
    }
    return failed;
}

// Today's bulletins, unless another node keeps the log locked too long or
// it cannot be read.
Stopped today_bulletins(const DosPath& data_dir, const ConfigRecord& config)
{
    BulletinsWritten written = write_today_bulletins(config, data_dir);
    if (written.result == BulletinResult::log_busy || written.result == BulletinResult::log_unreadable)
        return log_unusable(data_dir, written);
    return std::nullopt;
}

// A step of the run that may stop it, or leave bulletins for a later run.
struct StepEnd {
    Stopped stopped;
    bool bulletins_wait = false;
};

// After a counted call the run has done its job even when the log is held
// too long for today's bulletins: the next call writes them. A log that
// cannot be read is another matter: the disk or the network folder is
// failing, and the batch must not take the run for one that went well.
StepEnd today_bulletins_after_count(const DosPath& data_dir, const ConfigRecord& config)
{
    BulletinsWritten written = write_today_bulletins(config, data_dir);
    if (written.result == BulletinResult::log_unreadable)
        return {log_unusable(data_dir, written)};
    if (written.result != BulletinResult::log_busy)
        return {};
    diagnose_file("today's bulletins not written: the log was held too long by another node",
                  data_dir.file(caller_log_name));
    return {std::nullopt, true};
}

void (*call_counted_hook)() = nullptr;

// The day never goes back: whatever machine, zone or copy put the board
// on a later day, this node counts into that day's log and says so.
void tell_node_behind(const DayOutlook& outlook, std::int64_t now)
{
    std::string writer = outlook.from_program_file ? std::string(" (from the program file)")
                         : outlook.machine.empty() ? std::string()
                                                   : " (written by machine " + outlook.machine + ")";
    diagnose("this node's date " + date_text(stamp_date(day_stamp_of(now))) + " is " +
             std::to_string(outlook.days_behind) + (outlook.days_behind == 1 ? " day" : " days") +
             " before the board's day " + date_text(stamp_date(outlook.board_day)) + writer +
             ": the day is not turned back, and the call is counted in the board's current log; if this clock is "
             "right and the board's day came from a clock that ran ahead, run zelk --accept-date once");
}

// The first run of a day turns the log into yesterday's bulletins. Days are
// told apart by their local calendar dates, so that the hour a clock change
// moves midnight by is never taken for a new day. A turn that a run before
// left unfinished is finished first. Bulletins wait: yesterday's, for a
// later run.
StepEnd change_of_day(BoardPlace& place, TextWindow& status, std::int64_t now)
{
    const DosPath& data_dir = place.data_dir;
    DayLook look = look_at_day(place, now);
    if (look.board.file == DayFile::unreadable)
        return {FileFailure{"Unable to Open", "cannot read the board's day", data_dir.file(board_day_name),
                            look.board.error, {}}};
    if (look.outlook.verdict == DayVerdict::node_behind)
        tell_node_behind(look.outlook, now);
    if (!look.needs_lock) {
        keep_copy_day(place, look.outlook);
        return {};
    }
    if (look.turn_ahead)
        show_status(status, StatusScreen::first_run_today);
    DayTurn turn = settle_the_day(place, now, look.turn_ahead);
    if (turn.result == TurnResult::failed)
        return {turn.failure};
    if (look.turn_ahead) {
        text_window_hide(status);
        text_window_clear(status);
    }
    if (turn.result != TurnResult::list_pending)
        return {};
    diagnose_file("yesterday's bulletins are not all written; the change of day is finished by the next run, "
                  "which tries again from",
                  turn.waiting);
    return {std::nullopt, true};
}

// What ended the run: run_daily shows it and ends with its exit code.
struct RunEnd {
    enum class Kind {
        done,              // the credits follow; exit code 0
        incomplete_logon,  // the credits are shown already; exit code 1
        file_problem,      // `failure` in the status window; exit code 1
        no_caller_file,    // `failure` in a red window of its own; exit code 1
        no_user_file,      // the full red screen for `failure`; exit code 2
    } kind = Kind::done;
    FileFailure failure{};
};

RunEnd file_problem(FileFailure failure) { return {RunEnd::Kind::file_problem, std::move(failure)}; }

// The caller as the user control file has them; a caller not counted ends
// the run here, after today's bulletins.
struct CountedUser {
    std::optional<UserControlRecord> record;
    RunEnd end;  // no record
};
CountedUser counted_user(const BbsEnvironment& env, const ConfigRecord& config, const std::string& caller,
                         TextWindow& status)
{
    const DosPath& data = data_dir_of(env);
    UserLookup user = look_up_user(data, config, caller.c_str());
    switch (user.result) {
    case LookupResult::included:
        return {user.record, {}};
    case LookupResult::unopened:
        return {std::nullopt,
                {RunEnd::Kind::no_user_file,
                 FileFailure{"Unable to Open", "cannot open the user control file", user.path, user.error, {}}}};
    case LookupResult::unreadable:
        // Not a caller who is not there: the call is not taken for one.
        return {std::nullopt, file_problem(FileFailure{"Unable to Read", "cannot read the user control file",
                                                       user.path, user.error, {}})};
    case LookupResult::not_found:
        diagnose("caller '" + caller + "' is not in " + shown_host_path(DosPath(user.path)) + "; no call is logged");
        show_caller_not_found(caller);
        break;
    case LookupResult::access_too_low:
        show_status(status, StatusScreen::access_too_low, caller, user_access_letter(user.record));
        break;
    case LookupResult::excluded:
        show_status(status, StatusScreen::access_excluded, caller, user_access_letter(user.record));
        break;
    }
    if (Stopped failed = today_bulletins(data, config))
        return {std::nullopt, file_problem(std::move(*failed))};
    return {std::nullopt, {}};
}

// The call counted and the bulletins written, from a clock that tells the
// day: what ended it.
RunEnd counted_call(const BbsEnvironment& env, const ConfigRecord& config, const HostPath& program_file,
                    std::int64_t now, TextWindow& status, TextWindow& credits)
{
    const DosPath& data = data_dir_of(env);
    // The turn keeps the copy's own day current in a record of its own.
    ConfigRecord kept = config;
    BoardPlace place{data, program_file, &kept};
    StepEnd day = change_of_day(place, status, now);
    if (day.stopped)
        return file_problem(std::move(*day.stopped));

    CallerName caller = read_caller_name(env.gt_dir);
    if (!caller.taken)
        return {RunEnd::Kind::no_caller_file, caller.failure};
    CountedUser user = counted_user(env, config, caller.name, status);
    if (!user.record)
        return user.end;

    show_status(status, StatusScreen::updating, caller.name);
    LogUpdate logged = update_caller_log(data, caller.name.c_str(), *user.record);
    if (logged.outcome == LogOutcome::unusable)
        return file_problem(logged.failure);
    if (logged.outcome == LogOutcome::incomplete_logon) {
        show_status(status, StatusScreen::incomplete_logon);
        // Here the credits come before the bulletins, where a logged call has
        // them after: the order operators of existing boards see on this screen.
        show_credits(credits);
        if (Stopped failed = today_bulletins(data, config))
            return file_problem(std::move(*failed));
        diagnose("incomplete logon of '" + caller.name + "': the call count in " +
                 shown_host_path(data.file(user_control_file_name(config.gt_version))) +
                 " has not moved since the last logged call; nothing is logged");
        return {RunEnd::Kind::incomplete_logon};
    }

    if (call_counted_hook)
        call_counted_hook();
    StepEnd bulletins = today_bulletins_after_count(data, config);
    if (bulletins.stopped)
        return file_problem(std::move(*bulletins.stopped));
    show_status(status, bulletins.bulletins_wait || day.bulletins_wait ? StatusScreen::updated_bulletins_wait
                                                                        : StatusScreen::updated,
                caller.name);
    return {};
}

}  // namespace

void set_call_counted_hook_for_testing(void (*hook)()) { call_counted_hook = hook; }

namespace {

// The background and the run's two windows, not shown yet. What they draw
// is in the screen memory, which is what stays on the screen once the
// program has ended: the windows themselves go when the run unwinds, and
// nothing of theirs is drawn again then. A window whose cells
// cannot be had is left alone by every later operation: the run does its
// work and ends with its code all the same, only unseen, which is why a
// failed opening does not stop it.
void open_run_windows(TextWindow& status, TextWindow& credits)
{
    console_hide_cursor();
    framed_screen(Rect{1, 1, 80, 24}, Background::cyan, Color::yellow, Frame::single_line, no_shadow);
    static_cast<void>(text_window_open(status, Rect{20, 5, 61, 11}, Background::green, Color::white,
                                       Frame::double_line, Shadow::black));
    static_cast<void>(text_window_open(credits, Rect{15, 15, 65, 20}, Background::blue, Color::white,
                                       Frame::double_line, Shadow::black));
}

}  // namespace

void run_daily(const BbsEnvironment& env, const ConfigRecord& config, const HostPath& program_file)
{
    std::int64_t now = clock_now();
    TextWindow status;
    TextWindow credits;
    open_run_windows(status, credits);

    // A clock before 1980 tells no day of the board: nothing is counted or
    // changed, and the sysop is told.
    if (before_dos_dates(now)) {
        diagnose("the clock says " + date_text(stamp_date(day_stamp_of(now))) +
                 ", before 1980: no day of the board can be told by it; set the clock (nothing is counted or "
                 "changed)");
        show_status(status, StatusScreen::clock_not_set);
        show_credits(credits);
        end_program(1);
    }
    RunEnd end = counted_call(env, config, program_file, now, status, credits);
    switch (end.kind) {
    case RunEnd::Kind::done:
        show_credits(credits);
        end_program(0);
    case RunEnd::Kind::incomplete_logon:
        end_program(1);
    case RunEnd::Kind::file_problem:
        diagnose_file_failure(end.failure);
        show_file_problem(status, Color::yellow, end.failure.headline, end.failure.dos_path);
        end_program(1);
    case RunEnd::Kind::no_caller_file:
        diagnose_file_failure(end.failure);
        show_caller_file_problem(end.failure);
        end_program(1);
    case RunEnd::Kind::no_user_file:
        diagnose_file_failure(end.failure);
        show_user_file_unopened(end.failure.dos_path, env.lan_path.has_value());
        end_program(2);
    }
    end_program(1);
}

}  // namespace zelk
