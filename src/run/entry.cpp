#include "run/entry.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "config/config_screen.h"
#include "config/config_storage.h"
#include "dos/diagnostics.h"
#include "run/bbs_environment.h"
#include "run/board_check.h"
#include "run/caller_list.h"
#include "run/daily_run.h"
#include "window/console.h"
#include "window/framed_screen.h"
#include "window/keyboard.h"
#include "window/program_exit.h"
#include "window/speaker.h"

namespace zelk {
namespace {

void print_usage()
{
    std::printf(
        "Usage: zelk [CONFIG]\n"
        "       zelk --list [--csv]\n"
        "       zelk --check\n"
        "\n"
        "Run without an argument after every call: logs the caller of GTPATH's\n"
        "GTUSER.BBS in ZELK.DAT and rewrites the Todays Callers bulletins.\n"
        "Run with CONFIG (or /CONFIG, -CONFIG) to edit the settings kept in this\n"
        "program's own file.\n"
        "Run with --list to print today's callers from ZELK.DAT, one JSON object\n"
        "per line (--csv: CSV with a header line); nothing is changed.\n"
        "Run with --check to see whether a daily run would succeed: one line per\n"
        "file it reads (ok, warning or error); exit code 1 when one would fail.\n"
        "\n"
        "Exit codes: 0 done; 1 GTUSER.BBS or ZELK.DAT unusable, or an incomplete\n"
        "logon; 2 the user control file or the program file unusable; 3 GTPATH\n"
        "not set or GT.CNF missing.\n");
}

void missing_config_screen()
{
    console_clear_window();
    speaker_tone(300);
    speaker_wait(75);
    speaker_tone(150);
    speaker_wait(75);
    speaker_silence();
    console_hide_cursor();
    console_clear_window();
    framed_screen(10, 5, 72, 12, 4, 15, 1, -1);
    console_text_color(15);
    center_line(program_title);
    console_text_color(14);
    center_line("\n\nAn Error Has Occured Reading\n");
    center_line("Your Configuration Options\n");
    center_line("Please Press Enter For Config Mode\n");
    flush_keyboard();
    read_key();
    config_screen();
}

void start(int argc, char** argv, const std::string& own_file)
{
    bbs_environment().lan_path.reset();
    install_exit_handler(restore_console);
    set_program_path(own_file.empty() ? find_program_path(argc > 0 ? argv[0] : nullptr) : own_file);
    read_gt_environment();
    if (load_config() == 1)
        missing_config_screen();
    if (asks_for_config(argc > 1 ? argv[1] : ""))
        config_screen();
    char version = config().gt_version;
    if (version == '1' || version == '2')
        run_daily();
    // Only a damaged record gets here: the editor stores nothing else.
    console_text_color(12);
    console_puts("\nUnknown GT Version In The Configuration: Run ZELK CONFIG\n");
    end_program(2);
}

}  // namespace

bool asks_for_config(const char* argument)
{
    if (!argument)
        return false;
    return ::strncasecmp(argument, "/CONFIG", 7) == 0 || ::strncasecmp(argument, "-CONFIG", 7) == 0 ||
           ::strncasecmp(argument, "CONFIG", 6) == 0;
}

int run_program(int argc, char** argv, const std::string& own_file)
{
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        print_usage();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", program_title);
        return 0;
    }
    int code = run_to_exit([&] {
        // Today's callers for scripts: no configuration, no screen, no change.
        if (argc > 1 && asks_for_list(argv[1]))
            list_today_callers(argc - 2, argv + 2);
        // The board looked over for the sysop: no screen, nothing changed.
        if (argc > 1 && asks_for_check(argv[1]))
            print_board_check(argc - 2, argv + 2,
                              own_file.empty() ? find_program_path(argc > 0 ? argv[0] : nullptr) : own_file);
        start(argc, argv, own_file);
    });
    // The terminal is ours no longer: the lines go below the last picture.
    for (const std::string& line : take_diagnostics())
        std::fprintf(stderr, "%s\n", line.c_str());
    return code;
}

}  // namespace zelk
