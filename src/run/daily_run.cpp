#include "run/daily_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "run/caller_name.h"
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

// The windows of the run live as long as the process: the picture stays on
// the screen after the program has ended.
TextWindow status_window;
TextWindow credits_window;

// One centred line of the status window.
void status_line(int row, Background background, Color text_color, const char* text)
{
    text_window_write(status_window, Column::centred, row, background, text_color, text);
}

void credits_line(int row, const char* text)
{
    text_window_write(credits_window, Column::centred, row, Background::blue, Color::white, text);
}

void show_credits()
{
    text_window_printf(credits_window, Column::centred, 1, Background::blue, Color::white, "Thank You For Using %s",
                       program_title);
    credits_line(2, "This Utility Is Provided Courtesy Of");
    credits_line(3, "The ZELK Project, Free For Every Sysop");
    credits_line(4, "Type zelk --help For Usage");
    text_window_show(credits_window);
}

// Today's bulletins, unless another node keeps the log locked too long.
void today_bulletins()
{
    if (write_today_bulletins(config(), data_dir()) == bulletins_log_busy)
        report_log_unusable("Unable to Open", data_dir() + caller_log_name, status_window);
}

// After a counted call the run has done its job even when the log is held
// too long for today's bulletins: the next call writes them.
bool today_bulletins_after_count()
{
    if (write_today_bulletins(config(), data_dir()) != bulletins_log_busy)
        return true;
    diagnose_file("today's bulletins not written: the log was held too long by another node",
                  data_dir() + caller_log_name);
    return false;
}

[[noreturn]] void show_credits_and_end(int code)
{
    show_credits();
    end_program(code);
}

[[noreturn]] void cannot_save_config()
{
    diagnose_file("cannot save the configuration (the day of the last run) in", program_path(), errno);
    show_file_problem(status_window, Color::white, "Unable To Save Configuration", program_path());
    end_program(2);
}

void (*turn_fault)(int step) = nullptr;
void (*call_counted_hook)() = nullptr;

// A test's stand-in for a kill at a step of the change of day.
void fault_point(int step)
{
    if (turn_fault)
        turn_fault(step);
}

std::string in_data_dir(const char* name) { return host_path(data_dir() + name); }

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

void set_day(int fd, const BoardDay& day)
{
    if (!write_board_day(fd, day))
        report_log_unusable("Unable to Write", data_dir() + board_day_name, status_window);
}

// Yesterday's bulletins from the set-aside log, which goes once they are on
// the disk; or, for a day that has no log, the bulletins that say so.
void yesterday_bulletins(DayPending kind)
{
    std::string aside_path = in_data_dir(set_aside_log_name);
    int fd = kind == DayPending::list ? open_host_file(aside_path, O_RDONLY | O_NONBLOCK) : -1;
    // A list whose log has gone was written before the log was deleted.
    if (kind == DayPending::list && fd < 0)
        return;
    write_yesterday_bulletins(config(), data_dir(), HeldLog{fd});
    fault_point(6);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(aside_path.c_str());
    }
}

// The change of day, as a journal that a run killed at any step leaves for
// the next one to finish, under the lock on the board's day (ZELK.DAY):
//   1. the program file's day is saved (a file that cannot be written stops
//      the turn before anything else has moved);
//   2. the log is set aside as ZELK.OLD (when it lists yesterday) or
//      deleted (when it does not): a log that is not there is the new day's;
//   3. ZELK.DAY gets the new day with what is still to do (LIST or EMPTY);
//   4. yesterday's bulletins are written, ZELK.OLD is deleted;
//   5. ZELK.DAY loses its LIST or EMPTY.
// A ZELK.OLD found while ZELK.DAY has no LIST is one of a turn killed after
// step 2: it is the log of the day ZELK.DAY still holds.
void turn_the_day(std::int32_t day_stamp, int today)
{
    ConfigRecord& cfg = config();
    TurnHold hold;
    std::string day_path = data_dir() + board_day_name;
    std::string log_path = data_dir() + caller_log_name;
    std::string host_day = host_path(day_path);
    hold.day_fd = open_for_writing(host_day, O_RDWR | O_CREAT, 0666);
    if (hold.day_fd < 0 || !lock_whole_file(hold.day_fd, LockKind::exclusive, lock_wait())) {
        if (hold.day_fd < 0)
            diagnose_file("cannot open the board's day", day_path, errno);
        report_log_unusable("Unable to Open", log_path, status_window);
    }
    // Counting a call waits for the turn.
    hold.log = open_locked(log_path, LockKind::exclusive);
    if (hold.log.status != LockedOpen::locked)
        report_log_unusable("Unable to Open", log_path, status_window);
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
        set_day(hold.day_fd, board);
    }
    if (board.pending != DayPending::none) {
        yesterday_bulletins(board.pending);
        board.pending = DayPending::none;
        set_day(hold.day_fd, board);
    }
    std::string aside_path = in_data_dir(set_aside_log_name);
    struct stat st;
    bool aside = ::lstat(aside_path.c_str(), &st) == 0;

    if (!turn_due(board.day, today)) {
        if (made_empty)
            ::unlink(host_path(log_path).c_str());
        keep_program_day(board.day);
        return;
    }
    bool log_is_yesterdays = board.day != 0 && stamp_date(board.day) == add_days(today, -1);

    // Step 1. The day is stored before anything is moved: a program file
    // that cannot be written would otherwise make every run the first of a
    // new day.
    cfg.last_run_day = day_stamp;
    if (!save_config_day(day_stamp, cfg, program_path()).ok)
        cannot_save_config();
    fault_point(2);

    // Step 2. A log made just now to be locked is none.
    std::string host_log = host_path(log_path);
    if (!aside && log_is_yesterdays && !made_empty) {
        aside = set_aside(host_log, aside_path);
    } else {
        if (!aside || !log_is_yesterdays)
            ::unlink(host_log.c_str());
        if (aside && !log_is_yesterdays)
            aside = ::unlink(aside_path.c_str()) != 0;
    }
    fault_point(3);

    // Step 3.
    BoardDay turned{true, day_stamp, aside && log_is_yesterdays ? DayPending::list : DayPending::empty};
    set_day(hold.day_fd, turned);
    fault_point(4);
    ::close(hold.log.fd);  // nodes may count the new day's calls now
    hold.log.fd = -1;
    fault_point(5);

    // Step 4.
    yesterday_bulletins(turned.pending);
    fault_point(7);

    // Step 5.
    turned.pending = DayPending::none;
    set_day(hold.day_fd, turned);
}

// The first run of a day turns the log into yesterday's bulletins. Days are
// told apart by their local calendar dates, so that the hour a clock change
// moves midnight by is never taken for a new day. A turn that a killed run
// left unfinished is finished first.
void change_of_day(std::int32_t day_stamp, std::int64_t now)
{
    int today = local_date(now);
    DayOutlook outlook = look_at_day(config().last_run_day, today);
    if (!outlook.due && !outlook.unfinished) {
        if (outlook.board.known)
            keep_program_day(outlook.board.day);
        return;
    }

    status_line(1, Background::green, Color::black, "This Is The First Time ZELK");
    status_line(2, Background::green, Color::black, "Has Been Executed Today");
    status_line(3, Background::green, Color::black, "Please Standby While Yesterdays");
    status_line(4, Background::green, Color::black, "Callers Bulletin Is Created");
    text_window_show(status_window);
    turn_the_day(day_stamp, today);
    text_window_hide(status_window);
    text_window_clear(status_window);
}

}  // namespace

void set_day_turn_fault_for_testing(void (*fault)(int step)) { turn_fault = fault; }
void set_call_counted_hook_for_testing(void (*hook)()) { call_counted_hook = hook; }

void run_daily()
{
    std::int64_t now = clock_now();
    auto day_stamp = static_cast<std::int32_t>(now - local_seconds_of_day(now));

    console_hide_cursor();
    framed_screen(Rect{1, 1, 80, 24}, Background::cyan, Color::yellow, Frame::single_line, no_shadow);
    // A window whose cells cannot be had is left alone by every later
    // operation: the run does its work and ends with its code all the same,
    // only unseen, which is why a failed opening does not stop it.
    static_cast<void>(text_window_open(status_window, Rect{20, 5, 61, 11}, Background::green, Color::white,
                                       Frame::double_line, Shadow::black));
    static_cast<void>(text_window_open(credits_window, Rect{15, 15, 65, 20}, Background::blue, Color::white,
                                       Frame::double_line, Shadow::black));

    change_of_day(day_stamp, now);

    char caller_name[caller_name_size];
    read_caller_name(caller_name);
    UserControlRecord user;
    LookupResult result = look_up_user(caller_name, user);

    if (result != included) {
        if (result == access_too_low || result == excluded) {
            text_window_set_colors(status_window, Background::blue, Color::white);
            status_line(1, Background::blue, Color::white, caller_name);
            text_window_printf(status_window, Column::centred, 2, Background::blue, Color::white, "(Access Level %c)",
                               user_access_letter(user));
            if (result == access_too_low) {
                status_line(3, Background::blue, Color::yellow, "Does Not Have An Adequate");
                status_line(4, Background::blue, Color::yellow, "Access Level To Be Included");
                status_line(5, Background::blue, Color::yellow, "In The ZELK Bulletins");
            } else {
                status_line(3, Background::blue, Color::yellow, "Has An Access Level");
                status_line(4, Background::blue, Color::yellow, "That Is Excluded From");
                status_line(5, Background::blue, Color::yellow, "The ZELK Bulletins");
            }
            text_window_show(status_window);
        }
        today_bulletins();
        show_credits_and_end(0);
    }

    text_window_set_colors(status_window, Background::blue, Color::white);
    status_line(1, Background::blue, Color::white, program_title);
    status_line(3, Background::blue, Color::white, "Updating Callers Data For");
    status_line(4, Background::blue, Color::yellow, caller_name);
    text_window_show(status_window);

    if (update_caller_log(caller_name, user, status_window) == LogOutcome::incomplete_logon) {
        text_window_clear(status_window);
        text_window_set_colors(status_window, Background::red, Color::white);
        status_line(1, Background::red, Color::white, program_title);
        status_line(3, Background::red, Color::white, "Incomplete Logon Detected");
        status_line(5, Background::red, Color::yellow, "No Updating Has Taken Place");
        // Here the credits come before the bulletins, where a logged call has
        // them after: the order operators of existing boards see on this screen.
        show_credits();
        today_bulletins();
        diagnose(std::string("incomplete logon of '") + caller_name + "': the call count in " +
                 shown_host_path(data_dir() + user_control_file_name(config().gt_version)) +
                 " has not moved since the last logged call; nothing is logged");
        end_program(1);
    }

    if (call_counted_hook)
        call_counted_hook();
    bool bulletins = today_bulletins_after_count();
    text_window_clear(status_window);
    status_line(1, Background::blue, Color::white, program_title);
    status_line(3, Background::blue, Color::white, "Today's Caller Data Updated For");
    status_line(4, Background::blue, Color::yellow, caller_name);
    if (!bulletins)
        status_line(5, Background::blue, Color::yellow, "Bulletins Wait For The Next Call");
    show_credits_and_end(0);
}

}  // namespace zelk
