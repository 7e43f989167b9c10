#include "run/daily_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_storage.h"
#include "dos/clock.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "run/bbs_environment.h"
#include "run/caller_log.h"
#include "run/caller_name.h"
#include "run/entry.h"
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

void status_line(int row, int color, const char* text, int background)
{
    text_window_write(status_window, 202, row, background, color, text);
}

void show_credits()
{
    text_window_printf(credits_window, 202, 1, 1, 15, "Thank You For Using %s", program_title);
    text_window_write(credits_window, 202, 2, 1, 15, "This Utility Is Provided Courtesy Of");
    text_window_write(credits_window, 202, 3, 1, 15, "The ZELK Project, Free For Every Sysop");
    text_window_write(credits_window, 202, 4, 1, 15, "Type zelk --help For Usage");
    text_window_show(credits_window);
}

// Today's bulletins, unless another node keeps the log locked too long.
void today_bulletins()
{
    if (write_today_bulletins(config(), data_dir()) == bulletins_log_busy)
        report_log_unusable("Unable to Open", data_dir() + caller_log_name, status_window);
}

[[noreturn]] void show_credits_and_end(int code)
{
    show_credits();
    end_program(code);
}

[[noreturn]] void cannot_save_config()
{
    text_window_clear(status_window);
    text_window_set_colors(status_window, 4, 15);
    status_line(1, 15, "Unable To Save Configuration", 4);
    status_line(3, 14, program_path().c_str(), 4);
    text_window_show(status_window);
    end_program(2);
}

// The calendar date a stamp stands for. A stamp is "now less the local time
// of day", which on a day of a clock change lies up to an hour (two, in a
// few zones' history) before or after that day's true midnight, so the date
// is read half a day later, where no clock change can move it off its day.
int stamp_date(std::int64_t stamp) { return local_date(stamp + 12 * 3600); }

bool first_run_on(std::int32_t last_run_day, int today)
{
    return last_run_day == 0 || stamp_date(last_run_day) != today;
}

// The day as the program file holds it now: all nodes of a board may run
// this one file, and another node may have turned the day since we loaded it.
std::int32_t stored_last_run_day(std::int32_t fallback)
{
    // load_config ends the program over a file it cannot open; here, an
    // unreadable file only means we have nothing newer than what we loaded.
    int fd = open_host_file(program_path(), O_RDONLY);
    if (fd < 0)
        return fallback;
    ::close(fd);
    ConfigRecord scratch = config();
    if (load_config(scratch, program_path()) != 0)
        return fallback;
    return scratch.last_run_day;
}

// The log held under its exclusive lock across the change of day. Going out
// of scope (on every way out, the program's end included) gives the lock up;
// a log that is to go is deleted first, while no other node can touch it.
struct DayChangeHold {
    std::string path;
    LockedFile log;
    bool remove = false;
    ~DayChangeHold()
    {
        if (log.fd < 0)
            return;
        if (remove)
            dos_delete(path);
        ::close(log.fd);
    }
};

// Under the exclusive lock on the log. The first runs of the day on several
// nodes meet here: one of them turns the day while the others wait, and they
// then find it turned. A missing log is made, to have something to lock, and
// goes again at the end: it is taken as missing all the same.
void turn_the_day(std::int32_t day_stamp, int today)
{
    ConfigRecord& cfg = config();
    DayChangeHold hold;
    hold.path = data_dir() + caller_log_name;
    hold.log = open_locked(hold.path, LockKind::exclusive);
    if (hold.log.status != LockedOpen::locked)
        report_log_unusable("Unable to Open", hold.path, status_window);
    hold.remove = hold.log.created;

    std::int32_t loaded = cfg.last_run_day;
    std::int32_t stored = stored_last_run_day(loaded);
    // Turned by another node meanwhile, to today, or to a later day on a
    // node whose clock is ahead of ours: not ours to turn back.
    if (!first_run_on(stored, today) || (stored != loaded && stored > day_stamp)) {
        cfg.last_run_day = stored;
        return;
    }
    bool last_run_yesterday = stored != 0 && stamp_date(stored) == add_days(today, -1);

    // The day is stored before anything is deleted: a program file that
    // cannot be written would otherwise make every run the first of a new day.
    cfg.last_run_day = day_stamp;
    if (!save_config().ok)
        cannot_save_config();

    if (hold.log.created || !last_run_yesterday) {
        // Yesterday's bulletins say that no data is on file; the log goes
        // when the hold ends.
        hold.remove = true;
        write_yesterday_bulletins(cfg, data_dir(), HeldLog{-1});
    } else {
        write_yesterday_bulletins(cfg, data_dir(), HeldLog{hold.log.fd});
    }
}

// The first run of a day turns the log into yesterday's bulletins. Days are
// told apart by their local calendar dates, so that the hour a clock change
// moves midnight by is never taken for a new day.
void change_of_day(std::int32_t day_stamp, std::int64_t now)
{
    int today = local_date(now);
    if (!first_run_on(config().last_run_day, today))
        return;

    status_line(1, 0, "This Is The First Time ZELK", 2);
    status_line(2, 0, "Has Been Executed Today", 2);
    status_line(3, 0, "Please Standby While Yesterdays", 2);
    status_line(4, 0, "Callers Bulletin Is Created", 2);
    text_window_show(status_window);
    turn_the_day(day_stamp, today);
    text_window_hide(status_window);
    text_window_clear(status_window);
}

}  // namespace

void run_daily()
{
    std::int64_t now = clock_now();
    auto day_stamp = static_cast<std::int32_t>(now - local_seconds_of_day(now));

    console_hide_cursor();
    framed_screen(1, 1, 80, 24, 3, 14, 1, -1);
    text_window_open(status_window, 20, 5, 61, 11, 2, 15, 2, 2);
    text_window_open(credits_window, 15, 15, 65, 20, 1, 15, 2, 2);

    change_of_day(day_stamp, now);

    static char caller_name[caller_name_size];
    read_caller_name(caller_name);
    UserControlRecord user;
    LookupResult result = look_up_user(caller_name, user);

    if (result != included) {
        if (result == access_too_low || result == excluded) {
            text_window_set_colors(status_window, 1, 15);
            status_line(1, 15, caller_name, 1);
            text_window_printf(status_window, 202, 2, 1, 15, "(Access Level %c)", user_access_letter(user));
            if (result == access_too_low) {
                status_line(3, 14, "Does Not Have An Adequate", 1);
                status_line(4, 14, "Access Level To Be Included", 1);
                status_line(5, 14, "In The ZELK Bulletins", 1);
            } else {
                status_line(3, 14, "Has An Access Level", 1);
                status_line(4, 14, "That Is Excluded From", 1);
                status_line(5, 14, "The ZELK Bulletins", 1);
            }
            text_window_show(status_window);
        }
        today_bulletins();
        show_credits_and_end(0);
    }

    text_window_set_colors(status_window, 1, 15);
    status_line(1, 15, program_title, 1);
    status_line(3, 15, "Updating Callers Data For", 1);
    status_line(4, 14, caller_name, 1);
    text_window_show(status_window);

    if (update_caller_log(caller_name, user, status_window) == LogOutcome::incomplete_logon) {
        text_window_clear(status_window);
        text_window_set_colors(status_window, 4, 15);
        status_line(1, 15, program_title, 4);
        status_line(3, 15, "Incomplete Logon Detected", 4);
        status_line(5, 14, "No Updating Has Taken Place", 4);
        // The credits come before the bulletins here, as they always have.
        show_credits();
        today_bulletins();
        end_program(1);
    }

    today_bulletins();
    text_window_clear(status_window);
    status_line(1, 15, program_title, 1);
    status_line(3, 15, "Today's Caller Data Updated For", 1);
    status_line(4, 14, caller_name, 1);
    show_credits_and_end(0);
}

}  // namespace zelk
