#include "run/daily_run.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_record.h"
#include "dos/clock.h"
#include "dos/day_stamp.h"
#include "dos/diagnostics.h"
#include "run/bbs_environment.h"
#include "run/caller_log.h"
#include "run/caller_name.h"
#include "run/board_day.h"
#include "run/day_turn.h"
#include "run/file_problem_window.h"
#include "run/entry.h"
#include "run/user_lookup.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/program_exit.h"
#include "window/text_window.h"
#include "window/window_text.h"

namespace zelk {
namespace {

// One centred line of the status window.
void status_line(TextWindow& status, int row, Background background, Color text_color, const char* text)
{
    text_window_write(status, Column::centred, row, background, text_color, text);
}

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

// Today's bulletins, unless another node keeps the log locked too long or
// it cannot be read.
void today_bulletins(TextWindow& status)
{
    int written = write_today_bulletins(config(), data_dir());
    if (written == bulletins_log_busy || written == bulletins_log_unreadable)
        report_log_unusable("Unable to Open", data_dir() + caller_log_name, status);
}

// After a counted call the run has done its job even when the log is held
// too long for today's bulletins: the next call writes them.
bool today_bulletins_after_count()
{
    int written = write_today_bulletins(config(), data_dir());
    if (written == bulletins_log_unreadable)
        return false;  // told already, with the reason
    if (written != bulletins_log_busy)
        return true;
    diagnose_file("today's bulletins not written: the log was held too long by another node",
                  data_dir() + caller_log_name);
    return false;
}

[[noreturn]] void show_credits_and_end(TextWindow& credits, int code)
{
    show_credits(credits);
    end_program(code);
}

void (*call_counted_hook)() = nullptr;

void tell_machine_behind(const DayOutlook& outlook, std::int64_t now)
{
    diagnose("this machine's clock (" + date_text(stamp_date(day_stamp_of(now))) + ") is " +
             std::to_string(outlook.days_behind) + (outlook.days_behind == 1 ? " day" : " days") +
             " behind the board's day " + date_text(stamp_date(outlook.board_day)) + ", which machine " +
             outlook.other_machine + " turned: the day is not turned back; the call goes into that day's log");
}

// The first run of a day turns the log into yesterday's bulletins. Days are
// told apart by their local calendar dates, so that the hour a clock change
// moves midnight by is never taken for a new day. A turn that a run before
// left unfinished is finished first. Returns whether yesterday's bulletins
// still wait for a later run.
bool change_of_day(TextWindow& status, std::int64_t now)
{
    DayLook look = look_at_day(static_cast<std::uint32_t>(config().last_run_day), now);
    if (look.outlook.verdict == DayVerdict::machine_behind)
        tell_machine_behind(look.outlook, now);
    if (!look.needs_lock) {
        // The locked road tells its own failures; this one would go unseen.
        if (look.board.file == DayFile::unreadable)
            diagnose_file("cannot read the board's day", data_dir() + board_day_name, look.board.error);
        keep_copy_day(look.outlook);
        return false;
    }
    if (look.turn_ahead) {
        status_line(status, 1, Background::green, Color::black, "This Is The First Time ZELK");
        status_line(status, 2, Background::green, Color::black, "Has Been Executed Today");
        status_line(status, 3, Background::green, Color::black, "Please Standby While Yesterdays");
        status_line(status, 4, Background::green, Color::black, "Callers Bulletin Is Created");
        text_window_show(status);
    }
    DayTurn turn = settle_the_day(now, look.turn_ahead);
    if (turn.result == TurnResult::failed) {
        diagnose_turn_failure(turn.failure);
        show_file_problem(status, Color::yellow, turn.failure.headline, turn.failure.dos_path);
        end_program(1);
    }
    if (look.turn_ahead) {
        text_window_hide(status);
        text_window_clear(status);
    }
    if (turn.result != TurnResult::list_pending)
        return false;
    diagnose_file("yesterday's bulletins are not all written; the change of day is finished by the next run, "
                  "which tries again; the set-aside log stays until then",
                  data_dir() + set_aside_log_name);
    return true;
}

// A clock before 1980 tells no day of the board: nothing is counted or
// changed, and the sysop is told.
[[noreturn]] void clock_not_set(TextWindow& status, TextWindow& credits, std::int64_t now)
{
    diagnose("the clock says " + date_text(stamp_date(day_stamp_of(now))) +
             ", before 1980: no day of the board can be told by it; set the clock (nothing is counted or changed)");
    text_window_set_colors(status, Background::red, Color::white);
    status_line(status, 1, Background::red, Color::white, program_title);
    status_line(status, 3, Background::red, Color::white, "The Clock Is Not Set");
    status_line(status, 5, Background::red, Color::yellow, "No Updating Has Taken Place");
    text_window_show(status);
    show_credits_and_end(credits, 1);
}

}  // namespace

void set_call_counted_hook_for_testing(void (*hook)()) { call_counted_hook = hook; }

void run_daily()
{
    std::int64_t now = clock_now();

    console_hide_cursor();
    framed_screen(Rect{1, 1, 80, 24}, Background::cyan, Color::yellow, Frame::single_line, no_shadow);
    // The run's windows. What they draw is in the screen memory, which is
    // what stays on the screen once the program has ended: the windows
    // themselves go when end_program unwinds this frame, and nothing of
    // theirs is drawn again then.
    TextWindow status;
    TextWindow credits;
    // A window whose cells cannot be had is left alone by every later
    // operation: the run does its work and ends with its code all the same,
    // only unseen, which is why a failed opening does not stop it.
    static_cast<void>(text_window_open(status, Rect{20, 5, 61, 11}, Background::green, Color::white,
                                       Frame::double_line, Shadow::black));
    static_cast<void>(text_window_open(credits, Rect{15, 15, 65, 20}, Background::blue, Color::white,
                                       Frame::double_line, Shadow::black));

    if (before_dos_dates(now))
        clock_not_set(status, credits, now);
    bool yesterday_waits = change_of_day(status, now);

    char caller_name[caller_name_size];
    read_caller_name(caller_name);
    UserControlRecord user;
    LookupResult result = look_up_user(caller_name, user);

    if (result != included) {
        if (result == access_too_low || result == excluded) {
            text_window_set_colors(status, Background::blue, Color::white);
            status_line(status, 1, Background::blue, Color::white, caller_name);
            text_window_printf(status, Column::centred, 2, Background::blue, Color::white, "(Access Level %c)",
                               user_access_letter(user));
            if (result == access_too_low) {
                status_line(status, 3, Background::blue, Color::yellow, "Does Not Have An Adequate");
                status_line(status, 4, Background::blue, Color::yellow, "Access Level To Be Included");
                status_line(status, 5, Background::blue, Color::yellow, "In The ZELK Bulletins");
            } else {
                status_line(status, 3, Background::blue, Color::yellow, "Has An Access Level");
                status_line(status, 4, Background::blue, Color::yellow, "That Is Excluded From");
                status_line(status, 5, Background::blue, Color::yellow, "The ZELK Bulletins");
            }
            text_window_show(status);
        }
        today_bulletins(status);
        show_credits_and_end(credits, 0);
    }

    text_window_set_colors(status, Background::blue, Color::white);
    status_line(status, 1, Background::blue, Color::white, program_title);
    status_line(status, 3, Background::blue, Color::white, "Updating Callers Data For");
    status_line(status, 4, Background::blue, Color::yellow, caller_name);
    text_window_show(status);

    if (update_caller_log(caller_name, user, status) == LogOutcome::incomplete_logon) {
        text_window_clear(status);
        text_window_set_colors(status, Background::red, Color::white);
        status_line(status, 1, Background::red, Color::white, program_title);
        status_line(status, 3, Background::red, Color::white, "Incomplete Logon Detected");
        status_line(status, 5, Background::red, Color::yellow, "No Updating Has Taken Place");
        // Here the credits come before the bulletins, where a logged call has
        // them after: the order operators of existing boards see on this screen.
        show_credits(credits);
        today_bulletins(status);
        diagnose(std::string("incomplete logon of '") + caller_name + "': the call count in " +
                 shown_host_path(data_dir() + user_control_file_name(config().gt_version)) +
                 " has not moved since the last logged call; nothing is logged");
        end_program(1);
    }

    if (call_counted_hook)
        call_counted_hook();
    bool bulletins = today_bulletins_after_count() && !yesterday_waits;
    text_window_clear(status);
    status_line(status, 1, Background::blue, Color::white, program_title);
    status_line(status, 3, Background::blue, Color::white, "Today's Caller Data Updated For");
    status_line(status, 4, Background::blue, Color::yellow, caller_name);
    if (!bulletins)
        status_line(status, 5, Background::blue, Color::yellow, "Bulletins Wait For The Next Call");
    show_credits_and_end(credits, 0);
}

}  // namespace zelk
