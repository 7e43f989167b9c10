#include "run/daily_run.h"

#include <string>

#include "bulletin/bulletin_writer.h"
#include "bulletin/caller_record.h"
#include "config/config_storage.h"
#include "dos/clock.h"
#include "dos/dos_file.h"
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

// The first run of a day turns the log into yesterday's bulletins. Days are
// told apart by their local calendar dates, so that the hour a clock change
// moves midnight by is never taken for a new day.
void change_of_day(std::int32_t day_stamp, std::int64_t now)
{
    ConfigRecord& cfg = config();
    int today = local_date(now);
    bool first_run_today = cfg.last_run_day == 0 || local_date(cfg.last_run_day) != today;
    if (!first_run_today)
        return;

    status_line(1, 0, "This Is The First Time ZELK", 2);
    status_line(2, 0, "Has Been Executed Today", 2);
    status_line(3, 0, "Please Standby While Yesterdays", 2);
    status_line(4, 0, "Callers Bulletin Is Created", 2);
    text_window_show(status_window);

    bool last_run_yesterday = cfg.last_run_day != 0 && local_date(cfg.last_run_day) == add_days(today, -1);

    // The day is stored before anything is deleted: a program file that cannot
    // be written would otherwise make every run the first of a new day.
    cfg.last_run_day = day_stamp;
    if (!save_config().ok)
        cannot_save_config();

    if (!last_run_yesterday)
        dos_delete(data_dir() + caller_log_name);
    write_yesterday_bulletins(cfg, data_dir());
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
    const ConfigRecord& cfg = config();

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
        write_today_bulletins(cfg, data_dir());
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
        write_today_bulletins(cfg, data_dir());
        end_program(1);
    }

    write_today_bulletins(cfg, data_dir());
    text_window_clear(status_window);
    status_line(1, 15, program_title, 1);
    status_line(3, 15, "Today's Caller Data Updated For", 1);
    status_line(4, 14, caller_name, 1);
    show_credits_and_end(0);
}

}  // namespace zelk
